// A filtered cursor in index order, within a key range and over deleted slots; the
// optimiser's key counts and its 90 % rule for the statement's source tables.

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "engine/expr/CheckExpression.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/PrepareExpression.h"
#include "engine/expr/TExpToken.h"
#include "engine/expr/TExpressionParser.h"
#include "engine/storage/tests/AnotherProgram.h"
#include "engine/storage/tests/CursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class CursorFilterViewTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    TTableDefinition definition = PeopleDefinition();
    definition.SecondaryIndexes = {IndexOn(definition.Fields, "ByName", {1}, false)};
    MakeTable("People", definition);
  }

  static TFilter* Add(TDataCursor& cursor, const std::string& text, bool estimates = false, bool count = false) {
    return cursor.AddFilter(text, {.UseEstimates = estimates, .CountKeys = count});
  }

  static std::vector<int32_t> Numbers(TDataCursor& cursor, bool forward = true) {
    std::vector<int32_t> numbers;
    if (forward) {
      cursor.SetToBegin();
    } else {
      cursor.SetToEnd();
    }
    while ((forward ? cursor.GetNextRecord(nullptr) : cursor.GetPriorRecord(nullptr)) == 0) {
      numbers.push_back(NumberOf(cursor));
      if (numbers.size() > 100) break;
    }
    return numbers;
  }

  // A reader beside a writer that has appended 1, 2, 3, 5 and 6, the reader holding the
  // filters "Num > 2" and "Num < 6", both switched off.
  struct ReaderAndWriter {
    TDataCursor& reader;
    TDataCursor& writer;
    TFilter* above;
    TFilter* below;
  };
  ReaderAndWriter ReaderWithTwoFilters() {
    TDataCursor& reader = OpenCursor("People");
    TDataCursor& writer = OpenCursor("People");
    for (int32_t n : {1, 2, 3, 5, 6}) AppendNumbered(writer, n);
    return {reader, writer, Add(reader, "Num > 2"), Add(reader, "Num < 6")};
  }

  // The number field of a record buffer.
  static int32_t NumberInRecord(const uint8_t* record) {
    int32_t number = 0;
    std::memcpy(&number, record + 9 + kNameSize + 3, 4);
    return number;
  }

  // A record buffer with the number, for range bounds.
  static std::vector<uint8_t> NumberRecord(int32_t number) {
    std::vector<uint8_t> record(9, 0);
    const std::vector<uint8_t> fields = NameNumber(nullptr, kNameSize, &number);
    record.insert(record.end(), fields.begin(), fields.end());
    return record;
  }
};

TEST_F(CursorFilterViewTest, IndexOrderRangeAndDeletedSlots) {
  TDataCursor& cursor = OpenCursor("People");
  std::vector<int32_t> slots;
  for (int32_t n : {7, 3, 9, 1, 5, 8, 2, 6, 4, 10}) slots.push_back(AppendNumbered(cursor, n));
  DeleteRecord(cursor, slots[5]);  // number 8
  TFilter* even = Add(cursor, "Num IN (2, 4, 6, 8, 10) OR Num = 3");
  EXPECT_EQ(even->OptimizationLevel(), 2);
  cursor.ActivateFilter(even);
  EXPECT_EQ(Numbers(cursor), (std::vector<int32_t>{2, 3, 4, 6, 10}));
  EXPECT_EQ(Numbers(cursor, false), (std::vector<int32_t>{10, 6, 4, 3, 2}));
  EXPECT_EQ(cursor.GetRecordCount(), 5);

  const std::vector<uint8_t> low = NumberRecord(3), high = NumberRecord(9);
  cursor.SetRange(false, low.data(), 1, high.data(), 1);
  EXPECT_EQ(Numbers(cursor), (std::vector<int32_t>{3, 4, 6}));
  EXPECT_EQ(cursor.GetRecordCount(), 3);

  TFilter* notFour = Add(cursor, "NOT (Num = 4)");
  cursor.ActivateFilter(notFour);
  EXPECT_EQ(Numbers(cursor), (std::vector<int32_t>{3, 6}));
  cursor.ResetRange();
  EXPECT_EQ(Numbers(cursor), (std::vector<int32_t>{2, 3, 6, 10}));

  cursor.SetIndexName("ByName");  // n10 sorts before n2
  EXPECT_EQ(Numbers(cursor), (std::vector<int32_t>{10, 2, 3, 6}));
  cursor.DeactivateFilter(nullptr);
  EXPECT_EQ(Numbers(cursor).size(), 9u);
}

