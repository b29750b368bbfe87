/*
 * Exercises TDataFile on real files and on in-memory tables: the bytes it writes, the header
 * counters, the reuse of slots, the limits and the sharing of a file. Create makes a table and
 * writes its header and descriptors, Fill appends named records, and the tests then read back
 * through the same object, a second one or the raw bytes. Records from NewSlot or GetRecord are
 * changed in the cache, marked dirty, released and flushed. Another open object learns of a change
 * when HeaderChanged finds a new change counter.
 */
#include "engine/storage/TDataFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/tests/DataFileFixture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// 127 + 3072 = 3199 bytes, the whole length of a table with four fields and no records.
constexpr int64_t kKnownHeaderArea = 127 + 4 * 768;

class DataFileTest : public ::testing::Test {
 protected:
  // The arguments 2 and 3 are the user versions that the byte test finds at offsets 107 and 109.
  // The password is passed for plain tables too, but only an encrypted one gives it back after
  // reopening.
  void Create(TDataFile& file, const std::vector<TFieldDescriptor>& fields = KnownFields(), bool encrypted = false) {
    file.Path = path;
    file.CreateTable(0, 0, 2, 3, encrypted, "secret", "Retirees", fields, 0);
    file.WriteHeader(false);
    file.WriteDescriptors();
  }
  // Appends n records whose NAME holds "R<slot>", writes them and the header.
  void Fill(TDataFile& file, int n) {
    for (int i = 0; i < n; ++i) {
      TRecord* r = file.NewSlot(nullptr);
      r->SetIdentifier(file.NextRecordId());
      // NAME has offset 9 in its descriptor, and its text begins one byte later, at 10.
      r->Data[9] = 1;
      std::string name = "R" + std::to_string(r->Slot);
      std::memcpy(&r->Data[10], name.data(), name.size());
      r->MarkDirty();
      file.ReleaseRecord(r);
    }
    // The header goes last, so whoever notices its raised change counter finds the records already
    // in the file.
    file.FlushRecords();
    file.WriteHeader(false);
  }
  // Reads up to the first zero byte, so the bytes after the name must be zero.
  std::string NameOf(const TRecord* r) { return reinterpret_cast<const char*>(&r->Data[10]); }

  TempTestFolder folder;
  // Built from folder, which therefore has to be declared before it.
  std::string path = folder.Linux("T.DAT");
  FakeTable table;
};

// Runs its tests once for each engine release. The release is set outside the fixture, so TearDown
// puts R324 back for the tests that follow.
class DataFileReleaseTest : public DataFileTest, public ::testing::WithParamInterface<EngineRelease> {
 protected:
  void SetUp() override { SetEngineRelease(GetParam()); }
  void TearDown() override { SetEngineRelease(EngineRelease::R324); }
};

}  // namespace

TEST_P(DataFileReleaseTest, NewTableHasTheExpectedHeaderAndDescriptorBytes) {
  {
    TDataFile file(&table);
    Create(file);
  }
  std::vector<uint8_t> bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kKnownHeaderArea));

  // Offsets without an entry must be zero. That includes the password area from 87 on, although
  // Create passes "secret", because this table is not encrypted.
  std::vector<uint8_t> expected(127, 0);
  expected[0] = 1;  // the first header write
  expected[8] = 5;
  expected[13] = 1;  // next new slot
  expected[21] = kKnownFieldsRecordSize;
  expected[23] = 4;
  const char description[] = "Retirees";
  expected[35] = 8;
  std::memcpy(&expected[36], description, 8);
  expected[107] = 2;  // user versions
  expected[109] = 3;
  expected[111] = 1;  // header-dirty flag as the writer had it
  PutI64(&expected[116], GetParam() == EngineRelease::R312 ? 31200 : 32400);
  for (int i = 0; i < 127; ++i) {
    if (i >= 27 && i < 35) continue;  // time of the write
    EXPECT_EQ(bytes[i], expected[i]) << "header offset " << i;
  }
  // The exact time differs from run to run, so only the sign is checked; it is negative for a day
  // count below 693594.
  EXPECT_LT(GetDouble(&bytes[27]), 0);  // the day count minus 693594

  std::vector<TFieldDescriptor> fields = KnownFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t image[kFieldDescriptorSize];
    fields[i].SaveToImage(image);
    EXPECT_EQ(0, std::memcmp(&bytes[127 + i * 768], image, 768)) << "descriptor " << i + 1;
  }
  // The loop above has SaveToImage on both sides and would miss a layout that moved in both. These
  // literal offsets would not: the name's length is at 2, the field's offset at 90 and the
  // physical size at 88.
  const uint8_t* id = &bytes[127];
  EXPECT_EQ(GetU16(id + 0), 1);
  EXPECT_EQ(id[2], 2);
  EXPECT_EQ(id[84], edtInteger);
  EXPECT_EQ(id[85], edsAutoInc);
  EXPECT_EQ(GetU16(id + 90), 5);  // auto-increment reads the record identifier
  EXPECT_EQ(GetU16(&bytes[127 + 768 + 90]), 9);
  EXPECT_EQ(bytes[127 + 768 + 88], 21);
}

