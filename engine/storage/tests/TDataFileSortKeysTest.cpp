/*
 * Checks that the sort keys built from raw record bytes put records in the order the sort fields
 * ask for. Record lays out the bytes, Make creates the table, and Compare turns two records into
 * keys and compares them. SetSortFields has to follow Make and come before any key is built,
 * because the key length depends on the chosen fields. The last test builds keys through the
 * file's sort list instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "engine/base/ByteImage.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/tests/DataFileFixture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// ID auto-increment, NAME string(10) at 9, AMOUNT float at 21: record size 30.
const TFieldDescriptor kId = Field(1, "ID", edtInteger, edsAutoInc, 0, 4, 5);
const TFieldDescriptor kName = Field(2, "NAME", edtString, 0, 10, 11, 9);
const TFieldDescriptor kAmount = Field(3, "AMOUNT", edtFloat, 0, 0, 8, 21);

// NAME and AMOUNT each start with a flag byte, 1 when a value follows; an absent value leaves flag
// and data zero, which reads as null. A name of up to 10 characters keeps a closing zero before
// AMOUNT at 21.
std::vector<uint8_t> Record(uint32_t id, std::optional<std::string> name, std::optional<double> amount) {
  std::vector<uint8_t> r(30, 0);
  PutU32(&r[5], id);
  if (name) {
    r[9] = 1;
    std::memcpy(&r[10], name->data(), name->size());
  }
  if (amount) {
    r[21] = 1;
    PutDouble(&r[22], *amount);
  }
  return r;
}

class SortKeyTest : public ::testing::Test {
 protected:
  // Closes first, so that one test can make the table again for another language.
  void Make(uint16_t languageId) {
    file.Close();
    file.Path = folder.Linux("S.DAT");
    file.CreateTable(languageId, 0, 0, 0, false, "", "", {kId, kName, kAmount}, 0);
  }
  std::vector<uint8_t> Key(const std::vector<uint8_t>& record) {
    std::vector<uint8_t> key(file.SortKeyLength());
    file.BuildSortKey(record.data(), key.data());
    return key;
  }
  // Without includeId, records alike in all sort fields compare as 0; with it, the identifier
  // breaks the tie.
  int Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool includeId = true) {
    return file.CompareSortKeys(Key(a).data(), Key(b).data(), includeId);
  }

  TempTestFolder folder;
  FakeTable table;
  TDataFile file{&table};
};

}  // namespace

TEST_F(SortKeyTest, FieldsOrderByTheirOwnDirectionThenByIdentifier) {
  for (uint16_t language : {0, 0x0804}) {
    Make(language);
    file.SetSortFields({kName, Field(3, "AMOUNT", edtFloat, 0, 0, 8, 21, true)}, false);
    // Each field takes one byte more than its data and the identifier takes four: 12 + 9 + 4 = 25.
    EXPECT_EQ(file.SortKeyLength(), (11 + 1) + (8 + 1) + 4);
    struct {
      std::vector<uint8_t> a, b;
      int expected;
    } cases[] = {
        {Record(1, "ABC", 1), Record(2, "ABD", 1), -1},
        {Record(1, "ABC", 1), Record(2, "ABC", 2), 1},     // AMOUNT descending
        {Record(1, "ABC", -5), Record(2, "ABC", 2), 1},
        {Record(1, std::nullopt, 9), Record(2, "A", 0), -1},  // nulls first
        {Record(1, "ABC", std::nullopt), Record(2, "ABC", 0), 1},  // descending puts nulls last
        {Record(7, "ABC", 1), Record(3, "ABC", 1), 1},     // the identifier decides
    };
    for (const auto& c : cases) {
      EXPECT_EQ(Compare(c.a, c.b), c.expected) << "language " << language;
      // The swapped pair must give the opposite sign, so a comparison that favours one side shows
      // up.
      EXPECT_EQ(Compare(c.b, c.a), -c.expected) << "language " << language;
    }
    EXPECT_EQ(Compare(Record(7, "ABC", 1), Record(3, "ABC", 1), false), 0);
  }
}

TEST_F(SortKeyTest, CaseRuleOfTheSort) {
  Make(0);
  file.SetSortFields({kName}, false);
  // With case respected, "abc" comes after "ABD" because small letters follow capitals; with case
  // ignored, the third letter decides and C comes before D.
  EXPECT_EQ(Compare(Record(1, "abc", 0), Record(2, "ABD", 0)), 1);
  file.SetSortFields({kName}, true);
  EXPECT_EQ(Compare(Record(1, "abc", 0), Record(2, "ABD", 0)), -1);
  EXPECT_EQ(Compare(Record(1, "abc", 0), Record(2, "ABC", 0), false), 0);
}

TEST_F(SortKeyTest, AnAutoIncrementFieldSortsByTheRecordIdentifier) {
  Make(0);
  file.SetSortFields({Field(1, "ID", edtInteger, edsAutoInc, 0, 4, 5, true)}, false);
  // The field is descending, so the larger identifier comes first: 300 before 2, and 2 before 1.
  EXPECT_EQ(Compare(Record(300, "A", 0), Record(2, "A", 0)), -1);
  EXPECT_EQ(Compare(Record(2, "A", 0), Record(1, "A", 0)), -1);
}

TEST_F(SortKeyTest, BuildSortKeysGivesEveryListedRecordItsKey) {
  Make(0);
  file.SetSortFields({kName}, false);
  std::vector<uint8_t> bytes = Record(5, "X", 0);
  TRecord record(&file);
  record.SetRecordSize(30);
  std::memcpy(record.Data.data(), bytes.data(), 30);
  // The entry starts with just its record; BuildSortKeys has to supply the key, which must equal
  // the one BuildSortKey makes from the same bytes.
  file.SortList().push_back({&record});
  file.BuildSortKeys();
  const TSortEntry entry = file.SortList().front();
  std::vector<uint8_t> expected = Key(bytes);
  ASSERT_NE(entry.Key, nullptr);
  EXPECT_EQ(0, std::memcmp(entry.Key, expected.data(), expected.size()));
  // The list points at a record local to this test, while the file belongs to the fixture and
  // outlives it, so the entry is removed first.
  file.SortList().clear();
}
