// Appends that leave the deleted-slot keys for later: a private temporary table gets
// them whole whatever comes first (the end of the appending, a delete, a sort), and
// any other table keeps them up to date all along.

#include <cstring>
#include <numeric>

#include "engine/storage/TTableSortOptions.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int32_t kRows = 40;

class DeferredKeysTest : public RecordsTest {
 protected:
  static TTableCreateParams Params() {
    TTableCreateParams params = Definition({Field("N", edtInteger)});
    params.RecordOrderPrimary = true;
    return params;
  }

  void AppendRows(TDataCursor& cursor) {
    for (int32_t n = 1; n <= kRows; ++n) {
      RecordBuffer row(cursor);
      row.SetInt(1, n);
      cursor.AppendRecord(row.data(), false);
    }
  }

  // Deletes the records whose N is a multiple of 5 and gives the N of those left.
  static std::vector<int32_t> DeleteFifthsAndRead(TDataCursor& cursor) {
    RecordBuffer row(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(row.data()) == 0) {
      if (row.Int(1) % 5 == 0) cursor.DeleteRecord(nullptr, false);
    }
    cursor.Refresh();
    std::vector<int32_t> left;
    cursor.SetToBegin();
    while (cursor.GetNextRecord(row.data()) == 0) left.push_back(row.Int(1));
    return left;
  }

  // Records first..last of a table of N and a text T: N the number, T the marker and it.
  static void AppendMarkedRows(TDataCursor& cursor, const std::string& marker, int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; ++n) {
      RecordBuffer row(cursor);
      row.SetInt(1, n);
      row.SetText(2, marker + std::to_string(n));
      cursor.AppendRecord(row.data(), false);
    }
  }

  // An open statement result of N and a T of `textSize` characters, for marked records.
  TDataCursor& OpenMarkedResult(const std::string& name, uint8_t textSize = 20) {
    TTableCreateParams params = Definition({Field("N", edtInteger), Field("T", edtString, textSize)});
    params.RecordOrderPrimary = true;
    Create(name, params);
    TDataCursor& cursor = NewCursor(name, true);
    cursor.SetTemporary(true);
    cursor.SetStatementResult(true);
    cursor.Open();
    return cursor;
  }

  // Reads such records back, numbered from 1 in record order; the count read, a failure
  // at the first record that is not the one expected.
  static int32_t ReadMarkedRows(TDataCursor& cursor, const std::string& marker) {
    RecordBuffer row(cursor);
    cursor.SetToBegin();
    int32_t count = 0;
    while (cursor.GetNextRecord(row.data()) == 0) {
      ++count;
      if (row.Int(1) != count || row.Text(2) != marker + std::to_string(count)) {
        ADD_FAILURE() << "record " << count << " reads " << row.Int(1) << " '" << row.Text(2) << "'";
        break;
      }
    }
    return count;
  }

  static std::vector<int32_t> Expected(bool descending) {
    std::vector<int32_t> left;
    for (int32_t n = 1; n <= kRows; ++n) {
      if (n % 5 != 0) left.push_back(n);
    }
    if (descending) std::reverse(left.begin(), left.end());
    return left;
  }
};

// A statement's result table also keeps its appended records in memory meanwhile.
TEST_F(DeferredKeysTest, TemporaryTableHasWholeKeysWhateverComesFirst) {
  enum class First { EndOfAppends, Delete, Sort };
  for (bool statementResult : {false, true}) {
    for (First first : {First::EndOfAppends, First::Delete, First::Sort}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(first)) + (statementResult ? ", statement result" : ""));
      Create("Result", Params());
      TDataCursor& cursor = NewCursor("Result", true);
      cursor.SetTemporary(true);
      cursor.SetStatementResult(statementResult);
      cursor.Open();
      cursor.DeferDeletedKeys();
      AppendRows(cursor);
      EXPECT_EQ(DataFileOf(cursor).PendingRow(kRows) != nullptr, statementResult);
      if (first == First::EndOfAppends) cursor.EndDeferredDeletedKeys();
      if (first == First::Sort) {
        TFieldDescriptor key = cursor.GetFieldDesc(1);
        key.Descending = 1;
        cursor.SortTable({key}, TTableSortOptions{});
      }
      EXPECT_EQ(DeleteFifthsAndRead(cursor), Expected(first == First::Sort));
      EXPECT_EQ(cursor.GetRecordCount(), kRows - kRows / 5);
      cursor.EndDeferredDeletedKeys();
      cursor.Close();
    }
  }
}