INSTANTIATE_TEST_SUITE_P(Releases, DataFileReleaseTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324));

TEST_F(DataFileTest, OpenReadsBackWhatCreationWrote) {
  {
    TDataFile file(&table);
    Create(file);
    Fill(file, 3);
  }
  TDataFile file(&table);
  file.Path = path;
  file.Open();
  EXPECT_EQ(file.FieldCount(), 4);
  EXPECT_EQ(file.RecordSize(), kKnownFieldsRecordSize);
  EXPECT_EQ(file.RecordCount(), 3);
  EXPECT_EQ(file.LastAutoInc(), 3u);
  EXPECT_EQ(file.GetDescription(), "Retirees");
  EXPECT_EQ(file.GetPassword(), "");
  // 8192 / 45 gives 182 records for one read, and 16384 / 45 gives a cache of 364.
  EXPECT_EQ(file.RecordsPerRead(), 8192 / kKnownFieldsRecordSize);
  EXPECT_EQ(file.CacheCapacity(), 16384u / kKnownFieldsRecordSize);
  TFieldDescriptor d;
  ASSERT_TRUE(file.FieldDescByName("amount", d));
  EXPECT_EQ(d.FieldNo, 3);
  EXPECT_EQ(d.ListPosition, 3);
  ASSERT_TRUE(file.FieldDescByNumber(4, d));
  EXPECT_EQ(d.Name, "BORN");
  // Positions count from 1, which leaves 0 to mean that no field has the name.
  EXPECT_EQ(file.FieldPosition("nothing"), 0);
  TRecord* r = nullptr;
  ASSERT_TRUE(file.GetRecord(nullptr, 2, r, TReadDirection::Forward, false, true));
  EXPECT_EQ(NameOf(r), "R2");
  EXPECT_EQ(r->Identifier(), 2u);
  // Slot 2 was asked for and slot 3 came with it; the read stops there although 182 records would
  // fit.
  EXPECT_EQ(file.CachedCount(), 2u);  // read ahead to the last slot
  file.ReleaseRecord(r);
}

TEST_F(DataFileTest, HeaderCountersAndTexts) {
  TDataFile file(&table);
  Create(file);
  // One below the largest signed 32-bit value: the next identifier is 2147483647, and the one
  // after it starts again at 1, not at 0 or a negative number.
  file.SetLastAutoInc(2147483646);
  EXPECT_EQ(file.NextRecordId(), 2147483647u);
  EXPECT_EQ(file.NextRecordId(), 1u);
  EXPECT_EQ(file.NextBlobIdentifier(), 1u);
  EXPECT_TRUE(file.HeaderDirty());
  EXPECT_TRUE(file.WriteHeader(false));
  // A clean header is not written again and the counter stays: creation made it 1 and the write
  // above made it 2.
  EXPECT_FALSE(file.WriteHeader(false));
  EXPECT_EQ(file.Header().ChangeCounter, 2);

  // Emptying resets the change counter; the next write makes it 1.
  Fill(file, 2);
  // The records that Fill left in the cache belong to slots that Empty removes, so they are
  // dropped first.
  file.DropCache();
  file.Empty();
  EXPECT_EQ(file.Header().ChangeCounter, 0);
  EXPECT_EQ(file.NextNewSlot(), 1);
  file.WriteHeader(false);
  EXPECT_EQ(file.Header().ChangeCounter, 1);
  EXPECT_EQ(FileBytes(path).size(), static_cast<size_t>(kKnownHeaderArea));
}

TEST_F(DataFileTest, HeaderChangedSeesAnotherWriter) {
  TDataFile first(&table);
  Create(first);
  first.Close();  // a new file is held by its creator alone
  first.Open();
  TDataFile second(&table);
  second.Path = path;
  second.Open();
  EXPECT_FALSE(second.HeaderChanged());
  first.NextRecordId();
  first.WriteHeader(false);
  // HeaderChanged does more than compare: it also takes over the new header. That is why
  // LastAutoInc is 1 without reopening and why asking again returns false.
  EXPECT_TRUE(second.HeaderChanged());
  EXPECT_EQ(second.LastAutoInc(), 1u);
  EXPECT_FALSE(second.HeaderChanged());
}

