/*
 * Writes table files byte by byte, sound or altered in one chosen way, opens each and checks which
 * error code VerifyStructure raises. TableImage builds a sound header and field descriptors in
 * memory, a Case alters them, and WriteTo puts them on disk as the header, the descriptors and
 * then zero-filled records. Open has to accept the altered files too, since its call lies outside
 * the check. The last test runs the same verification on a table made by CreateTable.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/tests/DataFileFixture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// A sound table of three records of the known fields.
struct TableImage {
  TDataHeader header;
  std::vector<TFieldDescriptor> fields;
  int64_t recordBytes = 3 * 45;

  TableImage() {
    header.Version = 5;
    header.RecordSize = kKnownFieldsRecordSize;
    header.FieldCount = 4;
    // Slots count from 1, so three records fill slots 1 to 3 and the next new one is 4. This value
    // and recordBytes depend on each other: the "new table" case stays sound because it changes
    // both.
    header.NextNewSlot = 4;
    fields = KnownFields();
  }
  void WriteTo(const std::string& path) const {
    // For the unchanged image this is 127 + 4 * 768 + 135 = 3334 bytes.
    std::vector<uint8_t> bytes(127 + fields.size() * 768 + recordBytes, 0);
    header.SaveToImage(bytes.data());
    for (size_t i = 0; i < fields.size(); ++i) fields[i].SaveToImage(&bytes[127 + i * 768]);
    WriteFileBytes(path, bytes);
  }
};

// A code of 0 means that VerifyStructure must raise nothing.
struct Case {
  const char* what;
  std::function<void(TableImage&)> change;
  uint16_t code;
};

}  // namespace

TEST(TDataFileVerifyStructure, RejectsWhatDoesNotFitTheHeader) {
  // Some cases mark both sides of a limit: a deleted head of 3 is the last existing slot and
  // passes, while 4 is refused. Ten bytes more make 145 record bytes, which is no multiple of 45.
  const Case cases[] = {
      {"sound table", [](TableImage&) {}, 0},
      {"new table", [](TableImage& t) { t.recordBytes = 0, t.header.NextNewSlot = 1; }, 0},
      {"installed language", [](TableImage& t) { t.header.LanguageId = 0x0804; }, 0},
      {"physical size recomputed", [](TableImage& t) { t.fields[1].PhysicalSize = 0; }, 0},
      {"deleted head at the last slot", [](TableImage& t) { t.header.DeletedHead = 3; }, 0},
      {"format version 4", [](TableImage& t) { t.header.Version = 4; }, KORVEL_OLDVERSION},
      {"language not installed", [](TableImage& t) { t.header.LanguageId = 0x7FFF; }, KORVEL_CANNOTLOADLDDRV},
      {"empty name", [](TableImage& t) { t.fields[2].Name = ""; }, KORVEL_HEADERCORRUPT},
      {"name starts with a digit", [](TableImage& t) { t.fields[2].Name = "1AMOUNT"; }, KORVEL_HEADERCORRUPT},
      {"same name in other case", [](TableImage& t) { t.fields[2].Name = "name"; }, KORVEL_HEADERCORRUPT},
      {"same name with a blank", [](TableImage& t) { t.fields[2].Name = "NAME "; }, KORVEL_HEADERCORRUPT},
      {"same field number", [](TableImage& t) { t.fields[3].FieldNo = 3; }, KORVEL_HEADERCORRUPT},
      {"field number not its position", [](TableImage& t) { t.fields[3].FieldNo = 7; }, KORVEL_HEADERCORRUPT},
      {"type 0", [](TableImage& t) { t.fields[2].FieldType = 0; }, KORVEL_HEADERCORRUPT},
      {"string of 251", [](TableImage& t) { t.fields[1].Size = 251; }, KORVEL_HEADERCORRUPT},
      {"declared size on a date", [](TableImage& t) { t.fields[3].Size = 4; }, KORVEL_HEADERCORRUPT},
      {"scale on a float", [](TableImage& t) { t.fields[2].Scale = 2; }, KORVEL_HEADERCORRUPT},
      {"default not a number", [](TableImage& t) { t.fields[2].DefaultValue = "abc"; }, KORVEL_HEADERCORRUPT},
      {"minimum not a date", [](TableImage& t) { t.fields[3].MinValue = "2023-02-30"; }, KORVEL_HEADERCORRUPT},
      {"offset after a gap", [](TableImage& t) { t.fields[3].Offset = 41; }, KORVEL_HEADERCORRUPT},
      {"auto-increment not at 5", [](TableImage& t) { t.fields[0].Offset = 9; }, KORVEL_HEADERCORRUPT},
      {"record size", [](TableImage& t) { t.header.RecordSize = 46; }, KORVEL_HEADERCORRUPT},
      {"part of a record", [](TableImage& t) { t.recordBytes += 10; }, KORVEL_HEADERCORRUPT},
      {"next new slot", [](TableImage& t) { t.header.NextNewSlot = 3; }, KORVEL_HEADERCORRUPT},
      {"deleted head past the slots", [](TableImage& t) { t.header.DeletedHead = 4; }, KORVEL_HEADERCORRUPT},
  };
  TempTestFolder folder;
  FakeTable table;
  for (const Case& c : cases) {
    // A fresh image for each case keeps the changes from adding up.
    TableImage image;
    c.change(image);
    image.WriteTo(folder.Linux("V.DAT"));
    TDataFile file(&table);
    file.Path = folder.Linux("V.DAT");
    file.Open();
    EXPECT_EQ(RaisedCode([&] { file.VerifyStructure(); }), c.code) << c.what;
  }
}

TEST(TDataFileVerifyStructure, ACreatedTableIsSound) {
  TempTestFolder folder;
  FakeTable table;
  TDataFile file(&table);
  file.Path = folder.Linux("N.DAT");
  TableImage image;
  // Only the fields of the image are used here; the header is the one CreateTable makes. The check
  // then runs on the same object, without opening the file again.
  file.CreateTable(0, 0, 0, 0, false, "", "", image.fields, 0);
  file.WriteHeader(false);
  file.WriteDescriptors();
  EXPECT_NO_THROW(file.VerifyStructure());
}
