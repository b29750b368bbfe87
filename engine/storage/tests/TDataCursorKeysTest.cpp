// Key search (Find exact, nearest, partial) and key ranges over unique, non-unique,
// descending and GBK string indexes.

#include "engine/storage/tests/CursorFixture.h"
#include "engine/base/LocaleRoutines.h"
#include "platform/text/Gbk.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// Given both to the table definition and to CompareTextLocale, so the walked order is checked
// against the same collation the index was built with.
constexpr uint16_t kChinese = 0x0804;

// Make has to run first in each test, because the other helpers go through the cursor it opens.
// Names may repeat, numbers may not: the primary index is unique on Num.
class CursorKeysTest : public CursorTest {
 protected:
  // Numbers follow the order of the names in steps of ten, so six names give 10 to 60 and leave
  // gaps such as 35 for searches that must miss.
  void Make(uint16_t language, const std::vector<std::string>& names) {
    definition.LanguageId = language;
    definition.Fields = LayFields({StringField("Name", kNameSize), IntegerField("Num")});
    definition.PrimaryIndex = IndexOn(definition.Fields, "", {2}, true);
    // ByName and ByNameDown accept equal names. ByNameNum can be unique over the same records
    // because Num tells two Smiths apart.
    definition.SecondaryIndexes = {IndexOn(definition.Fields, "ByName", {1}, false),
                                   IndexOn(definition.Fields, "ByNameDown", {1}, false, true),
                                   IndexOn(definition.Fields, "ByNameNum", {1, 2}, true)};
    MakeTable("Names", definition);
    cursor = &OpenCursor("Names");
    int32_t number = 10;
    for (const std::string& name : names) {
      AppendRecord(*cursor, NameNumber(&name, kNameSize, &number));
      number += 10;
    }
    cursor->SetToBegin();
  }

  // Lays out a search key as a whole record, with the fields copied in from byte 9 and the rest
  // left zero. Find, SetRange and BuildKey then take from it the fields the current index uses.
  std::vector<uint8_t> Buffer(const std::string& name, int32_t number = 0) const {
    std::vector<uint8_t> buffer(cursor->RecordBufferSize(), 0);
    const std::vector<uint8_t> fields = NameNumber(&name, kNameSize, &number);
    std::memcpy(buffer.data() + 9, fields.data(), fields.size());
    return buffer;
  }

  std::string NameOf() const { return test::NameOf(*cursor); }
  int32_t NumberOf() const { return test::NumberOf(*cursor); }

  // Moves the cursor, and sees only the records of a range if one is set. SetToBegin stands before
  // the first record, so the first GetNextRecord delivers it. The limit of 100 ends the walk if
  // the index ever loops.
  std::vector<std::string> WalkNames() {
    std::vector<std::string> names;
    cursor->SetToBegin();
    while (cursor->GetNextRecord(nullptr) == 0 && names.size() < 100) names.push_back(NameOf());
    return names;
  }

  TTableDefinition definition;
  // Null until Make has opened the table.
  TDataCursor* cursor = nullptr;
};

// Smith occurs twice, as numbers 10 and 50, which shows which of two equal keys a search or a
// range starts with.
const std::vector<std::string> kNames = {"Smith", "Adams", "Taylor", "Smythe", "Smith", "Brown"};

// Ascending order is Adams, Brown, Smith 10, Smith 50, Smythe, Taylor, and ByNameDown is its exact
// reverse, equal names included. A miss lands on the next key in index order: "Sx" gives Taylor
// ascending but Smythe descending. Past the last key it lands on the last record.
TEST_F(CursorKeysTest, FindOnNameIndexes) {
  Make(0, kNames);
  struct Case {
    const char* index;
    const char* key;
    // How many leading key fields are compared; 0 takes them all.
    int fields;
    // Length of the prefix to match, or 0 to compare the whole value.
    uint8_t partial;
    bool nearest;
    bool found;
    const char* landsOn;
    int32_t number;  // 0: any record of that name
  } cases[] = {
      {"ByName", "Smith", 1, 0, false, true, "Smith", 10},   // the first of equal keys
      {"ByName", "Smith", 0, 0, false, true, "Smith", 10},   // all fields of a non-unique index
      {"ByName", "Sm", 0, 2, false, true, "Smith", 10},      // a prefix
      {"ByName", "Smy", 0, 3, false, true, "Smythe", 0},
      {"ByName", "Sx", 0, 2, false, false, "Taylor", 0},     // no such prefix: the next name
      {"ByName", "Zed", 1, 0, true, false, "Taylor", 0},     // beyond the last key
      {"ByName", "Baker", 1, 0, false, false, "Brown", 0},
      {"ByNameDown", "Smith", 1, 0, false, true, "Smith", 50},  // first in descending order
      {"ByNameDown", "Sm", 0, 2, false, true, "Smythe", 0},
      {"ByNameDown", "Sx", 0, 2, false, false, "Smythe", 0},
      {"ByNameDown", "Aaa", 0, 3, false, false, "Adams", 0},  // past the end: the last record
  };
  for (const Case& c : cases) {
    cursor->SetIndexName(c.index);
    // Each search starts from the same place, so a landing position can't be left over from the
    // case before.
    cursor->SetToBegin();
    const std::vector<uint8_t> buffer = Buffer(c.key);
    std::vector<uint8_t> result(cursor->RecordBufferSize(), 0);
    EXPECT_EQ(cursor->Find(false, buffer.data(), result.data(), c.partial, c.nearest, c.fields), c.found)
        << c.index << " " << c.key;
    EXPECT_EQ(NameOf(), c.landsOn) << c.index << " " << c.key;
    if (c.number != 0) {
      EXPECT_EQ(NumberOf(), c.number) << c.index << " " << c.key;
    }
    // Even a key beyond the last one, such as "Zed", leaves the cursor on a record and not at the
    // end.
    EXPECT_FALSE(cursor->AtEnd()) << c.index << " " << c.key;
    // The record landed on is copied to the result buffer on a miss as well as on a hit.
    EXPECT_EQ(std::memcmp(result.data(), cursor->CurrentRecordData(), result.size()), 0);
  }
}

