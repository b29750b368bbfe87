/*
 * Runs fixed sequences of cursor operations on a data directory and writes each outcome as text to
 * a log, so that runs over different directories can be compared line by line. Nothing is asserted
 * here: error codes, positions and rows all become log text. The steps on the Staff table need
 * MakeStaffTable to have run first, while TableSteps creates and deletes its own table. Later
 * steps work on the rows earlier ones left, so reordering them changes the log.
 */
#include "engine/storage/tests/RemoteCursorWorkload.h"

#include <cstring>
#include <functional>
#include <memory>

#include "engine/expr/ExpressionTree.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableRestructureParams.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "engine/storage/tests/RemoteCursorFixture.h"

namespace korvel::test {
namespace {

using testing::RaisedCode;

// Field numbers count from 1 in the order StaffDefinition lists the fields, unlike the
// definition's own Fields array, which RestructureSteps indexes from 0.
constexpr int kName = 1, kNum = 2, kNotes = 3;

// The unnamed primary index is on Num and refuses duplicates; ByName allows them. Their order
// matters, as RestructureSteps reaches ByName as Indexes[1].
TTableCreateParams StaffDefinition() {
  return Definition({Field("Name", edtString, 10), Field("Num", edtInteger), Field("Notes", edtBlob, 0, edsMemo)},
                    Index("", {kNum}, true), {Index("ByName", {kName}, false)});
}

std::unique_ptr<TDataCursor> OpenStaff(TDataDirectory& directory) {
  auto cursor = std::make_unique<TDataCursor>(directory);
  cursor->SetTableName("Staff");
  cursor->Open();
  return cursor;
}

// Gives "raised 0" when the work succeeds, so success and failure produce lines of the same form.
std::string Caught(const std::function<void()>& work) { return "raised " + std::to_string(RaisedCode(work)); }

// What a caller of the cursor sees of its place.
std::string Where(const TDataCursor& cursor) {
  return "recno " + std::to_string(cursor.GetRecNo()) + " count " + std::to_string(cursor.GetRecordCount()) +
         " slot " + std::to_string(cursor.GetPhysicalRecordNo()) + (cursor.AtBeginning() ? " begin" : "") +
         (cursor.AtEnd() ? " end" : "");
}

// Runs a step and notes its error code (0 without one) and the cursor's place.
void Step(WorkloadLog& log, const std::string& name, TDataCursor& cursor, const std::function<void()>& step) {
  const uint16_t code = RaisedCode(step);
  log.push_back(name + ": code " + std::to_string(code) + " " + (cursor.IsOpen() ? Where(cursor) : "closed"));
}

std::string Memo(TDataCursor& cursor, RecordBuffer& record) {
  bool isNull = false;
  // No destination is given: the call only tells whether the memo is null, which decides if there
  // is a blob to open.
  cursor.GetFieldData(kNotes, record.data(), isNull, nullptr);
  if (isNull) return "<null>";
  int32_t size = 0;
  if (int32_t code = cursor.OpenBlob(kNotes, record.data(), false, &size, true, false, 1); code != 0) {
    return "open " + std::to_string(code);
  }
  std::string value(static_cast<size_t>(size), '\0');
  int32_t read = 0;
  const int32_t code =
      cursor.GetBlob(kNotes, record.data(), false, read, size, reinterpret_cast<uint8_t*>(value.data()), 0);
  // Releases the opened blob before the read's code is looked at, so a failed read doesn't leave
  // it open.
  cursor.FreeBlob(kNotes, record.data(), 0, false);
  // Cut to the number of bytes really read, which may be less than the size announced at opening.
  // Errors are returned as text and so show up in the row.
  return code == 0 ? value.substr(0, static_cast<size_t>(read)) : "get " + std::to_string(code);
}

// A row reads like "p1/1/memo of 1".
std::string Row(TDataCursor& cursor, RecordBuffer& record) {
  return record.Text(kName) + "/" + std::to_string(record.Int(kNum)) + "/" + Memo(cursor, record);
}

// Every record of the view forwards (or backwards), and the code that ended the walk.
void ReadAll(TDataCursor& cursor, WorkloadLog& log, bool forward = true) {
  RecordBuffer record(cursor);
  // The start lies before the first record and the end behind the last, so the first step in
  // either direction already delivers a record.
  forward ? cursor.SetToBegin() : cursor.SetToEnd();
  int32_t code = 0;
  std::string rows;
  while ((code = forward ? cursor.GetNextRecord(record.data()) : cursor.GetPriorRecord(record.data())) == 0) {
    rows += Row(cursor, record) + " ";
  }
  // The walk stops at the first code other than 0, whatever its cause; logging that code tells a
  // normal end from an error halfway.
  log.push_back(rows + "end " + std::to_string(code) + " count " + std::to_string(cursor.GetRecordCount()));
}

// Steps onto the n-th record of the view (from 1) and reads it into the buffer.
void MoveTo(TDataCursor& cursor, RecordBuffer& record, int n) {
  cursor.SetToBegin();
  for (int i = 0; i < n; ++i) cursor.GetNextRecord(record.data());
}

void Append(TDataCursor& cursor, WorkloadLog& log, const std::string& name, int32_t number, const std::string& memo) {
  RecordBuffer record(cursor);
  record.SetText(kName, name);
  record.SetInt(kNum, number);
  if (!memo.empty()) record.PutMemo(kNotes, memo);
  // A refused record, such as one with a duplicate key, becomes part of the log instead of ending
  // the workload, and the blobs of the buffer are released either way.
  const std::string outcome = Caught([&] { cursor.AppendRecord(record.data(), false); });
  cursor.FreeRecordBlobs(record.data());
  log.push_back("append " + std::to_string(number) + " " + outcome + " count " + std::to_string(cursor.GetRecordCount()));
}

// Starts from Num 1 to 5. Record 3 is renamed and gets a new memo, the edit of record 4 is
// cancelled, record 2 is copied as Num 7 and record 1 is deleted. That leaves 2, 3, 4, 5 and 7, on
// which the bookmark and filter steps build.
void EditSteps(TDataCursor& cursor, WorkloadLog& log) {
  RecordBuffer record(cursor);
  MoveTo(cursor, record, 3);
  // Passing true reads the record for editing; the edit then ends with ModifyRecord here and with
  // CancelRecord further down.
  log.push_back("edit " + std::to_string(cursor.GetCurrentRecord(record.data(), true)));
  record.SetText(kName, "changed");
  record.PutMemo(kNotes, "a new memo");
  cursor.ModifyRecord(record.data(), true, true);
  cursor.FreeRecordBlobs(record.data());
  log.push_back("modified at " + std::to_string(cursor.GetRecNo()));
  MoveTo(cursor, record, 4);
  log.push_back("cancel edit " + std::to_string(cursor.GetCurrentRecord(record.data(), true)));
  cursor.CancelRecord();
  log.push_back("locked after cancel " + std::to_string(cursor.LockedRecord()));

  RecordBuffer clone(cursor);
  MoveTo(cursor, record, 2);
  log.push_back("clone " + std::to_string(cursor.CloneCurrentRecord(clone.data())));
  // The copy needs a number of its own, since the primary index would refuse a second Num 2.
  clone.SetInt(kNum, 7);
  cursor.AppendRecord(clone.data(), false);
  cursor.FreeRecordBlobs(clone.data());
  MoveTo(cursor, record, 1);
  cursor.DeleteRecord(record.data(), true);
  log.push_back("deleted, count " + std::to_string(cursor.GetRecordCount()));
}

void BookmarkAndBlockSteps(TDataCursor& cursor, WorkloadLog& log) {
  RecordBuffer record(cursor);
  MoveTo(cursor, record, 2);
  const std::vector<uint8_t> bookmark = cursor.GetBookmark();
  // Moves away first, so that coming back to record 2 can only be the bookmark's doing.
  cursor.SetToEnd();
  log.push_back("bookmark found " + std::to_string(cursor.SetToBookmark(bookmark, false, false)) + " at " +
                std::to_string(cursor.GetRecNo()));
  cursor.GetCurrentRecord(record.data(), false);
  log.push_back("bookmarked " + Row(cursor, record));

  cursor.SetToBegin();
  // Goes in as the room in the block and comes back as the number of records read. The buffer is
  // therefore sized before the call, and ten exceeds the five rows present.
  int32_t count = 10;
  std::vector<uint8_t> block(static_cast<size_t>(count) * cursor.RecordBufferSize());
  const int32_t blockCode = cursor.ReadRecordBlock(count, block.data());
  log.push_back("block " + std::to_string(blockCode) + " read " + std::to_string(count));
}

// Expression filters whose functions and predicates travel to older servers with their
// arguments chained through the operand links, then a record callback.
void FilterSteps(TDataCursor& cursor, WorkloadLog& log) {
  // On rows p2/2, changed/3, p4/4, p5/5 and p2/7 the conditions select different sets: NOT BETWEEN
  // keeps 5 and 7, IN keeps only 4 because p1 was deleted, LIKE drops "changed", and ABS keeps 3,
  // 4 and 5.
  for (const char* text : {"Num > 2", "Num BETWEEN 2 AND 4", "Num NOT BETWEEN 2 AND 4", "Name IN ('p1', 'p4', 'x')",
                           "UPPER(Name) LIKE 'P%'", "SUBSTRING(Name FROM 2 FOR 1) = '5'", "ABS(Num - 4) < 2"}) {
    TFilter* filter = nullptr;
    log.push_back(std::string("filter ") + text + " " +
                  Caught([&] { filter = cursor.AddFilter(std::string(text), TFilterOptions{}); }));
    // The pointer stays null when AddFilter raised; the code is already logged, and the remaining
    // conditions still get their turn.
    if (filter == nullptr) continue;
    cursor.ActivateFilter(filter);
    ReadAll(cursor, log);
    cursor.DropFilter(filter);
  }
  // A filter's condition replaced in place, as a join binds its condition for each
  // owner row: the rows follow the new condition.
  TFilter* replaced = cursor.AddFilter(std::string("Num > 4"), TFilterOptions{});
  TFilter* other = cursor.AddFilter(std::string("Num < 3"), TFilterOptions{});
  cursor.ActivateFilter(replaced);
  ReadAll(cursor, log);
  // The expression is cloned because the filter it comes from is dropped on the next line. The
  // walk before shows Num 5 and 7, the one after only Num 2.
  cursor.ReplaceFilterExpression(CloneExpression(other->Expression()), replaced);
  cursor.DropFilter(other);
  log.push_back("replaced");
  ReadAll(cursor, log);
  cursor.DropFilter(replaced);
  // The callback keeps 2 and 4. Once it is deactivated, the next walk shows all five rows again,
  // although the filter still exists.
  TFilter* even = cursor.AddFilter(TFilter::TCallback(EvenNumberFilter), TFilterOptions{});
  cursor.ActivateFilter(even);
  ReadAll(cursor, log);
  cursor.DeactivateFilter(even);
  ReadAll(cursor, log);
  cursor.DropFilter(even);
  log.push_back("drop unknown " + Caught([&] { cursor.DropFilter(even); }));
  cursor.DropFilter(nullptr);
}

// Num 9 is rolled back and must be gone from the first walk; Num 8 is committed and appears in the
// second. The transaction belongs to the directory, so the cursor is refreshed after each ending
// before it reads.
void TransactionSteps(TDataDirectory& directory, TDataCursor& cursor, WorkloadLog& log) {
  directory.StartTransaction(false);
  Append(cursor, log, "t9", 9, "");
  log.push_back("in transaction " + std::to_string(directory.InTransaction()));
  directory.Rollback(false);
  cursor.Refresh();
  ReadAll(cursor, log);
  directory.StartTransaction(false);
  Append(cursor, log, "t8", 8, "kept");
  // Tried while the first transaction is open; only its code is logged, and the commit that
  // follows still applies to the outer one.
  log.push_back("nested start " + Caught([&] { directory.StartTransaction(false); }));
  directory.Commit(true, false, false);
  cursor.Refresh();
  ReadAll(cursor, log);
}

// Only Name is filled in, so the record serves as a search value while ByName is the active index.
std::vector<uint8_t> NamedRecord(TDataCursor& cursor, const std::string& name) {
  RecordBuffer record(cursor);
  record.SetText(kName, name);
  return record.bytes;
}

// Expects ByName to be active and the rows s0 to s7 to exist. The record found for s3 carries
// number 103.
void FindSteps(TDataCursor& cursor, WorkloadLog& log) {
  std::vector<uint8_t> found(cursor.RecordBufferSize(), 0);
  Step(log, "find s3", cursor, [&] {
    const std::vector<uint8_t> wanted = NamedRecord(cursor, "s3");
    log.push_back(cursor.Find(false, wanted.data(), found.data(), 0, false, 1) ? "found" : "not found");
    int32_t number = 0;
    std::memcpy(&number, found.data() + 9 + 13, 4);
    log.push_back("number " + std::to_string(number));
  });
  Step(log, "find s33 nearest", cursor, [&] {
    // "s33" sorts between s3 and s4 and matches neither, so the logged place shows where a nearest
    // search stops.
    const std::vector<uint8_t> wanted = NamedRecord(cursor, "s33");
    log.push_back(cursor.Find(false, wanted.data(), nullptr, 0, true, 1) ? "found" : "not found");
  });
}

void RangeSteps(TDataCursor& cursor, WorkloadLog& log) {
  Step(log, "range s2 to s5", cursor, [&] {
    // Both bounds are records here, not keys, which is what the false passed to SetRange says. The
    // range covers s2 to s5, so record number 2 within it is s3.
    const std::vector<uint8_t> low = NamedRecord(cursor, "s2"), high = NamedRecord(cursor, "s5");
    cursor.SetRange(false, low.data(), 1, high.data(), 1);
  });
  log.push_back(cursor.RangeActive() ? "range on" : "range off");
  Step(log, "range recno 2", cursor, [&] { cursor.SetToRecNo(2); });
  ReadAll(cursor, log);
  Step(log, "clone", cursor, [&] {
    std::unique_ptr<TDataCursor> clone = cursor.Clone();
    log.push_back("clone " + Where(*clone) + " index " + clone->GetIndexName());
    // Moves only the clone. The line for the outer step is written afterwards and shows whether
    // the original kept its place.
    Step(log, "clone end", *clone, [&] { clone->SetToEnd(); });
  });
  Step(log, "reset range", cursor, [&] { cursor.ResetRange(); });
  Step(log, "refresh", cursor, [&] { cursor.Refresh(); });
}

}  // namespace

// Returning true keeps the record. Num sits at offset 22, the 13 being the ten characters of Name
// plus three bytes, and is copied out because that offset isn't aligned for an integer.
bool EvenNumberFilter(void*, TDataCursor&, const uint8_t* record, int32_t) {
  int32_t number = 0;
  std::memcpy(&number, record + 9 + 13, 4);  // after Name and the null flag of Num
  return number % 2 == 0;
}

void MakeStaffTable(TDataDirectory& directory) {
  TDataCursor creator(directory);
  creator.SetTableName("Staff");
  creator.SetExclusive(true);
  creator.CreateTable(StaffDefinition());
}

// The remote flag changes only how the cursor fetches, not which steps run or what they log, so
// local and remote logs stay comparable.
void RecordSteps(TDataDirectory& directory, WorkloadLog& log, bool remote) {
  std::unique_ptr<TDataCursor> cursor = OpenStaff(directory);
  // Three is fewer than the five rows, so one walk needs more than one fetch.
  if (remote) cursor->SetRemoteReadAhead(3);
  // Added out of key order, so the walk shows whether the index sorts them. Number 5 gets no memo.
  for (int32_t n : {4, 1, 3, 2, 5}) Append(*cursor, log, "p" + std::to_string(n), n, n == 5 ? "" : "memo of " + std::to_string(n));
  Append(*cursor, log, "", 2, "");  // a duplicate key
  ReadAll(*cursor, log);
  EditSteps(*cursor, log);
  ReadAll(*cursor, log);
  ReadAll(*cursor, log, false);
  BookmarkAndBlockSteps(*cursor, log);
  FilterSteps(*cursor, log);
  TransactionSteps(directory, *cursor, log);
}

// Adds s0 to s7 with numbers 100 to 107, then moves by position, by name and by number. The index
// changes between the steps decide how each search value is read, so their order must stay.
void SearchSteps(TDataDirectory& directory, WorkloadLog& log) {
  std::unique_ptr<TDataCursor> owned = OpenStaff(directory);
  TDataCursor& cursor = *owned;
  for (int32_t n = 0; n < 8; ++n) Append(cursor, log, "s" + std::to_string(n), 100 + n, "");
  Step(log, "end", cursor, [&] { cursor.SetToEnd(); });
  Step(log, "begin", cursor, [&] { cursor.SetToBegin(); });
  Step(log, "recno 5", cursor, [&] { log.push_back(cursor.SetToRecNo(5) ? "at 5" : "not at 5"); });
  Step(log, "recno 99", cursor, [&] { log.push_back(cursor.SetToRecNo(99) ? "at 99" : "not at 99"); });
  // Written in lower case although the index is ByName; the index number logged next shows which
  // index was selected.
  Step(log, "index ByName", cursor, [&] { cursor.SetIndexName("byname"); });
  log.push_back("index " + std::to_string(cursor.GetIndexNumber()));
  Step(log, "recno 3", cursor, [&] { cursor.SetToRecNo(3); });
  FindSteps(cursor, log);
  RangeSteps(cursor, log);
  Step(log, "unknown index", cursor, [&] { cursor.SetIndexName("Nope"); });
  Step(log, "primary", cursor, [&] { cursor.SetIndexName(""); });
  // Built after the return to the primary index, because BuildKey uses the active index: the key
  // now comes from Num, and 104 belongs to s4.
  Step(log, "find key 104", cursor, [&] {
    RecordBuffer wanted(cursor);
    wanted.SetInt(kNum, 104);
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    cursor.BuildKey(wanted.data(), key.data());
    log.push_back(cursor.Find(true, key.data(), nullptr, 0, false, 0) ? "found" : "not found");
  });
  Step(log, "close", cursor, [&] { cursor.Close(); });
}

// Shortens Name from 10 to 2 characters and makes ByName unique. On the rows RecordSteps leaves,
// "changed" no longer fits and p2 occurs twice, so the change can't keep everything as it was.
void RestructureSteps(TDataDirectory& directory, WorkloadLog& log) {
  TDataCursor cursor(directory);
  cursor.SetTableName("Staff");
  TTableRestructureParams params;
  params.Definition = StaffDefinition();
  params.Definition.Fields[0].Size = 2;
  params.Definition.Indexes[1].Unique = true;
  cursor.SetExclusive(true);
  int progress = 0;
  cursor.SetRestructureProgressHook(&progress, [](void* counter, int32_t) { ++*static_cast<int*>(counter); });
  int lost = 0;
  // The hook receives a single pointer, so this bundles the log and the counter for it; both must
  // live until RestructureTable returns.
  struct Heard {
    WorkloadLog& log;
    int& lost;
  } heard{log, lost};
  cursor.SetDataLostHook(&heard, [](void* owner, int32_t cause, std::string_view context, bool& continueOn,
                                    bool& stopAsking) {
    auto& told = *static_cast<Heard*>(owner);
    told.log.push_back("lost " + std::to_string(cause) + " " + std::string(context));
    continueOn = true;
    // False on the first loss and true from the second on, so the log gets both an answer that
    // keeps asking and one that ends it.
    stopAsking = ++told.lost >= 2;
  });
  log.push_back("restructure " + Caught([&] { cursor.RestructureTable(params); }));
  // Only whether the hook was called is logged; a different number of calls leaves the log the
  // same.
  log.push_back(progress > 0 ? "progress told" : "no progress");
  cursor.SetExclusive(false);
  cursor.Open();
  log.push_back("fields " + std::to_string(cursor.GetFieldCount()));
  ReadAll(cursor, log);
}

// Takes one table from creation to deletion, including steps that meet a table already there or
// already gone. Step records their codes, so the sequence runs on to the end.
void TableSteps(TDataDirectory& directory, WorkloadLog& log) {
  TDataCursor cursor(directory);
  cursor.SetTableName("Made");
  cursor.SetExclusive(true);
  Step(log, "create", cursor, [&] { cursor.CreateTable(SmallDefinition()); });
  Step(log, "create again", cursor, [&] { cursor.CreateTable(SmallDefinition()); });
  Step(log, "open", cursor, [&] { cursor.Open(); });
  Step(log, "add index", cursor, [&] { cursor.AddIndex(IndexOn(cursor.FieldDescs(), "ByNum", {2}, false), 0); });
  log.push_back("secondary " + std::to_string(cursor.GetSecondaryIndexCount()));
  Step(log, "to ByNum", cursor, [&] { cursor.SetIndexName("ByNum"); });
  // ByNum is the active index when it is deleted, and the line after logs which index the cursor
  // is left with.
  Step(log, "delete index", cursor, [&] { cursor.DeleteIndex("ByNum", true); });
  log.push_back("secondary " + std::to_string(cursor.GetSecondaryIndexCount()) + " index " + cursor.GetIndexName());
  Step(log, "empty", cursor, [&] { cursor.EmptyTable(); });
  Step(log, "close", cursor, [&] { cursor.Close(); });
  Step(log, "rename", cursor, [&] { cursor.RenameTable("Made2"); });
  // The cursor still names "Made", which the rename has just taken away; SetTableName then points
  // it at the new name.
  Step(log, "header of old name", cursor, [&] { cursor.GetDataHeader(); });
  cursor.SetTableName("Made2");
  Step(log, "header", cursor, [&] { log.push_back("fields " + std::to_string(cursor.GetDataHeader().FieldCount)); });
  Step(log, "delete", cursor, [&] { cursor.DeleteTable(); });
  Step(log, "delete again", cursor, [&] { cursor.DeleteTable(); });
}

// Reads through a cursor of its own, so the result shows what the table holds, not what another
// cursor has buffered. The list has one entry: the line ReadAll writes for the whole walk.
std::vector<std::string> StaffRows(TDataDirectory& directory) {
  std::unique_ptr<TDataCursor> cursor = OpenStaff(directory);
  WorkloadLog rows;
  ReadAll(*cursor, rows);
  return rows;
}

}  // namespace korvel::test