// More kept records than their memory holds go to the file as they come, enciphered
// when the table is, and the rest before the first read: every record reads back.
TEST_F(DeferredKeysTest, KeptRecordsReachTheFileWholeAndEnciphered) {
  constexpr int32_t kManyRows = 6000;  // about 1.3 MB of records
  const std::string marker = "kept-record-text";
  session->AddPassword("Secret");
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    TTableCreateParams params = Definition({Field("N", edtInteger), Field("T", edtString, 200)});
    params.RecordOrderPrimary = true;
    params.Encrypted = encrypted;
    params.Password = encrypted ? "Secret" : "";
    const std::string name = encrypted ? "KeptSecret" : "KeptPlain";
    Create(name, params);
    TDataCursor& cursor = NewCursor(name, true);
    cursor.SetTemporary(true);
    cursor.SetStatementResult(true);
    cursor.Open();
    cursor.DeferDeletedKeys();
    AppendMarkedRows(cursor, marker, 1, kManyRows);
    EXPECT_EQ(DataFileOf(cursor).PendingRow(1), nullptr);
    EXPECT_NE(DataFileOf(cursor).PendingRow(kManyRows), nullptr);
    cursor.EndDeferredDeletedKeys();
    EXPECT_EQ(cursor.GetRecordCount(), kManyRows);
    EXPECT_EQ(ReadMarkedRows(cursor, marker), kManyRows);
    EXPECT_EQ(DataFileOf(cursor).PendingRow(kManyRows), nullptr);
    const std::string file = folder.ReadText(name + ".DAT");
    EXPECT_EQ(file.find(marker + std::to_string(kManyRows)) != std::string::npos, !encrypted);
    EXPECT_EQ(file.find(marker + "1") != std::string::npos, !encrypted);
    cursor.Close();
  }
}

// Kept records, as a result has, read back whole where they are kept: they stay kept
// and never reach the file, and records appended after them are kept and read back in
// turn. What must hold a record finds them too: a change through one cursor, read by
// a second one that stands on a bookmark of the first.
TEST_F(DeferredKeysTest, KeptRecordsReadBackWhereTheyAreKept) {
  const std::string marker = "few-kept-";
  TDataCursor& cursor = OpenMarkedResult("Few");
  const auto appendAndRead = [&](int32_t first, int32_t last) {
    cursor.DeferDeletedKeys();
    AppendMarkedRows(cursor, marker, first, last);
    EXPECT_NE(DataFileOf(cursor).PendingRow(last), nullptr);
    cursor.EndDeferredDeletedKeys();
    EXPECT_EQ(ReadMarkedRows(cursor, marker), last);
    EXPECT_NE(DataFileOf(cursor).PendingRow(first), nullptr);
  };
  appendAndRead(1, kRows);
  appendAndRead(kRows + 1, 2 * kRows);
  EXPECT_EQ(folder.ReadText("Few.DAT").find(marker), std::string::npos);

  RecordBuffer row(cursor);
  ASSERT_TRUE(cursor.SetToRecNo(5));
  const std::vector<uint8_t> bookmark = cursor.GetBookmark();
  ASSERT_EQ(cursor.GetCurrentRecord(row.data(), true), 0);
  row.SetText(2, "changed");
  cursor.ModifyRecord(row.data(), true, false);
  std::unique_ptr<TDataCursor> second = cursor.Clone();
  ASSERT_TRUE(second->SetToBookmark(bookmark, false, false));
  RecordBuffer seen(*second);
  ASSERT_EQ(second->GetCurrentRecord(seen.data(), false), 0);
  EXPECT_EQ(seen.Int(1), 5);
  EXPECT_EQ(seen.Text(2), "changed");
  ASSERT_EQ(second->GetNextRecord(seen.data()), 0);
  EXPECT_EQ(seen.Text(2), marker + "6");
  second->Close();
  cursor.Close();
}