TEST_F(DataFileTest, EncryptedTableHidesTextsAndRecords) {
  {
    TDataFile file(&table);
    Create(file, KnownFields(), true);
    Fill(file, 2);
    EXPECT_EQ(file.GetPassword(), "secret");
  }
  std::vector<uint8_t> bytes = FileBytes(path);
  EXPECT_EQ(bytes[86], 1);
  EXPECT_EQ(bytes[87], 6);  // the password's length stays plain
  EXPECT_NE(0, std::memcmp(&bytes[88], "secret", 6));
  EXPECT_NE(0, std::memcmp(&bytes[36], "Retirees", 8));
  // A descriptor holds its name's length at offset 2 and the text from 3 on, so a plain table
  // would show the "I" of the first field here.
  EXPECT_NE(bytes[127 + 2 + 1], 'I');  // descriptors enciphered as one block
  TDataFile file(&table);
  file.Path = path;
  file.Open();
  EXPECT_EQ(file.GetPassword(), "secret");
  EXPECT_EQ(file.GetDescription(), "Retirees");
  EXPECT_EQ(file.FieldDescByPosition(2).Name, "NAME");
  TRecord* r = nullptr;
  ASSERT_TRUE(file.GetRecord(nullptr, 2, r, TReadDirection::Forward, false, false));
  EXPECT_EQ(NameOf(r), "R2");
  file.ReleaseRecord(r);
}

TEST_F(DataFileTest, CreationLimits) {
  TDataFile file(&table);
  file.Path = path;
  std::vector<TFieldDescriptor> blobs;
  for (uint16_t i = 1; i <= 129; ++i) blobs.push_back(Field(i, "B", edtBlob, edsMemo, 0, 8, 0));
  EXPECT_EQ(RaisedCode([&] { file.CreateTable(0, 0, 0, 0, false, "", "", blobs, 0); }), KORVEL_BLOBLIMIT);
  std::vector<TFieldDescriptor> wide;
  // Each string takes 251 bytes and one byte before it. 260 of them and the 9 leading bytes make
  // 65529, which still fits a 16-bit record size; 261 make 65781.
  for (uint16_t i = 1; i <= 261; ++i) wide.push_back(Field(i, "S", edtString, 0, 250, 251, 0));
  EXPECT_EQ(RaisedCode([&] { file.CreateTable(0, 0, 0, 0, false, "", "", wide, 0); }), KORVEL_RECTOOBIG);
}

TEST_F(DataFileTest, OpeningMoreThan1024FieldsFails) {
  TDataHeader h;
  h.Version = 5;
  h.FieldCount = 1025;
  h.RecordSize = 9;
  h.NextNewSlot = 1;
  // The file is long enough for all 1025 descriptors, so the field count is what fails and not a
  // short read.
  std::vector<uint8_t> bytes(127 + 1025 * 768, 0);
  h.SaveToImage(bytes.data());
  WriteFileBytes(path, bytes);
  TDataFile file(&table);
  file.Path = path;
  EXPECT_EQ(RaisedCode([&] { file.Open(); }), KORVEL_HEADERCORRUPT);
  EXPECT_FALSE(file.Opened);
}

TEST_F(DataFileTest, DeletedSlotsAreReusedLastFreedFirst) {
  TDataFile file(&table);
  Create(file);
  Fill(file, 10);
  // Freeing 5 and then 9 puts 9 at the head with 5 behind it. NewSlot takes them in that order
  // and, with the list empty, goes on with 11 after the ten filled slots.
  for (int32_t slot : {5, 9}) {
    TRecord* r = nullptr;
    ASSERT_TRUE(file.GetRecord(nullptr, slot, r, TReadDirection::Forward, false, false));
    file.FreeSlot(r);
    file.ReleaseRecord(r);
  }
  EXPECT_EQ(file.DeletedHead(), 9u);
  EXPECT_EQ(file.NextSlotToUse(), 9);
  std::vector<int32_t> taken;
  for (int i = 0; i < 3; ++i) {
    TRecord* r = file.NewSlot(nullptr);
    taken.push_back(r->Slot);
    file.ReleaseRecord(r);
  }
  EXPECT_EQ(taken, (std::vector<int32_t>{9, 5, 11}));
  EXPECT_EQ(file.DeletedHead(), 0u);
}

TEST_F(DataFileTest, RecordOrderTablesNeverReuseSlots) {
  // With this set, freed slots stay unused, so the two new records get 11 and 12 and not 9 and 5.
  table.recordOrder = true;
  TDataFile file(&table);
  Create(file);
  Fill(file, 10);
  for (int32_t slot : {5, 9}) {
    TRecord* r = nullptr;
    file.GetRecord(nullptr, slot, r, TReadDirection::Forward, false, false);
    file.FreeSlot(r);
    file.ReleaseRecord(r);
  }
  for (int32_t expected : {11, 12}) {
    TRecord* r = file.NewSlot(nullptr);
    EXPECT_EQ(r->Slot, expected);
    file.ReleaseRecord(r);
  }
}