// Unlike the non-unique name indexes above, an exact miss here does not move the cursor; it takes
// nearest to do so.
TEST_F(CursorKeysTest, FindOnAUniqueIndex) {
  Make(0, kNames);  // numbers 10 .. 60
  const auto find = [&](int32_t number, bool nearest) {
    // The primary index holds Num alone, so the name in the buffer plays no part.
    const std::vector<uint8_t> buffer = Buffer("", number);
    return cursor->Find(false, buffer.data(), nullptr, 0, nearest, 0);
  };
  cursor->SetIndexNumber(0);
  EXPECT_TRUE(find(30, false));
  EXPECT_EQ(NumberOf(), 30);
  EXPECT_FALSE(find(35, false));  // absent without nearest: the cursor stays
  EXPECT_EQ(NumberOf(), 30);
  // Nearest still returns false on a miss, but moves to the next higher key: 35 goes to 40 and 5
  // to 10. With nothing higher, 99 falls back to the last key, 60.
  EXPECT_FALSE(find(35, true));
  EXPECT_EQ(NumberOf(), 40);
  EXPECT_FALSE(find(5, true));
  EXPECT_EQ(NumberOf(), 10);
  EXPECT_FALSE(find(99, true));
  EXPECT_EQ(NumberOf(), 60);
  EXPECT_FALSE(cursor->AtEnd());
  cursor->SetIndexNumber(kRecordOrderIndex);
  EXPECT_FALSE(find(30, false));  // record order has no key search
}

TEST_F(CursorKeysTest, FindUnderAChineseCollation) {
  const std::string zhang = platform::Gbk("张三"), li = platform::Gbk("李四"), wang = platform::Gbk("王五");
  const std::string zhangwu = platform::Gbk("张五");
  Make(kChinese, {zhang, li, wang, zhangwu, "Adams"});
  cursor->SetIndexName("ByName");
  const std::vector<std::string> walked = WalkNames();
  ASSERT_EQ(walked.size(), 5u);
  // Under the collation the order of the names is that of their comparison.
  for (size_t i = 1; i < walked.size(); ++i) {
    EXPECT_LT(CompareTextLocale(kChinese, 0, walked[i - 1], false, walked[i]), 0) << i;
  }
  const std::string zhangPrefix = platform::Gbk("张");
  const std::vector<uint8_t> buffer = Buffer(zhangPrefix);
  // GBK stores this character in two bytes, so a partial length of 2 covers exactly one character.
  // Two names begin with it, and they must be neighbours in the index.
  EXPECT_TRUE(cursor->Find(false, buffer.data(), nullptr, 2, false, 0));
  EXPECT_EQ(NameOf().substr(0, 2), zhangPrefix);
  const std::string first = NameOf();
  cursor->GetNextRecord(nullptr);
  EXPECT_EQ(NameOf().substr(0, 2), zhangPrefix);
  EXPECT_NE(NameOf(), first);
  EXPECT_TRUE(cursor->Find(false, Buffer(li).data(), nullptr, 0, false, 1));
  EXPECT_EQ(NameOf(), li);
}

