// Movement in index order and record order over tables with deleted slots; counts,
// record numbers and switching indexes.

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

#include "engine/storage/tests/CursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class CursorNavigationTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    definition = PeopleDefinition();
    definition.SecondaryIndexes = {IndexOn(definition.Fields, "ByName", {1}, false),
                                   IndexOn(definition.Fields, "ByNumDown", {2}, true, true)};
    MakeTable("People", definition);
  }

  // Appends records with these numbers (named "n<number>") and deletes the records
  // appended at the given 1-based places; returns the slots.
  std::vector<int32_t> Fill(TDataCursor& cursor, const std::vector<int32_t>& numbers,
                            const std::vector<int>& deletedPlaces = {}) {
    std::vector<int32_t> slots;
    for (int32_t number : numbers) slots.push_back(AppendNumbered(cursor, number));
    for (int place : deletedPlaces) DeleteRecord(cursor, slots[static_cast<size_t>(place - 1)]);
    return slots;
  }



  // The numbers met walking the whole view forward (backward) record by record.
  static std::vector<int32_t> Walk(TDataCursor& cursor, bool forward) {
    std::vector<int32_t> seen;
    if (forward) {
      cursor.SetToBegin();
    } else {
      cursor.SetToEnd();
    }
    while ((forward ? cursor.GetNextRecord(nullptr) : cursor.GetPriorRecord(nullptr)) == 0) {
      seen.push_back(NumberOf(cursor));
      if (seen.size() > 1000) break;
    }
    return seen;
  }

  TTableDefinition definition;
};