// A large result under a large cache keeps its records past the first blocks in large
// ones: they read back whole, and after a sort cut them inside a large block, records
// appended after the cut do not overwrite those kept.
TEST_F(DeferredKeysTest, LargeResultKeptInLargeBlocksReadsBackWhole) {
  constexpr int32_t kLargeRows = 40000;  // about 1.4 MB of records
  constexpr int32_t kLimit = 30000;
  constexpr int32_t kMoreRows = 5000;
  const std::string marker = "large-";
  session->RecordBufferBytes = 64 << 20;
  session->RecordBufferCount = 1 << 20;
  TDataCursor& cursor = OpenMarkedResult("Large");
  cursor.DeferDeletedKeys();
  AppendMarkedRows(cursor, marker, 1, kLargeRows);
  EXPECT_NE(DataFileOf(cursor).PendingRow(1), nullptr);
  TFieldDescriptor key = cursor.GetFieldDesc(1);
  key.Descending = 1;
  TTableSortOptions options;
  options.RowLimit = kLimit;
  cursor.SortTable({key}, options);
  AppendMarkedRows(cursor, marker, kLargeRows + 1, kLargeRows + kMoreRows);
  cursor.EndDeferredDeletedKeys();
  std::vector<int32_t> expected;
  for (int32_t n = kLargeRows; n > kLargeRows - kLimit; --n) expected.push_back(n);
  for (int32_t n = kLargeRows + 1; n <= kLargeRows + kMoreRows; ++n) expected.push_back(n);
  std::vector<int32_t> read;
  RecordBuffer row(cursor);
  cursor.SetToBegin();
  while (cursor.GetNextRecord(row.data()) == 0) {
    read.push_back(row.Int(1));
    if (row.Text(2) != marker + std::to_string(row.Int(1))) {
      ADD_FAILURE() << "record " << read.size() << " reads " << row.Int(1) << " '" << row.Text(2) << "'";
      break;
    }
  }
  EXPECT_EQ(read, expected);
  cursor.Close();
}

