// Damaged table files: a table made by the engine has bytes of its .IDX, .DAT or .BLB
// changed while it is closed; opening and reading it then ends with the engine error
// that names the damage and the table, in exclusive and in shared mode, and never
// hangs.

#include <fstream>
#include <functional>

#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int kPageSize = 4096;
constexpr int kPageEntries = 13;            // entries start after the page header
constexpr int kDescriptors = 14;            // descriptor i at 14 + 120 * i
constexpr int kDescriptorKeyLength = 31;
constexpr int kDescriptorRoot = 86;

class DamagedFilesTest : public RecordsTest {
 protected:
  std::string FileOf(const std::string& table, const char* extension) { return folder.Linux(table + extension); }

  void Patch(const std::string& path, int64_t offset, const std::vector<uint8_t>& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void PatchI32(const std::string& path, int64_t offset, int32_t value) {
    std::vector<uint8_t> bytes(4);
    PutI32(bytes.data(), value);
    Patch(path, offset, bytes);
  }
  void PatchU16(const std::string& path, int64_t offset, uint16_t value) {
    Patch(path, offset, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
  }
  int32_t ReadI32(const std::string& path, int64_t offset) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(offset);
    uint8_t bytes[4] = {};
    file.read(reinterpret_cast<char*>(bytes), 4);
    return GetI32(bytes);
  }
  int32_t RootPage(const std::string& table, int index) {
    return ReadI32(FileOf(table, ".IDX"), kDescriptors + 120 * index + kDescriptorRoot);
  }

  // Opens the table and reads every record of index 0 forwards and backwards, with
  // their memos; the engine error raised (its table checked), 0 when none.
  uint16_t OpenAndRead(const std::string& table, bool exclusive, int memoField = 0) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(table);
    cursor.SetExclusive(exclusive);
    try {
      cursor.Open();
      std::vector<uint8_t> record(cursor.RecordBufferSize());
      cursor.SetToBegin();
      while (cursor.GetNextRecord(record.data()) == 0) {
        cursor.GetBookmark();
        if (memoField != 0) ReadMemo(cursor, record, memoField);
      }
      cursor.SetToEnd();
      while (cursor.GetPriorRecord(record.data()) == 0) {
      }
    } catch (const EKORVELEngineError& e) {
      EXPECT_EQ(e.ErrorTable, table) << e.what();
      return e.ErrorCode;
    }
    return 0;
  }

  static void ReadMemo(TDataCursor& cursor, std::vector<uint8_t>& record, int field) {
    int32_t size = 0;
    const int32_t opened = cursor.OpenBlob(field, record.data(), false, &size, true, false, 1);
    if (opened != 0) RaiseEngineError(static_cast<uint16_t>(opened));
    std::vector<uint8_t> value(static_cast<size_t>(size) + 1);
    int32_t read = 0;
    const int32_t got = cursor.GetBlob(field, record.data(), false, read, size, value.data(), 0);
    cursor.FreeBlob(field, record.data(), 0, false);
    if (got != 0) RaiseEngineError(static_cast<uint16_t>(got));
  }

  // Both open modes give `code`.
  void ExpectOnOpenAndRead(const std::string& table, uint16_t code, int memoField = 0) {
    EXPECT_EQ(OpenAndRead(table, true, memoField), code) << table << " exclusive";
    EXPECT_EQ(OpenAndRead(table, false, memoField), code) << table << " shared";
  }

  // Id integer (primary), Name string of `nameSize` (secondary, not unique), Memo.
  void MakePeople(const std::string& table, int records, uint8_t nameSize = 10) {
    TTableCreateParams params = Definition(
        {Field("Id", edtInteger), Field("Name", edtString, nameSize), Field("Memo", edtBlob, 0, edsMemo)},
        Index("", {1}, true), {Index("ByName", {2}, false)});
    params.RecordOrderPrimary = false;
    Create(table, params);
    TDataCursor cursor(*directory);
    cursor.SetTableName(table);
    cursor.Open();
    for (int32_t id = 1; id <= records; ++id) {
      RecordBuffer record(cursor);
      record.SetInt(1, id);
      record.SetText(2, "n" + std::to_string(id));
      const std::string memo(static_cast<size_t>(100 + id * 50), static_cast<char>('a' + id % 26));
      cursor.OpenBlob(3, record.data(), false, nullptr, false, false, 2);
      cursor.PutBlob(3, record.data(), false, static_cast<int32_t>(memo.size()),
                     reinterpret_cast<const uint8_t*>(memo.data()), 0);
      cursor.AppendRecord(record.data(), false);
      cursor.FreeRecordBlobs(record.data());
    }
  }
};