TEST_F(CursorNavigationTest, EmptyTableInBothOrders) {
  for (uint8_t index : {uint8_t{0}, kRecordOrderIndex}) {
    TDataCursor& cursor = OpenCursor("People");
    cursor.SetIndexNumber(index);
    for (bool toEnd : {false, true}) {
      if (toEnd) {
        cursor.SetToEnd();
      } else {
        cursor.SetToBegin();
      }
      EXPECT_TRUE(cursor.AtBeginning());
      EXPECT_TRUE(cursor.AtEnd());
      EXPECT_EQ(cursor.GetRecNo(), 0);
      EXPECT_EQ(cursor.GetRecordCount(), 0);
      EXPECT_EQ(cursor.GetPhysicalRecordNo(), 0);
      EXPECT_TRUE(std::all_of(cursor.CurrentRecordData(), cursor.CurrentRecordData() + cursor.RecordBufferSize(),
                              [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(cursor.GetNextRecord(nullptr), KORVEL_EOF);
    EXPECT_EQ(cursor.GetPriorRecord(nullptr), KORVEL_BOF);
    cursor.SetToRecNo(3);
    EXPECT_EQ(cursor.GetRecNo(), 0);
    cursor.Skip(1);
    EXPECT_TRUE(cursor.AtEnd());
  }
}

TEST_F(CursorNavigationTest, WalksSkipDeletedSlotsInEveryOrder) {
  TDataCursor& cursor = OpenCursor("People");
  // Slots 1..8 hold these numbers; the records in slots 2, 5 and 8 are deleted.
  const std::vector<int32_t> numbers = {40, 10, 70, 20, 60, 30, 50, 80};
  Fill(cursor, numbers, {2, 5, 8});
  const std::vector<int32_t> bySlot = {40, 70, 20, 30, 50};
  std::vector<int32_t> ascending = bySlot;
  std::sort(ascending.begin(), ascending.end());
  std::vector<int32_t> descending(ascending.rbegin(), ascending.rend());
  struct Case {
    const char* index;
    std::vector<int32_t> order;
  } cases[] = {{"", ascending}, {"bynumdown", descending}};
  for (const Case& c : cases) {
    cursor.SetIndexName(c.index);
    EXPECT_EQ(cursor.GetRecordCount(), 5) << c.index;
    EXPECT_EQ(Walk(cursor, true), c.order) << c.index;
    EXPECT_EQ(Walk(cursor, false), std::vector<int32_t>(c.order.rbegin(), c.order.rend())) << c.index;
  }
  cursor.SetIndexNumber(kRecordOrderIndex);
  EXPECT_EQ(cursor.GetRecordCount(), 5);
  EXPECT_EQ(Walk(cursor, true), bySlot);
  EXPECT_EQ(Walk(cursor, false), std::vector<int32_t>(bySlot.rbegin(), bySlot.rend()));
}

// Reading the view in runs gives the records and slots that reading it one record
// at a time gives, in every order, for runs shorter and longer than the view; the
// cursor ends past the view's end.
TEST_F(CursorNavigationTest, RunsOfRecordsFollowTheView) {
  TDataCursor& cursor = OpenCursor("People");
  const std::vector<int32_t> numbers = {40, 10, 70, 20, 60, 30, 50, 80, 90};
  Fill(cursor, numbers, {2, 5, 9});
  const size_t size = cursor.RecordBufferSize();
  // The primary index, a descending one, record order.
  for (const char* index : {"", "bynumdown", "record order"}) {
    if (std::strcmp(index, "record order") == 0) {
      cursor.SetIndexNumber(kRecordOrderIndex);
    } else {
      cursor.SetIndexName(index);
    }
    std::vector<int32_t> expectedNumbers, expectedSlots;
    cursor.SetToBegin();
    while (cursor.GetNextRecord(nullptr) == 0) {
      expectedNumbers.push_back(NumberOf(cursor));
      expectedSlots.push_back(cursor.GetPhysicalRecordNo());
    }
    for (const int32_t run : {1, 4, 6, 20}) {
      std::vector<uint8_t> buffers(size * static_cast<size_t>(run));
      std::vector<int32_t> slots(static_cast<size_t>(run)), seenNumbers, seenSlots;
      cursor.SetToBegin();
      int32_t read = 0;
      do {
        read = cursor.GetNextRecords(buffers.data(), slots.data(), run);
        ASSERT_GE(read, 0);
        for (int32_t i = 0; i < read; ++i) {
          int32_t number = 0;
          std::memcpy(&number, buffers.data() + size * static_cast<size_t>(i) + 9 + kNameSize + 3, 4);
          seenNumbers.push_back(number);
          seenSlots.push_back(slots[static_cast<size_t>(i)]);
        }
        if (read == run) {
          EXPECT_EQ(cursor.GetPhysicalRecordNo(), slots.back()) << index << " run " << run;
        }
      } while (read == run && seenNumbers.size() <= numbers.size());
      EXPECT_EQ(seenNumbers, expectedNumbers) << index << " run " << run;
      EXPECT_EQ(seenSlots, expectedSlots) << index << " run " << run;
      EXPECT_TRUE(cursor.AtEnd()) << index << " run " << run;
      EXPECT_EQ(cursor.GetNextRecords(buffers.data(), slots.data(), run), 0) << index << " run " << run;
    }
  }
}

TEST_F(CursorNavigationTest, RecordNumbersAndTheEnds) {
  TDataCursor& cursor = OpenCursor("People");
  Fill(cursor, {5, 1, 9, 3, 7, 2}, {1, 6});  // live: 1, 9, 3, 7 in slots 2, 3, 4, 5
  struct Case {
    uint8_t index;
    std::vector<int32_t> order;
  } cases[] = {{0, {1, 3, 7, 9}}, {kRecordOrderIndex, {1, 9, 3, 7}}};
  for (const Case& c : cases) {
    cursor.SetIndexNumber(c.index);
    const int n = static_cast<int>(c.order.size());
    for (int k = 1; k <= n; ++k) {
      cursor.SetToRecNo(k);
      EXPECT_EQ(NumberOf(cursor), c.order[k - 1]) << int(c.index) << " " << k;
      EXPECT_EQ(cursor.GetRecNo(), k);
      EXPECT_FALSE(cursor.AtBeginning() || cursor.AtEnd());
    }
    cursor.SetToRecNo(0);
    EXPECT_EQ(NumberOf(cursor), c.order.front());
    EXPECT_EQ(cursor.AtBeginning(), c.index != kRecordOrderIndex);
    cursor.SetToRecNo(n + 5);
    EXPECT_EQ(NumberOf(cursor), c.order.back());
    EXPECT_TRUE(cursor.AtEnd());
    // Skipping at the ends keeps the record and sets the flag.
    cursor.SetToRecNo(n);
    cursor.Skip(1);
    EXPECT_TRUE(cursor.AtEnd());
    cursor.ReadCurrent(1);
    EXPECT_EQ(NumberOf(cursor), c.order.back());
    cursor.SetToRecNo(1);
    cursor.Skip(-1);
    EXPECT_TRUE(cursor.AtBeginning());
    cursor.ReadCurrent(1);
    EXPECT_EQ(NumberOf(cursor), c.order.front());
    // Long skips stop at the ends.
    cursor.SetToRecNo(2);
    cursor.Skip(n + 10);
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_EQ(cursor.GetRecNo(), n);
    cursor.Skip(-(n + 10));
    EXPECT_TRUE(cursor.AtBeginning());
    EXPECT_EQ(cursor.GetRecNo(), 1);
  }
}

TEST_F(CursorNavigationTest, SwitchingIndexesKeepsTheRecord) {
  TDataCursor& cursor = OpenCursor("People");
  Fill(cursor, {15, 4, 23, 8, 42, 16}, {3});
  for (int32_t target : {4, 8, 15, 16, 42}) {
    cursor.SetIndexNumber(0);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(nullptr) == 0 && NumberOf(cursor) != target) {
    }
    for (const char* name : {"BYNAME", "ByNumDown", ""}) {
      cursor.SetIndexName(name);
      EXPECT_EQ(NumberOf(cursor), target) << name;
      EXPECT_FALSE(cursor.AtBeginning() || cursor.AtEnd()) << name;
    }
    cursor.SetIndexNumber(kRecordOrderIndex);
    EXPECT_EQ(NumberOf(cursor), target);
    cursor.SetIndexName("byname");
    EXPECT_EQ(NumberOf(cursor), target);
  }
  EXPECT_EQ(RaisedCode([&] { cursor.SetIndexName("NoSuchIndex"); }), KORVEL_INVALIDINDEXNAME);
  EXPECT_EQ(cursor.GetIndexName(), "ByName");
}

}  // namespace

// In record order a skip counts on from the record it stands on while the view stays
// as it was; a view changed by another cursor's delete and append (seen at a refresh),
// or by a filter, numbers the records afresh.
TEST_F(CursorNavigationTest, RecordOrderNumbersFollowTheViewBetweenSkips) {
  TDataCursor& cursor = OpenCursor("People");
  const std::vector<int32_t> slots = Fill(cursor, {1, 2, 3, 4, 5, 6, 7, 8});
  cursor.SetIndexNumber(kRecordOrderIndex);
  cursor.SetToBegin();
  for (int k = 1; k <= 4; ++k) {
    ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
    EXPECT_EQ(cursor.GetRecNo(), k);
  }
  cursor.Skip(3);
  cursor.ReadCurrent(1);
  EXPECT_EQ(NumberOf(cursor), 7);
  EXPECT_EQ(cursor.GetRecNo(), 7);
  cursor.Skip(-2);
  cursor.ReadCurrent(1);
  EXPECT_EQ(NumberOf(cursor), 5);
  EXPECT_EQ(cursor.GetRecNo(), 5);

  // The append takes the slot of the deleted 2: the record order is 1 9 4 5 6 7 8.
  TDataCursor& other = OpenCursor("People");
  DeleteRecord(other, slots[1]);
  AppendNumbered(other, 9);
  DeleteRecord(other, slots[2]);
  cursor.Refresh();
  ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
  EXPECT_EQ(NumberOf(cursor), 6);
  EXPECT_EQ(cursor.GetRecNo(), 5);
  ASSERT_EQ(cursor.GetPriorRecord(nullptr), 0);
  EXPECT_EQ(cursor.GetRecNo(), 4);

  // Visible now: 9 4 5 7 8.
  cursor.ActivateFilter(cursor.AddFilter("Num > 3 AND Num <> 6", TFilterOptions{}));
  cursor.ReadCurrent(1);
  EXPECT_EQ(NumberOf(cursor), 5);
  EXPECT_EQ(cursor.GetRecNo(), 3);
  struct Step {
    int32_t by, number, recNo;
  } steps[] = {{1, 7, 4}, {-3, 9, 1}, {2, 5, 3}, {2, 8, 5}};
  for (const Step& step : steps) {
    cursor.Skip(step.by);
    cursor.ReadCurrent(1);
    EXPECT_EQ(NumberOf(cursor), step.number) << step.by;
    EXPECT_EQ(cursor.GetRecNo(), step.recNo) << step.by;
  }
}

// Reading forward in record order goes from record to record: each read gives the
// next visible record numbered by its place in the view, past deleted slots, past a
// filter's gaps, and past the next record when another cursor deletes it between two
// reads; the walk ends at the view's end.
TEST_F(CursorNavigationTest, ForwardReadsInRecordOrderNumberEachRecordTheyGive) {
  TDataCursor& cursor = OpenCursor("People");
  const std::vector<int32_t> slots = Fill(cursor, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3});
  cursor.SetIndexNumber(kRecordOrderIndex);
  struct Case {
    const char* filter;
    int32_t deletedAfter;  // the number read when another cursor deletes the next one
    std::vector<int32_t> numbers;
  } cases[] = {
      {"", 0, {1, 2, 4, 5, 6, 7, 8, 9}},
      {"Num <> 5 AND Num <> 6", 0, {1, 2, 4, 7, 8, 9}},
      {"", 4, {1, 2, 4, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " / " + std::to_string(c.deletedAfter));
    TFilter* filter = nullptr;
    if (*c.filter != '\0') cursor.ActivateFilter(filter = cursor.AddFilter(c.filter, TFilterOptions{}));
    std::vector<int32_t> numbers;
    cursor.SetToBegin();
    while (cursor.GetNextRecord(nullptr) == 0) {
      numbers.push_back(NumberOf(cursor));
      EXPECT_EQ(cursor.GetRecNo(), static_cast<int32_t>(numbers.size()));
      if (numbers.back() == c.deletedAfter) {
        std::unique_ptr<TDataCursor> other = SlotCursor(cursor);
        DeleteSlot(*other, slots[static_cast<size_t>(c.deletedAfter)]);
        other->Close();
      }
    }
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_TRUE(cursor.AtEnd());
    if (filter != nullptr) cursor.DropFilter(filter);
  }
}

// Reading forward in record order through a cursor that has its table to itself takes
// each next record straight from memory; where it cannot (a deleted slot, a filter's
// gap, a record deleted meanwhile, a switch to an index, records not yet read since
// the table was opened) the read goes on as every read does: the same records, with
// their record numbers, and the buffer given always holds the record read.
TEST_F(CursorNavigationTest, ExclusiveForwardReadsGiveWhatEveryReadGives) {
  enum class Then { Nothing, DeleteNext, SwitchToByNumDown };
  struct Case {
    const char* filter;
    bool reopen;  // read from a table opened afresh, nothing of it in memory
    Then afterFour;
    std::vector<int32_t> numbers;
  } cases[] = {
      {"", false, Then::Nothing, {1, 2, 4, 5, 6, 7, 8, 9}},
      {"", true, Then::Nothing, {1, 2, 4, 5, 6, 7, 8, 9}},
      {"Num <> 5 AND Num <> 6", false, Then::Nothing, {1, 2, 4, 7, 8, 9}},
      {"", false, Then::DeleteNext, {1, 2, 4, 6, 7, 8, 9}},
      {"", false, Then::SwitchToByNumDown, {1, 2, 4, 2, 1}},
  };
  int made = 0;
  for (const Case& c : cases) {
    const std::string table = "Walk" + std::to_string(++made);
    SCOPED_TRACE(table);
    MakeTable(table, definition);
    TDataCursor* cursor = &OpenCursor(table, true);
    const std::vector<int32_t> slots = Fill(*cursor, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3});
    if (c.reopen) {
      cursor->Close();
      cursor = &OpenCursor(table, true);
    }
    cursor->SetIndexNumber(kRecordOrderIndex);
    if (*c.filter != '\0') cursor->ActivateFilter(cursor->AddFilter(c.filter, TFilterOptions{}));
    std::vector<uint8_t> buffer(cursor->RecordBufferSize());
    std::vector<int32_t> numbers;
    bool switched = false;
    cursor->SetToBegin();
    while (numbers.size() < 20 && cursor->GetNextRecord(buffer.data()) == 0) {
      numbers.push_back(NumberOf(*cursor));
      EXPECT_EQ(std::memcmp(buffer.data(), cursor->CurrentRecordData(), buffer.size()), 0);
      if (!switched) {
        EXPECT_EQ(cursor->GetRecNo(), static_cast<int32_t>(numbers.size()));
      }
      if (numbers.back() != 4 || numbers.size() > 3) continue;
      if (c.afterFour == Then::DeleteNext) DeleteRecord(*cursor, slots[4]);
      if (c.afterFour == Then::SwitchToByNumDown) {
        cursor->SetIndexName("ByNumDown");
        switched = true;
      }
    }
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_TRUE(cursor->AtEnd());
    cursor->Close();
  }
}

// A walk in key order steps inside its own copy of the leaf it stands on. The cursor's
// own appends (it stays where it was) change that leaf between two steps with no change
// counter to see: each step gives the key the table holds next then, and a key added
// behind the cursor neither comes back nor makes the current one come twice; forward
// and backward, exclusive or shared.
TEST_F(CursorNavigationTest, AStepInsideALeafGivesTheKeyAddedNextToItMeanwhile) {
  for (const bool exclusive : {true, false}) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(std::string(exclusive ? "exclusive" : "shared") + (forward ? " forward" : " backward"));
      const std::string table = std::string("Added") + (exclusive ? "X" : "S") + (forward ? "F" : "B");
      MakeTable(table, definition);
      TDataCursor& cursor = OpenCursor(table, exclusive);
      Fill(cursor, {10, 20, 30, 40, 50, 60});
      if (forward) {
        cursor.SetToBegin();
      } else {
        cursor.SetToEnd();
      }
      const auto step = [&] { return forward ? cursor.GetNextRecord(nullptr) : cursor.GetPriorRecord(nullptr); };
      std::vector<int32_t> seen;
      while (seen.size() < 20 && step() == 0) {
        seen.push_back(NumberOf(cursor));
        // Beside every key of the first fill: one between it and the next, one behind it.
        if (seen.back() % 10 != 0) continue;
        AppendNumbered(cursor, seen.back() + (forward ? 5 : -5));
        AppendNumbered(cursor, seen.back() + (forward ? -1 : 1));
      }
      const std::vector<int32_t> expected = forward ? std::vector<int32_t>{10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65}
                                                    : std::vector<int32_t>{60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5};
      EXPECT_EQ(seen, expected);
      cursor.Close();
    }
  }
}

