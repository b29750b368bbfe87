// The dBase III reader: header, descriptors, records, field look-up, and files that
// are damaged or declare more than the reader keeps.
#include "stats/DbaseReader.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/tests/DbaseFileFixture.h"

using stats::DbaseReader;
using stats::fixtures::DbaseField;
using stats::fixtures::DbaseFile;
using stats::fixtures::DbaseRecord;

namespace {

class DbaseReaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    folder.WriteText("DATA.DBF", bytes);
    return folder.Win("DATA.DBF");
  }
  // fieldall of every record read until a read fails.
  std::vector<std::string> ReadAll(DbaseReader& reader) {
    std::vector<std::string> rows;
    while (reader.read_database()) rows.push_back(reader.fieldall());
    return rows;
  }
  platform::TempTestFolder folder;
};

const std::vector<DbaseField> kUnitFields = {{"BH", 4}, {"H1", 6}, {"H2", 6}, {"NAME", 20}};

TEST_F(DbaseReaderTest, ReadsEveryRecordDeletedOnesTooAsTrimmedText) {
  static const std::string kName = platform::Gbk("离退休干部处");
  const std::string path = Write(DbaseFile(kUnitFields, {
                                                            {{"1", "12.5", " 3", kName}},
                                                            {{"2", "", "7", "B"}, true},
                                                            {{"3", "1", "2", "C"}},
                                                        }));
  DbaseReader reader;
  ASSERT_TRUE(reader.open_database(path));
  EXPECT_EQ(reader.databse_recordcount(), 3);
  EXPECT_EQ(reader.fieldCount(), 4);
  ASSERT_TRUE(reader.read_database());
  EXPECT_EQ(reader.fieldbyname("BH"), "1");
  EXPECT_EQ(reader.fieldbyname("NAME"), kName);
  EXPECT_EQ(reader.fieldall(), "12.5,3," + kName);
  // The second record is marked deleted and is read like the others; the end mark
  // after the last record ends the reading and closes the file.
  EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{",7,B", "1,2,C"}));
  EXPECT_FALSE(reader.isOpen());
  EXPECT_FALSE(reader.read_database());
}

TEST_F(DbaseReaderTest, FieldNamesAreComparedByTheirFirstEightStoredBytes) {
  const std::string path =
      Write(DbaseFile({{"BH", 2}, {"LONGFIELDNM", 3}, {"H1", 2}, {"H10", 2}}, {{{"7", "abc", "x", "y"}}}));
  DbaseReader reader;
  ASSERT_TRUE(reader.open_database(path));
  ASSERT_TRUE(reader.read_database());
  const struct {
    std::string name, value;
  } kCases[] = {
      {"LONGFIEL", "abc"},  // the 8 bytes the reader keeps
      {"LONGFIELDNM", ""},  // the whole name: bytes 9 to 11 are not kept
      {"LONGFIELD", ""},
      {"LONG", ""},  // a beginning alone is not the name
      {"H1", "x"},
      {"H10", "y"},
      {"h1", ""},  // case matters
      {"", ""},
      {"NONE", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(reader.fieldbyname(c.name), c.value) << c.name;
}

TEST_F(DbaseReaderTest, RefusesWhatIsNotAReadableDbaseThreeFile) {
  std::string withMemo = DbaseFile(kUnitFields, {{{"1"}}}, 0x83);
  std::string shortHeader = DbaseFile(kUnitFields, {}).substr(0, 31);
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"memo file", withMemo},
      {"dBase IV", DbaseFile(kUnitFields, {}, 4)},
      {"empty", ""},
      {"header cut short", shortHeader},
  };
  for (const auto& c : kCases) {
    DbaseReader reader;
    EXPECT_FALSE(reader.open_database(Write(c.bytes))) << c.what;
    EXPECT_FALSE(reader.isOpen()) << c.what;
    EXPECT_FALSE(reader.read_database()) << c.what;
  }
  DbaseReader reader;
  EXPECT_FALSE(reader.open_database(folder.Win("MISSING.DBF")));
}

TEST_F(DbaseReaderTest, AShortLastRecordEndsTheReading) {
  std::string bytes = DbaseFile(kUnitFields, {{{"1", "1", "1", "A"}}, {{"2", "2", "2", "B"}}});
  bytes.resize(bytes.size() - 1 - 5);  // without the end mark and the last 5 bytes of the name
  DbaseReader reader;
  ASSERT_TRUE(reader.open_database(Write(bytes)));
  ASSERT_TRUE(reader.read_database());
  EXPECT_FALSE(reader.read_database());
  EXPECT_FALSE(reader.isOpen());
  // What was there is still taken, trimmed.
  EXPECT_EQ(reader.fieldbyname("NAME"), "B");
}