// Both bounds are inclusive and follow index order, so on ByNameDown the start is the greater
// name. The field counts limit the comparison: on ByNameNum a count of 1 finds Smith 10 and Smith
// 50, although the bound buffers carry 0 in Num.
TEST_F(CursorKeysTest, Ranges) {
  Make(0, kNames);  // Smith 10, Adams 20, Taylor 30, Smythe 40, Smith 50, Brown 60
  struct Case {
    const char* what;
    const char* index;
    const char* start;  // nullptr: no bound
    int startCount;
    const char* end;
    int endCount;
    std::vector<std::string> names;
  } cases[] = {
      {"equal bounds on a non-unique index", "ByName", "Smith", 1, "Smith", 1, {"Smith", "Smith"}},
      {"prefix of a two-field index", "ByNameNum", "Smith", 1, "Smith", 1, {"Smith", "Smith"}},
      {"between two names", "ByName", "Brown", 1, "Smythe", 1, {"Brown", "Smith", "Smith", "Smythe"}},
      {"start after end", "ByName", "Taylor", 1, "Adams", 1, {}},
      {"no key between the bounds", "ByName", "Ba", 1, "Bb", 1, {}},
      {"start only", "ByName", "Smythe", 1, nullptr, 0, {"Smythe", "Taylor"}},
      {"end only", "ByName", nullptr, 0, "Brown", 1, {"Adams", "Brown"}},
      {"descending", "ByNameDown", "Smythe", 1, "Brown", 1, {"Smythe", "Smith", "Smith", "Brown"}},
      {"descending start only", "ByNameDown", "Brown", 1, nullptr, 0, {"Brown", "Adams"}},
  };
  for (const Case& c : cases) {
    cursor->SetIndexName(c.index);
    const std::vector<uint8_t> start = Buffer(c.start ? c.start : "");
    const std::vector<uint8_t> end = Buffer(c.end ? c.end : "");
    // A null pointer, not an empty key, is what leaves a side open.
    cursor->SetRange(false, c.start ? start.data() : nullptr, c.startCount, c.end ? end.data() : nullptr,
                     c.endCount);
    EXPECT_EQ(cursor->GetRecordCount(), static_cast<int32_t>(c.names.size())) << c.what;
    EXPECT_EQ(WalkNames(), c.names) << c.what;
    if (c.names.empty()) {
      cursor->SetToBegin();
      // An empty range is at its beginning and its end at once.
      EXPECT_TRUE(cursor->AtBeginning() && cursor->AtEnd()) << c.what;
    } else {
      // Record numbers count from 1 within the range, so the last record's number equals the
      // record count.
      cursor->SetToRecNo(1);
      EXPECT_EQ(cursor->GetRecNo(), 1) << c.what;
      EXPECT_EQ(NameOf(), c.names.front()) << c.what;
      cursor->SetToEnd();
      cursor->GetPriorRecord(nullptr);
      EXPECT_EQ(NameOf(), c.names.back()) << c.what;
      EXPECT_EQ(cursor->GetRecNo(), static_cast<int32_t>(c.names.size())) << c.what;
    }
    // The range has to go before the next case selects its index; the count returning to 6 shows
    // that no record is still hidden.
    cursor->ResetRange();
    EXPECT_EQ(cursor->GetRecordCount(), 6) << c.what;
  }
}

TEST_F(CursorKeysTest, SetRangeKeepsTheRecordInsideOrMovesToTheNearestEnd) {
  Make(0, kNames);
  cursor->SetIndexName("ByName");
  // A failed ASSERT inside the lambda leaves only the lambda, and the test goes on. The temporary
  // buffer lives until the Find call has returned.
  const auto goTo = [&](const char* name) {
    cursor->Find(false, Buffer(name).data(), nullptr, 0, false, 1);
    ASSERT_EQ(NameOf(), name);
  };
  const auto range = [&] {
    cursor->SetRange(false, Buffer("Brown").data(), 1, Buffer("Smith").data(), 1);
  };
  // Smith lies inside Brown to Smith, so the cursor stays. Adams sorts before the start and moves
  // to the first record, Brown; Taylor sorts after the end and moves to the last, Smith.
  goTo("Smith");
  range();
  EXPECT_EQ(NameOf(), "Smith");
  // Without the reset, the search for Adams would run inside a range that excludes it.
  cursor->ResetRange();
  goTo("Adams");
  range();
  EXPECT_EQ(NameOf(), "Brown");
  cursor->ResetRange();
  goTo("Taylor");
  range();
  EXPECT_EQ(NameOf(), "Smith");
}

TEST_F(CursorKeysTest, KeyInsertAndDeleteRefuseWhatIsNotThere) {
  Make(0, kNames);
  cursor->SetIndexName("ByNameNum");
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  // BuildKey forms the key for the index selected above, here name and number together, so the
  // index must be set first.
  cursor->BuildKey(Buffer("Nobody", 1).data(), key.data());
  EXPECT_FALSE(cursor->KeyExists(key.data()));
  TUnchangedTable unchanged;
  TIndexHandle& index = IndexHandleOf(*cursor, cursor->GetIndexNumber());
  // Both changes are tried inside one write bracket. RaisedCode turns the error into a value, so
  // EndWrite is still reached.
  cursor->Table()->BeginWrite();
  EXPECT_EQ(RaisedCode([&] { index.DeleteExistingKey(unchanged, key.data()); }), KORVEL_INDEXCORRUPT);
  EXPECT_EQ(RaisedCode([&] { index.ReplaceKey(unchanged, key.data(), key.data(), 1); }), KORVEL_INDEXCORRUPT);
  cursor->Table()->EndWrite();
  // The number matters here: the key of ByNameNum includes it, and Smith 50 is a record of the
  // table.
  cursor->BuildKey(Buffer("Smith", 50).data(), key.data());
  EXPECT_TRUE(cursor->IsDuplicateKey(key.data()));
}

}  // namespace