TEST_F(DataFileTest, FreeingASlotTwiceKeepsTheListSound) {
  TDataFile file(&table);
  Create(file);
  Fill(file, 3);
  TRecord* r = nullptr;
  file.GetRecord(nullptr, 2, r, TReadDirection::Forward, false, false);
  file.FreeSlot(r);
  // Were slot 2 linked in twice, it would be handed out twice. The second NewSlot below gives 4,
  // the slot after the three filled ones.
  file.FreeSlot(r);
  file.ReleaseRecord(r);
  EXPECT_EQ(file.NewSlot(nullptr)->Slot, 2);
  EXPECT_EQ(file.NewSlot(nullptr)->Slot, 4);
}

TEST_F(DataFileTest, AppendsStopAtTheSlotAndSizeLimits) {
  // A table without fields whose next append is the given slot.
  struct Case {
    int32_t nextNewSlot;
    uint16_t recordSize;
    uint16_t code;
  } cases[] = {
      {200000000, 9, 0},
      {200000001, 9, KORVEL_TABLEFULL},
      {61036, 65535, 0},  // ends just below 4,000,000,000 bytes
      {61037, 65535, KORVEL_TABLEFULL},
  };
  for (const Case& c : cases) {
    TDataHeader h;
    h.Version = 5;
    h.RecordSize = c.recordSize;
    h.NextNewSlot = c.nextNewSlot;
    // Only the header is written, so the limits are reached without gigabytes on disk.
    std::vector<uint8_t> bytes(127);
    h.SaveToImage(bytes.data());
    WriteFileBytes(path, bytes);
    TDataFile file(&table);
    file.Path = path;
    file.Open();
    TRecord* r = nullptr;
    // Asking for the slot equal to NextNewSlot appends it. Success moves NextNewSlot on by one,
    // and a refusal leaves it alone.
    EXPECT_EQ(RaisedCode([&] { file.GetRecord(nullptr, c.nextNewSlot, r, TReadDirection::Forward, false, false); }),
              c.code)
        << c.nextNewSlot;
    EXPECT_EQ(file.NextNewSlot(), c.nextNewSlot + (c.code == 0 ? 1 : 0));
  }
}

TEST_F(DataFileTest, SlotZeroIsCorrupt) {
  TDataFile file(&table);
  Create(file);
  TRecord* r = nullptr;
  EXPECT_EQ(RaisedCode([&] { file.GetRecord(nullptr, 0, r, TReadDirection::Forward, false, false); }),
            KORVEL_FILECORRUPT);
}

TEST_F(DataFileTest, AnInMemoryTableKeepsItsRecordsBetweenOpens) {
  {
    TDataFile file(&table);
    file.InMemory = true;
    // The table is found again by this name, so the second object below needs the same Path and
    // InMemory set before Open.
    file.Path = "MEMTABLE.DAT";
    file.CreateTable(0, 0, 0, 0, false, "", "", KnownFields(), 0);
    file.WriteHeader(false);
    file.WriteDescriptors();
    Fill(file, 4);
  }
  TDataFile file(&table);
  file.InMemory = true;
  file.Path = "MEMTABLE.DAT";
  file.Open();
  EXPECT_EQ(file.RecordCount(), 4);
  TRecord* r = nullptr;
  ASSERT_TRUE(file.GetRecord(nullptr, 2, r, TReadDirection::Forward, false, true));
  EXPECT_EQ(NameOf(r), "R2");
  EXPECT_EQ(file.CachedCount(), 3u);
  file.ReleaseRecord(r);
}

TEST_F(DataFileTest, AnotherProcessesWritesAreSeenThroughTheChangeCounter) {
  {
    TDataFile file(&table);
    Create(file);
    Fill(file, 2);
  }
  TDataFile reader(&table);
  reader.Path = path;
  reader.Open();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child starts its own file list, as a separate program would.
    int status = 0;
    // An exception must not leave the child's branch, or the child would carry on with the test
    // run beside its parent.
    try {
      FinalizeFileList();
      InitializeFileList();
      TDataFile writer(&table);
      writer.Path = path;
      writer.Open();
      Fill(writer, 1);
    } catch (...) {
      status = 1;
    }
    // Ends the child at once, without the destructors of the fixture it shares with the parent or
    // the rest of the tests.
    _exit(status);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Has to come before the read: in the reader's old header slot 3 is the next new slot, which
  // GetRecord would append instead of reading.
  ASSERT_TRUE(reader.HeaderChanged());
  EXPECT_EQ(reader.RecordCount(), 3);
  EXPECT_EQ(reader.LastAutoInc(), 3u);
  TRecord* r = nullptr;
  ASSERT_TRUE(reader.GetRecord(nullptr, 3, r, TReadDirection::Forward, false, false));
  EXPECT_EQ(NameOf(r), "R3");
  reader.ReleaseRecord(r);
}