// The type byte of the only leaf made a branch: the one entry's record slot 1 reads
// as a link to the page itself, which led the descent round for ever.
TEST_F(DamagedFilesTest, LeafTypedAsBranchEndsTheDescent) {
  MakePeople("T", 1);
  const int32_t root = RootPage("T", 0);
  ASSERT_GT(root, 0);
  Patch(FileOf("T", ".IDX"), int64_t{root} * kPageSize, {0});
  ExpectOnOpenAndRead("T", KORVEL_INDEXCORRUPT);
}

// Links and counts of index pages and the header that the file cannot hold, met by a
// walk over the index both ways or by a filter whose key range is collected leaf
// after leaf (a next leaf that does not link back, or two leaves that lead to each
// other for ever, end that walk too).
TEST_F(DamagedFilesTest, IndexLinksAndCountsOutsideTheFile) {
  // Names of 200 bytes: 19 keys to a leaf, so 60 records make a root over 4 leaves
  // whose entries are a key (k), a child page and a subtree count.
  const auto entry = [&](const std::string& table, int n, int field) {
    const int64_t k = ReadI32(FileOf(table, ".IDX"), kDescriptors + 120 * 1 + kDescriptorKeyLength) & 0xFFFF;
    return int64_t{RootPage(table, 1)} * kPageSize + kPageEntries + n * (k + 8) + k + field;
  };
  const auto leaf = [&](const std::string& table, const std::string& idx, int n) {
    return ReadI32(idx, entry(table, n, 0));
  };
  struct TCase {
    const char* what;
    uint16_t code;
    std::function<void(const std::string& table, const std::string& idx)> damage;
    bool filtered = false;  // read through a filter's key range instead of a walk
  };
  const std::vector<TCase> cases = {
      {"root page past the page counter", KORVEL_HEADERCORRUPT,
       [&](const std::string&, const std::string& idx) {
         PatchI32(idx, kDescriptors + 120 * 1 + kDescriptorRoot, 5000);
       }},
      {"child link past the page counter", KORVEL_INDEXCORRUPT,
       [&](const std::string& table, const std::string& idx) { PatchI32(idx, entry(table, 0, 0), 5000); }},
      {"subtree counts whose sum passes 32 bits", KORVEL_INDEXCORRUPT,
       [&](const std::string& table, const std::string& idx) {
         for (int n = 0; n < 3; ++n) PatchI32(idx, entry(table, n, 4), 0x7FFFFFFF);
       }},
      {"negative subtree count", KORVEL_INDEXCORRUPT,
       [&](const std::string& table, const std::string& idx) { PatchI32(idx, entry(table, 0, 4), -5); }},
      {"leaf whose prior leaf is itself", KORVEL_INDEXCORRUPT,
       [&](const std::string& table, const std::string& idx) {
         const int32_t second = leaf(table, idx, 1);
         PatchI32(idx, int64_t{second} * kPageSize + 3, second);
       }},
      {"next leaf in a key range whose prior leaf is itself", KORVEL_INDEXCORRUPT,
       [&](const std::string& table, const std::string& idx) {
         const int32_t second = leaf(table, idx, 1);
         PatchI32(idx, int64_t{second} * kPageSize + 3, second);
       },
       true},
      {"two leaves of a key range leading to each other", KORVEL_INDEXCORRUPT,
       [&](const std::string& table, const std::string& idx) {
         const int32_t first = leaf(table, idx, 0), second = leaf(table, idx, 1);
         PatchI32(idx, int64_t{second} * kPageSize + 7, first);
         PatchI32(idx, int64_t{first} * kPageSize + 3, second);
       },
       true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string table = "T" + std::to_string(i);
    MakePeople(table, 60, 200);
    ASSERT_GT(RootPage(table, 1), 0);
    c.damage(table, FileOf(table, ".IDX"));
    for (bool exclusive : {true, false}) {
      const uint16_t code = RaisedCode([&] {
        TDataCursor reader(*directory);
        reader.SetTableName(table);
        reader.SetExclusive(exclusive);
        reader.Open();
        std::vector<uint8_t> record(reader.RecordBufferSize());
        if (c.filtered) {
          reader.ActivateFilter(reader.AddFilter(std::string("Name IS NOT NULL"), TFilterOptions{}));
        } else {
          reader.SetIndexName("ByName");
          reader.SetToEnd();
          while (reader.GetPriorRecord(record.data()) == 0) {
          }
        }
        reader.SetToBegin();
        while (reader.GetNextRecord(record.data()) == 0) {
        }
      });
      EXPECT_EQ(code, c.code) << (exclusive ? "exclusive" : "shared");
    }
  }
}

// Removing an index frees its pages: a damaged branch that names a page twice is
// refused before any page is freed, so no page reaches the free list twice.
TEST_F(DamagedFilesTest, RemovingAnIndexWithAPageNamedTwiceFreesNothing) {
  MakePeople("T", 60, 200);
  const std::string idx = FileOf("T", ".IDX");
  const int64_t k = ReadI32(idx, kDescriptors + 120 * 1 + kDescriptorKeyLength) & 0xFFFF;
  const int64_t root = int64_t{RootPage("T", 1)} * kPageSize + kPageEntries;
  PatchI32(idx, root + (k + 8) + k, ReadI32(idx, root + k));  // entry 2's child is entry 1's
  TDataCursor cursor(*directory);
  cursor.SetTableName("T");
  cursor.SetExclusive(true);
  cursor.Open();
  EXPECT_EQ(RaisedCode([&] { cursor.DeleteIndex("ByName", true); }), KORVEL_INDEXCORRUPT);
  EXPECT_EQ(IndexFileOf(cursor).Header.FreePageHead(1), 0);
}

// A leaf entry naming the highest record slot: reading ahead from it must not step
// past the 32-bit range, and the slot is none of the data file's.
TEST_F(DamagedFilesTest, LeafSlotAtTheEndOfTheRange) {
  MakePeople("T", 3);
  const int32_t root = RootPage("T", 0);
  // The root leaf of the primary index: keys of 5 bytes, each followed by its slot.
  PatchI32(FileOf("T", ".IDX"), int64_t{root} * kPageSize + kPageEntries + 5, 0x7FFFFFFF);
  ExpectOnOpenAndRead("T", KORVEL_INDEXCORRUPT);
}

// Key lengths that no index of these fields can have are refused when the header is
// read, before any key is built or copied with them.
TEST_F(DamagedFilesTest, ImpossibleKeyLengthsRefusedWithTheHeader) {
  struct TCase {
    int index;
    uint16_t length;
  };
  int n = 0;
  for (const TCase& c : std::initializer_list<TCase>{{0, 0},     // the primary index
                                                     {1, 0},     // a secondary one
                                                     {1, 3},     // shorter than its record identifier
                                                     {1, 600},   // longer than any key
                                                     {1, 20},    // not what its field makes
                                                     {31, 9},    // "Sys Deleted"
                                                     {32, 0}}) { // "Sys Text"
    SCOPED_TRACE("index " + std::to_string(c.index) + " key length " + std::to_string(c.length));
    const std::string table = "T" + std::to_string(n++);
    MakePeople(table, 3);
    PatchU16(FileOf(table, ".IDX"), kDescriptors + 120 * c.index + kDescriptorKeyLength, c.length);
    ExpectOnOpenAndRead(table, KORVEL_HEADERCORRUPT);
  }
}

}  // namespace