TEST_F(DbaseReaderTest, NothingIsReadPastTheEndOfATruncatedFile) {
  const std::string whole = DbaseFile(kUnitFields, {{{"1", "1", "1", "A"}}});
  const struct {
    size_t keep;
    int fields;
  } kCases[] = {
      {32 + 32 + 17, 2},  // the second descriptor up to its length byte
      {32 + 32 + 16, 1},  // the second descriptor without its length byte
      {32, 0},            // the file header alone
      {32 + 4 * 32 + 1, 4},
  };
  for (const auto& c : kCases) {
    DbaseReader reader;
    ASSERT_TRUE(reader.open_database(Write(whole.substr(0, c.keep)))) << c.keep;
    EXPECT_EQ(reader.fieldCount(), c.fields) << c.keep;
    EXPECT_FALSE(reader.read_database()) << c.keep;
  }
}

TEST_F(DbaseReaderTest, AHeaderDeclaringMoreThan255FieldsIsReadAs255) {
  std::vector<DbaseField> fields;
  std::vector<std::string> values;
  for (int i = 1; i <= 300; ++i) {
    fields.push_back({"F" + std::to_string(i), 1});
    values.push_back(std::string(1, static_cast<char>('a' + i % 26)));
  }
  const std::string path = Write(DbaseFile(fields, {{values}, {values}}));
  DbaseReader reader;
  ASSERT_TRUE(reader.open_database(path));
  EXPECT_EQ(reader.fieldCount(), DbaseReader::kMaxFields);
  // The records still start at the header length; a record is taken as the 255 fields
  // the reader keeps, so the first one holds the first 255 values.
  ASSERT_TRUE(reader.read_database());
  EXPECT_EQ(reader.fieldbyname("F1"), values[0]);
  EXPECT_EQ(reader.fieldbyname("F255"), values[254]);
  EXPECT_EQ(reader.fieldbyname("F256"), "");
}

TEST_F(DbaseReaderTest, TheFieldListEndsAtAnEmptyNameOrTheTerminator) {
  std::string bytes = DbaseFile({{"A", 1}, {"B", 1}, {"C", 1}}, {{{"x", "y", "z"}}});
  bytes[32 + 2 * 32] = '\0';  // the third descriptor's name
  DbaseReader reader;
  ASSERT_TRUE(reader.open_database(Write(bytes)));
  EXPECT_EQ(reader.fieldCount(), 2);

  // A header longer than its descriptors: the terminator ends the list.
  std::string padded = DbaseFile({{"A", 1}}, {});
  stats::fixtures::PutLittleEndian(padded, 8, 32 + 32 + 1 + 200, 2);
  padded.insert(32 + 32 + 1, 200, 'Q');
  ASSERT_TRUE(reader.open_database(Write(padded)));
  EXPECT_EQ(reader.fieldCount(), 1);
}

// Damaged files from another office: bytes of a valid file changed at random, or the
// file cut anywhere. Opening and reading never crash, and the reading ends within
// as many records as the file has bytes.
TEST_F(DbaseReaderTest, DamagedFilesAreReadWithoutCrashOrEndlessReading) {
  const std::string whole = DbaseFile(kUnitFields, {{{"1", "2", "3", "A"}}, {{"4", "5", "6", "B"}, true}});
  std::mt19937 random(20261214);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = whole;
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    if (round % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
    if (round % 5 == 0 && bytes.size() > 8) bytes[8] = static_cast<char>(0xFF), bytes[9] = static_cast<char>(0xFF);
    DbaseReader reader;
    if (!reader.open_database(Write(bytes))) continue;
    EXPECT_LE(reader.fieldCount(), DbaseReader::kMaxFields);
    size_t records = 0;
    while (reader.read_database()) {
      reader.fieldall();
      ASSERT_LE(++records, bytes.size()) << round;
    }
  }
}

}  // namespace

namespace {

// The declared records are taken whole or not at all.
TEST_F(DbaseReaderTest, DeclaredRecordsAreTakenOnlyWhenAllAreThere) {
  const std::string whole = DbaseFile(kUnitFields, {{{"1", "1", "1", "A"}}, {{"2", "2", "2", "B"}}});
  const auto names = [](const DbaseReader& reader) { return reader.fieldbyname("NAME"); };
  const std::optional<std::vector<std::string>> read =
      stats::ReadDeclaredRecords<std::string>(Write(whole), names);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(stats::ReadDeclaredRecords<std::string>(Write(whole.substr(0, whole.size() - 6)), names));
  EXPECT_FALSE(stats::ReadDeclaredRecords<std::string>(folder.Win("MISSING.DBF"), names));
}

}  // namespace