// SetToBegin (SetToEnd) leaves the cursor on the first (last) entry of its copy of the
// edge leaf, and the step after it reads that entry's record without copying the leaf
// again while the copy holds what the index holds. Whatever changed the edge between
// the move and the step, by the cursor itself or by another cursor on the table, the
// steps give the records a cursor that moves there afresh gives.
TEST_F(CursorNavigationTest, StepsOffAnEdgeGiveTheEdgeAsTheIndexHoldsItThen) {
  TDataCursor& cursor = OpenCursor("People");
  TDataCursor& other = OpenCursor("People");
  // Enough keys for several leaves, so that the first and last leaves differ.
  std::vector<int32_t> numbers(2000);
  std::iota(numbers.begin(), numbers.end(), 1000);
  Fill(cursor, numbers);
  int32_t below = 999, above = 3000;
  const auto step = [](TDataCursor& c, bool forward) {
    return forward ? c.GetNextRecord(nullptr) : c.GetPriorRecord(nullptr);
  };
  const auto moveToEdge = [](TDataCursor& c, bool forward) {
    if (forward) {
      c.SetToBegin();
    } else {
      c.SetToEnd();
    }
  };
  // The first two records a cursor opened now reads from the edge.
  const auto freshSteps = [&](bool forward) {
    TDataCursor& fresh = OpenCursor("People");
    moveToEdge(fresh, forward);
    std::vector<int32_t> seen;
    while (seen.size() < 2 && step(fresh, forward) == 0) seen.push_back(NumberOf(fresh));
    fresh.Close();
    return seen;
  };
  const auto deleteEdge = [&](bool forward) {
    moveToEdge(other, forward);
    ASSERT_EQ(step(other, forward), 0);
    other.DeleteRecord(nullptr, false);
  };
  struct Case {
    const char* name;
    std::function<void(bool forward)> change;
  };
  const Case cases[] = {
      {"nothing", [](bool) {}},
      {"own append beyond the edge", [&](bool forward) { AppendNumbered(cursor, forward ? below-- : above++); }},
      {"another cursor's append beyond the edge", [&](bool forward) { AppendNumbered(other, forward ? below-- : above++); }},
      {"another cursor's delete of the edge record", deleteEdge},
  };
  for (const bool forward : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (forward ? ", forward" : ", backward"));
      moveToEdge(cursor, forward);
      c.change(forward);
      const std::vector<int32_t> expected = freshSteps(forward);
      std::vector<int32_t> seen;
      while (seen.size() < 2 && step(cursor, forward) == 0) seen.push_back(NumberOf(cursor));
      EXPECT_EQ(seen, expected);
    }
  }
}