// A second cursor's write is seen through the change counters: the filters are built
// again with the view.
TEST_F(CursorFilterViewTest, AnotherCursorsAppendIsFiltered) {
  TDataCursor& reader = OpenCursor("People");
  TDataCursor& writer = OpenCursor("People");
  for (int32_t n = 1; n <= 4; ++n) AppendNumbered(writer, n);
  TFilter* filter = Add(reader, "Num > 2");
  reader.ActivateFilter(filter);
  EXPECT_EQ(Numbers(reader), (std::vector<int32_t>{3, 4}));
  AppendNumbered(writer, 5);
  AppendNumbered(writer, 0);
  EXPECT_EQ(Numbers(reader), (std::vector<int32_t>{3, 4, 5}));
}

// A filter switched on again beside another shows the records both pass: as the table
// stood (its bitmap is built again alone), and after another cursor changed the table
// (every bitmap is built again).
TEST_F(CursorFilterViewTest, AFilterSwitchedOnAgainShowsTheTableAsItStandsThen) {
  auto [reader, writer, above, below] = ReaderWithTwoFilters();
  reader.ActivateFilter(above);
  reader.ActivateFilter(below);
  EXPECT_EQ(Numbers(reader), (std::vector<int32_t>{3, 5}));
  reader.DeactivateFilter(below);
  EXPECT_EQ(Numbers(reader), (std::vector<int32_t>{3, 5, 6}));
  reader.ActivateFilter(below);
  EXPECT_EQ(Numbers(reader), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(reader.GetRecordCount(), 2);
  reader.DeactivateFilter(below);
  AppendNumbered(writer, 0);
  AppendNumbered(writer, 4);
  reader.ActivateFilter(below);
  EXPECT_EQ(Numbers(reader), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(reader.GetRecordCount(), 3);
}

// Dropping a filter that is switched off leaves the view and the cursor's place as
// they were; dropping the active one widens the view around the same record.
TEST_F(CursorFilterViewTest, DroppingASwitchedOffFilterLeavesTheViewAndThePlace) {
  auto [reader, writer, above, below] = ReaderWithTwoFilters();
  reader.ActivateFilter(above);
  reader.SetToBegin();
  ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
  ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
  ASSERT_EQ(NumberOf(reader), 5);
  reader.DropFilter(below);
  EXPECT_EQ(NumberOf(reader), 5);
  EXPECT_EQ(reader.GetRecordCount(), 3);
  ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
  EXPECT_EQ(NumberOf(reader), 6);
  ASSERT_EQ(reader.GetPriorRecord(nullptr), 0);
  reader.DropFilter(above);
  EXPECT_EQ(NumberOf(reader), 5);
  EXPECT_EQ(reader.GetRecordCount(), 5);
  ASSERT_EQ(reader.GetPriorRecord(nullptr), 0);
  EXPECT_EQ(NumberOf(reader), 3);
  EXPECT_EQ(RaisedCode([&] { reader.DropFilter(below); }), KORVEL_NOSUCHFILTER);
}

// The SQL executor's join filters: a prepared tree replaces an active filter's.
TEST_F(CursorFilterViewTest, ReplacedExpressionRebuildsTheFilter) {
  TDataCursor& cursor = OpenCursor("People");
  for (int32_t n = 1; n <= 5; ++n) AppendNumbered(cursor, n);
  const auto prepared = [&cursor](const std::string& text) {
    TExpressionParser parser(&cursor.FilterLinks());
    ExpressionHolder parsed(parser.ParseFilter(text));
    CheckExpression(KORVEL_INVALIDFILTER, "", cursor.TableName(), true, true, cursor.FilterLinks().ColumnInfo(),
                    &cursor.FilterLinks(), nullptr, parsed.get(), "filter expression");
    return PrepareExpression(parsed.get(),
                             BindConstantEvaluator(&cursor.FilterLinks(), cursor.FilterLinks().Columns(), 0, 0),
                             false, false);
  };
  TFilter* filter = Add(cursor, "Num = 1");
  TExpToken* three = prepared("Num >= 3 AND Num <> 4");
  EXPECT_EQ(RaisedCode([&] { cursor.ReplaceFilterExpression(three, filter); }), KORVEL_NOSUCHFILTER);
  cursor.ActivateFilter(filter);
  EXPECT_EQ(Numbers(cursor), (std::vector<int32_t>{1}));
  cursor.ReplaceFilterExpression(three, filter);
  EXPECT_EQ(filter->OptimizationLevel(), 2);
  EXPECT_EQ(Numbers(cursor), (std::vector<int32_t>{3, 5}));
}

// A filter that the active index answers bounds the walks of the view to its key
// range; a callback filter with the same test bounds nothing and steps over every
// entry. Both cursors must stand on the same records after every move.
struct TBoundCase {
  const char* text;
  bool (*passes)(int32_t number);
  const char* index;        // the active index: "" primary (Num), "ByName"
  int32_t rangeLow = 0;     // with a key range of Num when rangeHigh > 0
  int32_t rangeHigh = 0;
};

TEST_F(CursorFilterViewTest, IndexedFilterWalksAsTheSameTestByRecords) {
  TDataCursor& writer = OpenCursor("People");
  std::vector<int32_t> slots;
  for (int32_t n = 1; n <= 30; ++n) slots.push_back(AppendNumbered(writer, (n * 7) % 31));
  DeleteRecord(writer, slots[3]);  // number 28
  const auto visible = [](int32_t n) { return n != 28; };
  for (const TBoundCase& c : std::initializer_list<TBoundCase>{
           {"Num = 5", [](int32_t n) { return n == 5; }, ""},
           {"Num = 28", [](int32_t) { return false; }, ""},
           {"Num = 99", [](int32_t) { return false; }, ""},
           {"Num >= 25", [](int32_t n) { return n >= 25; }, ""},
           {"Num < 4", [](int32_t n) { return n < 4; }, ""},
           // One record, the index's last entry: the moves to either edge find it.
           {"Num > 29", [](int32_t n) { return n > 29; }, ""},
           {"Num BETWEEN 10 AND 14 AND Num <> 12", [](int32_t n) { return n >= 10 && n <= 14 && n != 12; }, ""},
           {"Num > 20 OR Num = 3", [](int32_t n) { return n > 20 || n == 3; }, ""},
           {"NOT (Num >= 6)", [](int32_t n) { return n < 6; }, ""},
           {"Num = 5", [](int32_t n) { return n == 5; }, "", 3, 20},
           {"Num = 25", [](int32_t n) { return n == 25; }, "", 3, 20},
           {"Num >= 18", [](int32_t n) { return n >= 18; }, "", 3, 20},
           {"Num <= 2", [](int32_t n) { return n <= 2; }, "", 3, 20},
           {"Num = 5", [](int32_t n) { return n == 5; }, "ByName"},
           {"Name >= 'n2' AND Name < 'n3'", [](int32_t n) { return std::to_string(n)[0] == '2'; }, "ByName"}}) {
    // Counted keys let a condition of few keys narrow the records from its keys' slots.
    for (const bool counted : {false, true}) {
      const std::string label = std::string(c.text) + " on '" + c.index + "'" + (counted ? ", keys counted" : "");
      TDataCursor& indexed = OpenCursor("People");
      TDataCursor& byRecords = OpenCursor("People");
      bool (*passes)(int32_t) = c.passes;
      byRecords.AddFilter(
          [passes](void*, TDataCursor&, const uint8_t* record, int32_t) {
            int32_t number = 0;
            std::memcpy(&number, record + 9 + kNameSize + 3, 4);
            return passes(number);
          },
          {});
      Add(indexed, c.text, false, counted);
      std::vector<std::string> traces;
      for (TDataCursor* cursor : {&indexed, &byRecords}) {
        if (*c.index != '\0') cursor->SetIndexName(c.index);
        cursor->ActivateFilter(nullptr);
        if (c.rangeHigh > 0) {
          const std::vector<uint8_t> low = NumberRecord(c.rangeLow), high = NumberRecord(c.rangeHigh);
          cursor->SetRange(false, low.data(), 1, high.data(), 1);
        }
        std::string trace;
        const auto note = [&](int32_t code) {
          trace += std::to_string(code) + ":" + std::to_string(NumberOf(*cursor)) + "@" +
                   std::to_string(cursor->GetRecNo()) + " ";
        };
        for (bool forward : {true, false}) {
          for (int32_t n : Numbers(*cursor, forward)) trace += std::to_string(n) + ",";
        }
        trace += "| " + std::to_string(cursor->GetRecordCount()) + " |";
        for (int32_t n : {1, 2, 3, 40}) note(cursor->SetToRecNo(n) ? 1 : 0);
        if (*c.index == '\0') {
          for (int32_t key : {0, 5, 11, 17, 28, 40}) {
            const std::vector<uint8_t> record = NumberRecord(key);
            note(cursor->Find(false, record.data(), nullptr, 0, true, 1) ? 1 : 0);
            note(cursor->GetNextRecord(nullptr));
            note(cursor->GetNextRecord(nullptr));
            note(cursor->GetPriorRecord(nullptr));
            note(cursor->GetPriorRecord(nullptr));
            note(cursor->GetPriorRecord(nullptr));
          }
        }
        traces.push_back(trace);
      }
      EXPECT_EQ(traces[0], traces[1]) << label;
      int32_t expected = 0;
      for (int32_t n = 1; n <= 30; ++n) {
        const bool inRange = c.rangeHigh == 0 || (n >= c.rangeLow && n <= c.rangeHigh);
        if (visible(n) && inRange && c.passes(n)) ++expected;
      }
      EXPECT_EQ(indexed.GetRecordCount(), expected) << label;
    }
  }
}

struct TEstimateCase {
  const char* text;
  uint8_t level;
  int32_t count;
  bool declined;
};

TEST_F(CursorFilterViewTest, KeyCountsAndTheNinetyPercentRule) {
  TDataCursor& writer = OpenCursor("People");
  for (int32_t n = 1; n <= 20; ++n) AppendNumbered(writer, n);
  TDataCursor& source = NewCursor("People");
  source.SetStatementSource(true);
  source.Open();
  for (const TEstimateCase& c : std::initializer_list<TEstimateCase>{
           {"Num > 15", 2, 5, false},
           {"Num >= 3", 2, 18, false},        // 18 is not more than 20 * 0.9
           {"Num >= 2", 0, 19, true},         // more than 90 %: read the records
           {"Num <> 5", 0, 19, true},
           {"Num IS NOT NULL", 0, 20, true},
           {"Num BETWEEN 4 AND 6", 2, 3, false},
           {"Num IN (1, 2, 30)", 2, 2, false},
           {"Num >= 2 AND Num = 7", 2, 1, false},  // the declined side is taken after all
           {"Num >= 2 OR Num = 7", 0, 19, false}}) {
    TFilter* filter = Add(source, c.text, true, true);
    const TExpToken& top = *filter->Expression();
    EXPECT_EQ(filter->OptimizationLevel(), c.level) << c.text;
    EXPECT_EQ(top.EstimatedCount, c.count) << c.text;
    EXPECT_EQ(top.OptimizeSkipped != 0, c.declined) << c.text;
    if (c.declined) {
      EXPECT_EQ(top.OptimizeSkippedLevel, 2) << c.text;
    }
    source.ActivateFilter(filter);
    EXPECT_EQ(source.GetRecordCount(), std::min(c.count, 20)) << c.text;
    source.DropFilter(filter);
  }
  // A table cursor that is no statement source takes no estimates.
  TDataCursor& table = OpenCursor("People");
  EXPECT_EQ(Add(table, "Num >= 2", true, true)->OptimizationLevel(), 2);
}

// The counted ends of a condition fall on every entry of several leaves and between
// them, at each leaf's first and last entry too, where the count reads the neighbour.
TEST_F(CursorFilterViewTest, KeyCountsAgreeWithTheKeysAtEveryLeafEdge) {
  TDataCursor& cursor = OpenCursor("People");
  constexpr int32_t kKeys = 2000;  // the even numbers 2 to 4000, over several leaves
  for (int32_t n = 1; n <= kKeys; ++n) AppendNumbered(cursor, 2 * n);
  const auto keysWithin = [](int32_t low, int32_t high) {
    low = std::max(low, 1);
    high = std::min(high, 2 * kKeys);
    return high < low ? 0 : high / 2 - (low - 1) / 2;
  };
  for (int32_t k = 0; k <= 2 * kKeys + 1; ++k) {
    const std::string number = std::to_string(k);
    for (const auto& [text, expected] : {std::pair{"Num = " + number, keysWithin(k, k)},
                                         std::pair{"Num >= " + number, keysWithin(k, 2 * kKeys)},
                                         std::pair{"Num <= " + number, keysWithin(1, k)},
                                         std::pair{"Num BETWEEN " + number + " AND " + std::to_string(k + 9),
                                                   keysWithin(k, k + 9)}}) {
      TFilter* filter = Add(cursor, text, false, true);
      ASSERT_EQ(filter->Expression()->EstimatedCount, expected) << text;
      cursor.DropFilter(filter);
    }
  }
}

// A filter on one key, switched on, read, and dropped again, key after key in an order
// that moves within a leaf, across its edges and far away: the filtered view shows the
// key's record alone, and with the filter gone the cursor stands on that record at its
// place in the whole table (or, for a key the table lacks, the walks find what they
// found before). The moves answered inside the leaf the cursor holds must give the
// places a descent from the root gives.
TEST_F(CursorFilterViewTest, KeyFiltersToggledKeyAfterKeyStandOnTheirRecordsAndPlaces) {
  TDataCursor& cursor = OpenCursor("People");
  constexpr int32_t kKeys = 2000;  // the even numbers 2 to 4000, over several leaves
  for (int32_t n = 1; n <= kKeys; ++n) AppendNumbered(cursor, 2 * n);
  std::vector<int32_t> keys;
  for (int32_t k = 0; k <= 2 * kKeys + 2; k += 7) keys.push_back(k);
  for (int32_t k = 2 * kKeys + 1; k >= 0; k -= 3) keys.push_back(k);
  for (int32_t k = 1; k <= 200; ++k) keys.push_back((k * 1237) % (2 * kKeys + 3));
  for (const int32_t key : keys) {
    const bool held = key % 2 == 0 && key >= 2 && key <= 2 * kKeys;
    TFilter* filter = Add(cursor, "Num = " + std::to_string(key), true, true);
    cursor.ActivateFilter(filter);
    ASSERT_EQ(Numbers(cursor), held ? std::vector<int32_t>{key} : std::vector<int32_t>{}) << key;
    ASSERT_EQ(Numbers(cursor, false), held ? std::vector<int32_t>{key} : std::vector<int32_t>{}) << key;
    cursor.SetToBegin();
    ASSERT_EQ(cursor.GetNextRecord(nullptr), held ? 0 : KORVEL_EOF) << key;
    if (held) {
      ASSERT_EQ(cursor.GetRecNo(), key / 2);
      cursor.SetToEnd();
      ASSERT_EQ(cursor.GetPriorRecord(nullptr), 0);
      ASSERT_EQ(cursor.GetRecNo(), key / 2);
      ASSERT_EQ(cursor.GetNextRecord(nullptr), KORVEL_EOF);
      ASSERT_EQ(cursor.GetPriorRecord(nullptr), 0);
      ASSERT_EQ(NumberOf(cursor), key);
    }
    cursor.DropFilter(filter);
    if (!held) continue;
    ASSERT_EQ(NumberOf(cursor), key);
    ASSERT_EQ(cursor.GetRecNo(), key / 2);
    if (key < 2 * kKeys) {
      ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
      ASSERT_EQ(NumberOf(cursor), key + 2);
      ASSERT_EQ(cursor.GetRecNo(), key / 2 + 1);
    }
  }
  cursor.SetToEnd();
  ASSERT_EQ(cursor.GetPriorRecord(nullptr), 0);
  EXPECT_EQ(NumberOf(cursor), 2 * kKeys);
  EXPECT_EQ(cursor.GetRecNo(), kKeys);
  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
  EXPECT_EQ(NumberOf(cursor), 2);
  EXPECT_EQ(cursor.GetRecNo(), 1);
}

// A cursor standing on a filter's record stays on it when the filter is dropped, at the
// place the record has in the whole index: also when another cursor put keys before it
// in its leaf since the cursor went there (its copy of the leaf then holds places no
// longer true).
TEST_F(CursorFilterViewTest, ADroppedFilterLeavesTheCursorOnItsRecordAtItsPlaceNow) {
  int table = 0;
  for (const int32_t before : {0, 1, 24}) {
    SCOPED_TRACE(::testing::Message() << "keys before " << before);
    const std::string name = "Dropped" + std::to_string(++table);
    MakeTable(name, PeopleDefinition());
    TDataCursor& reader = OpenCursor(name);
    TDataCursor& writer = OpenCursor(name);
    for (int32_t n = 1; n <= 600; ++n) AppendNumbered(writer, 2 * n);
    TFilter* filter = Add(reader, "Num = 500", true, true);
    reader.ActivateFilter(filter);
    reader.SetToBegin();
    ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
    for (int32_t n = 0; n < before; ++n) AppendNumbered(writer, 451 + 2 * n);
    reader.DropFilter(filter);
    EXPECT_EQ(NumberOf(reader), 500);
    EXPECT_EQ(reader.GetRecNo(), 250 + before);
    ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
    EXPECT_EQ(NumberOf(reader), 502);
    EXPECT_EQ(reader.GetRecNo(), 251 + before);
  }
}

// A key filter counts its key on the leaf the cursor moves to when the filter is switched
// on, and the cursor keeps that leaf for the move. When another cursor or another
// program changes the index between the filter's making and its switch, the cursor
// shows the table as it is then: the view, the place of the filter's record, and where
// the cursor stands once the filter is dropped are those of a cursor that makes and
// switches on the same filter after the change.
TEST_F(CursorFilterViewTest, AKeyFilterSwitchedOnAfterAChangeShowsTheTableAsItIsThen) {
  struct TChange {
    const char* what;
    int32_t key;                        // the filter's key
    std::vector<int32_t> appended;      // numbers appended
    std::vector<int32_t> deletedSlots;  // the slot of number 2n is n
  };
  std::vector<int32_t> beforeKey, acrossLeaves;
  for (int32_t n = 451; n < 500; n += 2) beforeKey.push_back(n);
  for (int32_t n = 301; n < 700; n += 2) acrossLeaves.push_back(n);
  const TChange changes[] = {
      {"nothing", 500, {}, {}},
      {"keys put before the key", 500, beforeKey, {}},
      {"the key's record deleted", 500, {}, {250}},
      {"the key appended", 501, {501}, {}},
      {"its leaf split", 500, acrossLeaves, {}},
      {"a record before it deleted", 500, {}, {200}},
  };
  // Where the cursor stands, and what it reads, at each step of the switch.
  const auto switchFilter = [](TDataCursor& cursor, int32_t key, const std::function<void()>& between) {
    std::vector<int32_t> seen;
    TFilter* filter = Add(cursor, "Num = " + std::to_string(key), true, true);
    between();
    cursor.ActivateFilter(filter);
    seen.push_back(NumberOf(cursor));
    seen.push_back(cursor.GetRecNo());
    for (const bool forward : {true, false}) {
      const std::vector<int32_t> numbers = Numbers(cursor, forward);
      seen.insert(seen.end(), numbers.begin(), numbers.end());
      seen.push_back(-1);
    }
    cursor.DropFilter(filter);
    seen.push_back(NumberOf(cursor));
    seen.push_back(cursor.GetRecNo());
    seen.push_back(cursor.GetNextRecord(nullptr) == 0 ? NumberOf(cursor) : -1);
    return seen;
  };
  const auto standOn = [](TDataCursor& cursor, int32_t number) {
    cursor.SetToBegin();
    while (cursor.GetNextRecord(nullptr) == 0 && NumberOf(cursor) != number) {
    }
  };
  int table = 0;
  for (const bool otherProgram : {false, true}) {
    for (const TChange& change : changes) {
      for (const int32_t from : {10, 1100}) {
        SCOPED_TRACE(::testing::Message() << change.what << (otherProgram ? " by another program" : " by a cursor")
                                          << ", from " << from);
        const std::string name = "Switched" + std::to_string(++table);
        MakeTable(name, PeopleDefinition());
        TDataCursor& reader = OpenCursor(name);
        for (int32_t n = 1; n <= 600; ++n) AppendNumbered(reader, 2 * n);
        const auto apply = [&](TDataCursor& writer) {
          for (const int32_t number : change.appended) AppendNumbered(writer, number);
          for (const int32_t slot : change.deletedSlots) DeleteRecord(writer, slot);
        };
        standOn(reader, from);
        const std::vector<int32_t> seen = switchFilter(reader, change.key, [&] {
          if (!otherProgram) {
            apply(OpenCursor(name));
            return;
          }
          ASSERT_TRUE(RunAnotherProgram(folder.Win(""), [&](TDataDirectory& dir) {
            TDataCursor writer(dir);
            writer.SetTableName(name);
            writer.Open();
            apply(writer);
            writer.Close();
          }));
        });
        TDataCursor& fresh = OpenCursor(name);
        standOn(fresh, from);
        EXPECT_EQ(seen, switchFilter(fresh, change.key, [] {}));
      }
    }
  }
}

// A key filter's count builds the key range the filter's records lie in, and its switch
// takes that range instead of building it again. The index it was built on may be
// redefined in between, under the same number: the switched filter then shows, and
// walks, what a filter made on the new index does.
TEST_F(CursorFilterViewTest, AKeyFilterSwitchedOnAfterItsIndexWasRedefinedShowsWhatTheNewIndexHolds) {
  struct TRedefinition {
    const char* what;
    bool descendingField;
  };
  int table = 0;
  for (const TRedefinition& redefined : {TRedefinition{"the same again", false}, TRedefinition{"descending", true}}) {
    SCOPED_TRACE(redefined.what);
    const std::string name = "Redefined" + std::to_string(++table);
    TTableDefinition definition = PeopleDefinition();
    definition.PrimaryIndex = IndexOn(definition.Fields, "", {1}, true);
    definition.SecondaryIndexes = {IndexOn(definition.Fields, "ByNum", {2}, true)};
    MakeTable(name, definition);
    TDataCursor& cursor = OpenCursor(name, true);
    for (int32_t n = 1; n <= 600; ++n) AppendNumbered(cursor, 2 * n);
    cursor.SetIndexName("ByNum");
    const auto shown = [&](TFilter* filter) {
      cursor.ActivateFilter(filter);
      std::vector<int32_t> seen = Numbers(cursor);
      seen.push_back(cursor.GetRecNo());
      cursor.DropFilter(filter);
      return seen;
    };
    TFilter* counted = Add(cursor, "Num = 500", true, true);
    cursor.DeleteIndex("ByNum", true);
    TIndexDescriptor byNum = IndexOn(definition.Fields, "ByNum", {2}, true);
    byNum.FieldDescending[0] = redefined.descendingField ? 1 : 0;
    cursor.AddIndex(byNum, 0);
    cursor.SetIndexName("ByNum");
    const std::vector<int32_t> seen = shown(counted);
    EXPECT_EQ(seen, shown(Add(cursor, "Num = 500", true, true)));
    EXPECT_EQ(seen.front(), 500);
  }
}

// A cursor whose record went away, its key above every key left, switches a key filter
// on and stands on the filter's record, which it reads: not on the index's last entry,
// which the filter does not show.
TEST_F(CursorFilterViewTest, AKeyFilterSwitchedOnPastTheLastKeyStandsOnItsRecord) {
  MakeTable("PastLast", PeopleDefinition());
  TDataCursor& reader = OpenCursor("PastLast");
  TDataCursor& writer = OpenCursor("PastLast");
  int32_t last = 0;
  for (int32_t n = 1; n <= 600; ++n) last = AppendNumbered(writer, 2 * n);
  reader.SetToEnd();
  ASSERT_EQ(reader.GetPriorRecord(nullptr), 0);
  ASSERT_EQ(NumberOf(reader), 1200);
  DeleteRecord(writer, last);
  TFilter* filter = Add(reader, "Num = 500", true, true);
  reader.ActivateFilter(filter);
  EXPECT_EQ(NumberOf(reader), 500);
  EXPECT_EQ(reader.GetRecNo(), 250);
  EXPECT_EQ(reader.GetNextRecord(nullptr), KORVEL_EOF);
  EXPECT_EQ(reader.GetPriorRecord(nullptr), 0);
  EXPECT_EQ(NumberOf(reader), 500);
  EXPECT_EQ(Numbers(reader), std::vector<int32_t>{500});
}

// A filter on one key keeps a few records and the view is built from them: with other
// filters active, switched on before or after it, within a range and over a deleted
// slot, it shows what one filter testing the records for all of it shows.
TEST_F(CursorFilterViewTest, AKeyFilterBesideOtherFiltersShowsWhatTheRecordsPass) {
  TDataCursor& writer = OpenCursor("People");
  std::vector<int32_t> slots;
  for (int32_t n = 1; n <= 40; ++n) slots.push_back(AppendNumbered(writer, n));
  DeleteRecord(writer, slots[7]);  // number 8
  struct TOther {
    const char* text;
    bool (*passes)(int32_t);
  };
  const TOther others[] = {{"Num > 10", [](int32_t n) { return n > 10; }},
                           {"Num < 10", [](int32_t n) { return n < 10; }},
                           {"NOT (Num = 15)", [](int32_t n) { return n != 15; }}};
  for (const TOther& other : others) {
    for (const int32_t key : {3, 8, 15, 35}) {
      for (const bool keyFirst : {true, false}) {
        for (const bool ranged : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "Num = " << key << " with " << other.text << (keyFirst ? ", key first" : "")
                                            << (ranged ? ", within 5 to 30" : ""));
          TDataCursor& cursor = OpenCursor("People");
          TDataCursor& byRecords = OpenCursor("People");
          bool (*passes)(int32_t) = other.passes;
          byRecords.AddFilter(
              [passes, key](void*, TDataCursor&, const uint8_t* record, int32_t) {
                return NumberInRecord(record) == key && passes(key);
              },
              {});
          byRecords.ActivateFilter(nullptr);
          if (ranged) {
            const std::vector<uint8_t> low = NumberRecord(5), high = NumberRecord(30);
            cursor.SetRange(false, low.data(), 1, high.data(), 1);
            byRecords.SetRange(false, low.data(), 1, high.data(), 1);
          }
          TFilter* keyFilter = Add(cursor, "Num = " + std::to_string(key), true, true);
          TFilter* otherFilter = Add(cursor, other.text);
          cursor.ActivateFilter(keyFirst ? keyFilter : otherFilter);
          cursor.ActivateFilter(keyFirst ? otherFilter : keyFilter);
          EXPECT_EQ(Numbers(cursor), Numbers(byRecords));
          EXPECT_EQ(cursor.GetRecordCount(), byRecords.GetRecordCount());
          cursor.DeactivateFilter(otherFilter);
          byRecords.DropFilter(nullptr);
          byRecords.AddFilter(
              [key](void*, TDataCursor&, const uint8_t* record, int32_t) { return NumberInRecord(record) == key; }, {});
          byRecords.ActivateFilter(nullptr);
          EXPECT_EQ(Numbers(cursor), Numbers(byRecords));
          EXPECT_EQ(cursor.GetRecordCount(), byRecords.GetRecordCount());
          cursor.Close();
          byRecords.Close();
        }
      }
    }
  }
}

// A filter on one key counts its record when it is set; switched on after the table
// changed (by the same cursor or another), it shows the key's record as the table
// stands then, not the one it counted.
TEST_F(CursorFilterViewTest, AKeyFilterSwitchedOnAfterItsRecordCameOrWentShowsTheTableThen) {
  struct TCase {
    bool sameCursor;
    bool heldWhenSet;
  };
  int table = 0;
  for (const TCase& c : {TCase{true, false}, TCase{true, true}, TCase{false, false}, TCase{false, true}}) {
    SCOPED_TRACE(::testing::Message() << "same cursor " << c.sameCursor << ", held when set " << c.heldWhenSet);
    const std::string name = "Keys" + std::to_string(++table);
    MakeTable(name, PeopleDefinition());
    TDataCursor& reader = OpenCursor(name);
    TDataCursor& writer = c.sameCursor ? reader : OpenCursor(name);
    for (int32_t n = 1; n <= 600; ++n) AppendNumbered(writer, 2 * n);
    const int32_t slot = c.heldWhenSet ? AppendNumbered(writer, 501) : 0;
    TFilter* filter = Add(reader, "Num = 501", true, true);
    ASSERT_EQ(filter->Expression()->EstimatedCount, c.heldWhenSet ? 1 : 0);
    if (c.heldWhenSet) {
      DeleteRecord(writer, slot);
    } else {
      AppendNumbered(writer, 501);
    }
    reader.ActivateFilter(filter);
    EXPECT_EQ(Numbers(reader), c.heldWhenSet ? std::vector<int32_t>{} : std::vector<int32_t>{501});
    reader.DropFilter(filter);
  }
}

// A filter on one key lists its few records, and so does the view built from it, which
// a walk on an index other than the key's asks about every entry: key after key,
// switched off and on again, and while the cursor appends records past the room its
// sets had (2,048 records), the view holds the key's record and no other.
TEST_F(CursorFilterViewTest, AKeyFilterViewHoldsItsKeysRecordAlone) {
  TDataCursor& cursor = OpenCursor("People");
  int32_t last = 10;
  for (int32_t n = 1; n <= last; ++n) AppendNumbered(cursor, n);
  cursor.SetIndexName("ByName");
  for (const int32_t key : {5, 2050, 3, 3000, 2099}) {
    SCOPED_TRACE(::testing::Message() << "Num = " << key);
    TFilter* filter = Add(cursor, "Num = " + std::to_string(key), true, true);
    cursor.ActivateFilter(filter);
    if (key == 2050) {
      while (last < 2100) AppendNumbered(cursor, ++last);
    }
    const std::vector<int32_t> expected = key <= last ? std::vector<int32_t>{key} : std::vector<int32_t>{};
    EXPECT_EQ(Numbers(cursor), expected);
    EXPECT_EQ(cursor.GetRecordCount(), static_cast<int32_t>(expected.size()));
    cursor.DeactivateFilter(filter);
    cursor.ActivateFilter(filter);
    EXPECT_EQ(Numbers(cursor), expected);
    cursor.DropFilter(filter);
  }
}

}  // namespace