// A statement's result leaves its keys owed past the end of the appending and after a
// sort: whatever looks at its deleted-slot index afterwards finds every slot there
// once, also after a sort that failed part-way and put the table back as it was.
TEST_F(DeferredKeysTest, StatementResultMakesOwedKeysWhenLookedAt) {
  enum class Look {
    Walk, AppendAfter, Clone, AfterAFailedSort, AfterASort, AfterAGroupingSort, DeleteAfterASort, SecondCursor,
    SecondCursorAfterASort
  };
  const auto deletedIndexEntries = [](TDataCursor& cursor) {
    cursor.SetIndexNumber(kDeletedIndex);
    cursor.SetToBegin();
    int32_t entries = 0;
    while (cursor.GetNextRecord(nullptr) == 0 && entries <= 2 * kRows) ++entries;
    cursor.SetIndexNumber(kRecordOrderIndex);
    return entries;
  };
  const auto sortDescending = [](TDataCursor& cursor, bool grouping) {
    TFieldDescriptor field = cursor.GetFieldDesc(1);
    field.Descending = 1;
    TTableSortOptions options;
    options.Grouping = grouping;
    cursor.SortTable({field}, options);
  };
  for (Look look : {Look::Walk, Look::AppendAfter, Look::Clone, Look::AfterAFailedSort, Look::AfterASort,
                    Look::AfterAGroupingSort, Look::DeleteAfterASort, Look::SecondCursor,
                    Look::SecondCursorAfterASort}) {
    SCOPED_TRACE(static_cast<int>(look));
    const std::string name = "Owed" + std::to_string(static_cast<int>(look));
    Create(name, Params());
    TDataCursor& cursor = NewCursor(name, true);
    cursor.SetTemporary(true);
    cursor.SetStatementResult(true);
    cursor.Open();
    cursor.DeferDeletedKeys();
    AppendRows(cursor);
    cursor.EndDeferredDeletedKeys();
    switch (look) {
      case Look::Walk:
        EXPECT_EQ(deletedIndexEntries(cursor), kRows);
        break;
      case Look::AppendAfter: {
        RecordBuffer row(cursor);
        row.SetInt(1, kRows + 1);
        cursor.AppendRecord(row.data(), false);
        EXPECT_EQ(deletedIndexEntries(cursor), kRows + 1);
        break;
      }
      case Look::Clone:
        EXPECT_EQ(deletedIndexEntries(*cursor.Clone()), kRows);
        break;
      case Look::AfterAFailedSort: {
        TTableSortOptions options;
        options.Grouping = true;
        options.Group = [](void*, int, uint8_t*, uint8_t*) { throw std::runtime_error("group"); };
        EXPECT_THROW(cursor.SortTable({cursor.GetFieldDesc(1)}, options), std::runtime_error);
        EXPECT_EQ(deletedIndexEntries(cursor), kRows);
        break;
      }
      case Look::AfterASort:
      case Look::AfterAGroupingSort:
        sortDescending(cursor, look == Look::AfterAGroupingSort);
        EXPECT_EQ(deletedIndexEntries(cursor), kRows);
        break;
      case Look::DeleteAfterASort:
        sortDescending(cursor, false);
        EXPECT_EQ(DeleteFifthsAndRead(cursor), Expected(true));
        EXPECT_EQ(deletedIndexEntries(cursor), kRows);
        break;
      case Look::SecondCursor:
      case Look::SecondCursorAfterASort: {
        // Another cursor opened by the table's name, sharing its exclusive use, deletes
        // through the same index.
        if (look == Look::SecondCursorAfterASort) sortDescending(cursor, false);
        TDataCursor& second = NewCursor(name, true);
        second.SetExclusiveShare(true);
        second.Open();
        EXPECT_EQ(DeleteFifthsAndRead(second), Expected(look == Look::SecondCursorAfterASort));
        EXPECT_EQ(deletedIndexEntries(second), kRows);
        // The result appends on while the other cursor is open: its keys go in as it goes.
        RecordBuffer row(cursor);
        row.SetInt(1, kRows + 1);
        cursor.AppendRecord(row.data(), false);
        second.Refresh();
        EXPECT_EQ(second.GetRecordCount(), kRows - kRows / 5 + 1);
        EXPECT_EQ(deletedIndexEntries(second), kRows + 1);
        EXPECT_EQ(deletedIndexEntries(cursor), kRows + 1);
        second.Close();
        break;
      }
    }
    cursor.Close();
  }
}