namespace {

// Without full-text index keys TEXTSEARCH is answered record by record; a search of
// stop words only finds every record that has a text.
TEST_F(CursorFilterViewTest, TextSearchByRecords) {
  TDataCursor& cursor = OpenCursor("People");
  const std::vector<std::string> names = {"red fox", "Fox", "blue", "foxes", "the"};
  for (size_t i = 0; i < names.size(); ++i) {
    const int32_t number = static_cast<int32_t>(i + 1);
    AppendRecord(cursor, NameNumber(&names[i], kNameSize, &number));
  }
  const int32_t noName = 9;
  AppendRecord(cursor, NameNumber(nullptr, kNameSize, &noName));
  struct TSearchCase {
    const char* text;
    std::vector<int32_t> numbers;
  };
  for (const TSearchCase& c : std::initializer_list<TSearchCase>{
           {"TEXTSEARCH('fox' IN Name)", {1, 2}},
           {"TEXTSEARCH('fox*' IN Name)", {1, 2, 4}},
           {"TEXTSEARCH('red fox' IN Name)", {1}},
           {"TEXTSEARCH('the' IN Name)", {1, 2, 3, 4, 5}},
           {"NOT TEXTSEARCH('fox' IN Name)", {3, 4, 5, 9}},
           {"TEXTOCCURS('fox*' IN Name) = 1", {1, 2, 4}}}) {
    const std::string text = c.text;
    TFilter* filter = Add(cursor, text);
    EXPECT_EQ(filter->OptimizationLevel(), 0) << text;
    cursor.ActivateFilter(filter);
    EXPECT_EQ(Numbers(cursor), c.numbers) << text;
    cursor.DropFilter(filter);
  }
}

}  // namespace