// Rows made where a result keeps them stand, once they end, as appends of the same rows
// leave the table: counted, in the view, read back whole, and followed by ordinary
// appends. That holds for rows past the memory kept (written as they come) and when
// the making of a row fails part-way: its memory goes to the next row.
TEST_F(DeferredKeysTest, RowsMadeInPlaceStandAsAppendedRows) {
  const std::string marker = "in-place-row-text-";
  enum class Failed { Never, EighthRow, RowThatWroteTheKeptOut };
  struct Case {
    const char* what;
    int32_t rows;
    Failed failed;
  } cases[] = {
      {"few", kRows, Failed::Never},
      {"past the memory kept", 6000, Failed::Never},
      {"a failed row", kRows, Failed::EighthRow},
      {"a failed row that wrote the kept rows out", 6000, Failed::RowThatWroteTheKeptOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDataCursor& cursor = OpenMarkedResult(std::string("InPlace") + std::to_string(&c - cases), 200);
    cursor.DeferDeletedKeys();
    ASSERT_TRUE(cursor.TakesRowsInPlace());
    RecordBuffer row(cursor);
    bool failedOnce = false;
    for (int32_t n = 1; n <= c.rows; ++n) {
      const bool keptBefore = DataFileOf(cursor).PendingRow(1) != nullptr;
      uint8_t* memory = cursor.RowInPlace();
      const bool writtenOut = keptBefore && DataFileOf(cursor).PendingRow(1) == nullptr;
      if (!failedOnce && ((c.failed == Failed::EighthRow && n == 8) ||
                          (c.failed == Failed::RowThatWroteTheKeptOut && writtenOut))) {
        std::memset(memory, 0xEE, cursor.RecordBufferSize());
        failedOnce = true;
      }
      row.SetInt(1, n);
      row.SetText(2, marker + std::to_string(n));
      std::memcpy(cursor.RowInPlace(), row.data(), cursor.RecordBufferSize());
      cursor.KeepRowInPlace();
    }
    cursor.EndRowsInPlace();
    EXPECT_EQ(failedOnce, c.failed != Failed::Never);
    EXPECT_EQ(cursor.GetRecordCount(), c.rows);
    AppendMarkedRows(cursor, marker, c.rows + 1, c.rows + 2);
    cursor.EndDeferredDeletedKeys();
    EXPECT_EQ(cursor.GetRecordCount(), c.rows + 2);
    EXPECT_EQ(ReadMarkedRows(cursor, marker), c.rows + 2);
    EXPECT_EQ(DeleteFifthsAndRead(cursor).size(), static_cast<size_t>(c.rows + 2 - (c.rows + 2) / 5));
    cursor.Close();
  }
}

// Rows are made in place only where an append would take the plain way: a statement's
// result deferring its keys, in a view that simply grows.
TEST_F(DeferredKeysTest, OnlyAResultInAPlainViewTakesRowsInPlace) {
  struct Case {
    const char* what;
    bool statementResult;
    bool deferring;
    bool filtered;
    bool takes;
  } cases[] = {
      {"statement result", true, true, false, true},
      {"other temporary table", false, true, false, false},
      {"keys not deferred", true, false, false, false},
      {"filtered view", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("Taker") + std::to_string(&c - cases);
    Create(name, Params());
    TDataCursor& cursor = NewCursor(name, true);
    cursor.SetTemporary(true);
    cursor.SetStatementResult(c.statementResult);
    cursor.Open();
    if (c.filtered) cursor.ActivateFilter(cursor.AddFilter(std::string("N > 30"), TFilterOptions{}));
    if (c.deferring) cursor.DeferDeletedKeys();
    EXPECT_EQ(cursor.TakesRowsInPlace(), c.takes);
    cursor.EndDeferredDeletedKeys();
    cursor.Close();
  }
}

// Records kept pending join a filtered view by the filter's verdict, and all of them
// show once the filter is off.
TEST_F(DeferredKeysTest, PendingAppendsJoinAFilteredView) {
  Create("Filtered", Params());
  TDataCursor& cursor = NewCursor("Filtered", true);
  cursor.SetTemporary(true);
  cursor.SetStatementResult(true);
  cursor.Open();
  TFilter* filter = cursor.AddFilter(std::string("N > 30"), TFilterOptions{});
  cursor.ActivateFilter(filter);
  cursor.DeferDeletedKeys();
  AppendRows(cursor);
  EXPECT_NE(DataFileOf(cursor).PendingRow(kRows), nullptr);
  const auto readAll = [&cursor] {
    std::vector<int32_t> numbers;
    RecordBuffer row(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(row.data()) == 0) numbers.push_back(row.Int(1));
    return numbers;
  };
  std::vector<int32_t> all(kRows);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(readAll(), std::vector<int32_t>(all.begin() + 30, all.end()));
  cursor.DeactivateFilter(filter);
  EXPECT_EQ(readAll(), all);
  cursor.EndDeferredDeletedKeys();
  cursor.Close();
}

TEST_F(DeferredKeysTest, OtherTablesKeepTheirKeysUpToDate) {
  Create("Kept", Params());
  {
    TDataCursor& cursor = OpenCursor("Kept", true);
    cursor.DeferDeletedKeys();
    AppendRows(cursor);
    cursor.Close();
  }
  EXPECT_EQ(Consistency("Kept"), "");
}

}  // namespace
