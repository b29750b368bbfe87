// Record edits failing at each I/O step in turn, through the failing-file seam: the
// error reaches the caller as an engine error, the table opens again, every index
// agrees with the records, and no record is half old, half new. Inside a directory
// transaction nothing reaches the files before the commit, so a rollback leaves them
// as they were.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/storage/TTransactionSpill.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// A record as the test sees it: name and memo by id.
struct Row {
  std::string name;
  std::string memo;
  bool operator==(const Row&) const = default;
};
using Rows = std::map<int32_t, Row>;

std::string MemoText(int32_t seed, size_t size) {
  std::string text;
  while (text.size() < size) text += "memo " + std::to_string(seed) + " part " + std::to_string(text.size()) + "; ";
  text.resize(size);
  return text;
}

const Row kLater{"later", MemoText(100, 700)};

// The table files of "People".
const char* const kTableFiles[] = {"People.DAT", "People.IDX", "People.BLB"};

class FaultSweepTest : public RecordsTest {
 protected:
  struct Operation {
    const char* name;
    std::function<void(FaultSweepTest&, TDataCursor&)> run;
    Rows after;  // the records once it is done
  };

  void SetUp() override {
    RecordsTest::SetUp();
    Create("People",
           Definition({Field("Id", edtInteger), Field("Name", edtString, 10), Field("Memo", edtBlob, 0, edsMemo)},
                      Index("", {1}, true), {Index("ByName", {2}, false)}));
    {
      TDataCursor& cursor = Open("People");
      for (int32_t id = 1; id <= 4; ++id) {
        before_[id] = {"n" + std::to_string(id), MemoText(id, 300 + 250 * static_cast<size_t>(id))};
        Append(cursor, id, before_[id]);
      }
      CloseAll();
    }
    for (const char* name : kTableFiles) saved_.push_back(FileBytes(name));
  }
  void TearDown() override {
    DisarmFileFaults();
    SetTransactionCacheBytes(0);
    RecordsTest::TearDown();
  }

  std::string FileBytes(const char* name) const {
    std::ifstream in(folder.Linux(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The table's files as they were after SetUp, and no journal; no cursor may be open.
  void RestoreFiles() {
    for (size_t i = 0; i < std::size(kTableFiles); ++i) {
      std::ofstream(folder.Linux(kTableFiles[i]), std::ios::binary | std::ios::trunc) << saved_[i];
    }
    std::remove(folder.Linux("People.JNL").c_str());
    std::remove(folder.Linux("People.TXS").c_str());
  }
  bool FilesAsSaved() const {
    for (size_t i = 0; i < std::size(kTableFiles); ++i) {
      if (FileBytes(kTableFiles[i]) != saved_[i]) return false;
    }
    return true;
  }
  // Closes every cursor; a close that raises counts as the failure reaching the
  // caller (its text is returned), the cursor is dropped all the same.
  std::string CloseAll() {
    std::string failure;
    for (auto& cursor : cursors) {
      try {
        cursor->Close();
      } catch (const EKORVELEngineError& e) {
        failure = e.what();
      }
    }
    cursors.clear();
    return failure;
  }

  static std::string Memo(TDataCursor& cursor, RecordBuffer& record) {
    int32_t size = 0;
    if (cursor.OpenBlob(3, record.data(), false, &size, true, false, 1) != 0) return "<no memo>";
    std::string memo(static_cast<size_t>(size), '\0');
    int32_t read = 0;
    if (cursor.GetBlob(3, record.data(), false, read, size, reinterpret_cast<uint8_t*>(memo.data()), 0) != 0) {
      memo = "<unreadable memo>";
    }
    cursor.FreeBlob(3, record.data(), 0, false);
    return memo;
  }
  static void Append(TDataCursor& cursor, int32_t id, const Row& row) {
    RecordBuffer record(cursor);
    record.SetInt(1, id);
    record.SetText(2, row.name);
    record.PutMemo(3, row.memo);
    cursor.AppendRecord(record.data(), false);
    cursor.FreeRecordBlobs(record.data());
  }
  // Reads the record of `id` into the buffer, locked for editing when asked.
  static void Find(TDataCursor& cursor, RecordBuffer& record, int32_t id, bool lock) {
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      if (record.Int(1) == id) {
        if (lock && cursor.GetCurrentRecord(record.data(), true) != 0) RaiseTableError(KORVEL_READERR, "People");
        return;
      }
    }
    // A walk that ends early without raising: the test treats it as the error.
    RaiseTableError(KORVEL_READERR, "People");
  }

  // The records of the table in the primary index's order, read by a new cursor.
  Rows Read() {
    Rows rows;
    TDataCursor& cursor = Open("People");
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      rows[record.Int(1)] = {record.Text(2), Memo(cursor, record)};
    }
    return rows;
  }

  std::vector<Operation> Operations() const {
    const Row appended{"seven", MemoText(7, 1500)};
    Rows afterAppend = before_;
    afterAppend[7] = appended;
    Rows afterModify = before_;
    afterModify[2] = {"two", MemoText(22, 900)};
    Rows afterDelete = before_;
    afterDelete.erase(3);
    return {
        {"append", [appended](FaultSweepTest&, TDataCursor& cursor) { Append(cursor, 7, appended); }, afterAppend},
        {"modify",
         [row = afterModify[2]](FaultSweepTest&, TDataCursor& cursor) {
           RecordBuffer record(cursor);
           Find(cursor, record, 2, true);
           record.SetText(2, row.name);
           record.PutMemo(3, row.memo);
           cursor.ModifyRecord(record.data(), true, false);
         },
         afterModify},
        {"delete",
         [](FaultSweepTest&, TDataCursor& cursor) {
           RecordBuffer record(cursor);
           Find(cursor, record, 3, false);
           cursor.DeleteRecord(record.data(), false);
         },
         afterDelete},
    };
  }

  // How the table stands after a failure: "" when it opens, every index agrees with
  // the records and they are as before the operation or as after it; otherwise what
  // is wrong.
  std::string Verdict(const Rows& after, bool goOn) {
    Rows before = before_;
    if (goOn) before[100] = kLater;
    std::string consistency;
    Rows rows;
    try {
      consistency = Consistency("People");
      rows = Read();
    } catch (const EKORVELEngineError& e) {
      CloseAll();
      return std::string("does not open: ") + e.what();
    }
    CloseAll();
    if (!consistency.empty()) return consistency;
    if (rows == before || rows == after) return "";
    std::ostringstream out;
    out << "records neither before nor after:";
    for (const auto& [id, row] : rows) {
      const auto old = before.find(id);
      const auto now = after.find(id);
      const bool whole = (old != before.end() && old->second == row) || (now != after.end() && now->second == row);
      if (!whole) out << " record " << id << " is half (name '" << row.name << "', memo of " << row.memo.size() << ")";
    }
    return out.str();
  }

  // A further append with a memo, and the table still agrees: a damaged free list or
  // record identifier would show here.
  std::string GoesOn() {
    try {
      TDataCursor& cursor = Open("People");
      Append(cursor, 100, kLater);
      CloseAll();
      std::string consistency = Consistency("People");
      if (!consistency.empty()) return "after a further append: " + consistency;
      Rows rows = Read();
      CloseAll();
      if (rows[100] != kLater) return "a further append's memo reads back wrong";
      for (const auto& [id, row] : rows) {
        if (row.memo.rfind("<", 0) == 0) return "after a further append record " + std::to_string(id) + ": " + row.memo;
      }
    } catch (const EKORVELEngineError& e) {
      CloseAll();
      return std::string("a further append fails: ") + e.what();
    }
    return "";
  }

  // Runs the operation on the saved table with the plan armed; the error that reached
  // the caller, "" when none did.
  std::string RunFailing(const Operation& op, const TFileFaultPlan& plan, bool goOn) {
    RestoreFiles();
    TDataCursor& cursor = Open("People", exclusive_);
    std::string error;
    {
      TFileFaultScope fault(plan);
      try {
        op.run(*this, cursor);
      } catch (const EKORVELEngineError& e) {
        error = e.what();
      }
    }
    if (!error.empty()) {
      cursor.CancelRecord();
      cursor.FreeAllBlobs(true);
    }
    if (goOn) {
      try {
        Append(cursor, 100, kLater);
      } catch (const EKORVELEngineError& e) {
        error += std::string(" / the next append fails: ") + e.what();
      }
    }
    const std::string closeError = CloseAll();
    return error.empty() ? closeError : error;
  }

  // The three operations in one directory transaction, with the plan armed; the error
  // that reached the caller, "" when none did. A failure rolls the transaction back.
  // `stepsBeforeCommit` learns how many steps came before the commit.
  std::string RunTransactionFailing(const TFileFaultPlan& plan, uint64_t* stepsBeforeCommit = nullptr) {
    RestoreFiles();
    TDataCursor& cursor = Open("People");
    std::string error;
    {
      TFileFaultScope fault(plan);
      try {
        directory->StartTransaction(false);
        for (const Operation& op : Operations()) op.run(*this, cursor);
        if (stepsBeforeCommit) *stepsBeforeCommit = FileStepsCounted();
        directory->Commit(true, true, false);
      } catch (const EKORVELEngineError& e) {
        error = e.what();
      }
    }
    if (!error.empty()) {
      cursor.CancelRecord();
      cursor.FreeAllBlobs(true);
      try {
        directory->Rollback(false);
      } catch (const EKORVELEngineError& e) {
        error += std::string(" / the rollback fails: ") + e.what();
      }
    }
    CloseAll();
    return error;
  }

  // The records once all three operations are done.
  Rows AfterAll() const {
    const std::vector<Operation> operations = Operations();
    Rows rows = before_;
    rows[7] = operations[0].after.at(7);
    rows[2] = operations[1].after.at(2);
    rows.erase(3);
    return rows;
  }

  uint64_t StepsOf(const Operation& op, uint8_t kinds) {
    RestoreFiles();
    TDataCursor& cursor = Open("People", exclusive_);
    ArmFileFaults({.Step = 0, .Kinds = kinds});
    op.run(*this, cursor);
    DisarmFileFaults();
    CloseAll();
    return FileStepsCounted();
  }

  bool SideFileExists() const { return ::access(folder.Linux("People.TXS").c_str(), F_OK) == 0; }

  // Sweeps the transaction failing at each step of `kinds` in turn, failing outright
  // and (for writes) cut short: the failure reaches the caller, a failure before the
  // commit leaves the files as they were, and no failure tears the table or leaves a
  // side file behind.
  void SweepFailingTransaction(uint8_t kinds) {
    uint64_t stepsBeforeCommit = 0;
    RunTransactionFailing({.Step = 0, .Kinds = kinds}, &stepsBeforeCommit);
    const uint64_t steps = FileStepsCounted();
    ASSERT_GT(steps, stepsBeforeCommit);
    // Every write is the commit's; it also reads the old contents of what it overwrites
    // for the journal.
    uint64_t writesBeforeCommit = 0;
    RunTransactionFailing({.Step = 0, .Kinds = static_cast<uint8_t>(TFileStep::Write)}, &writesBeforeCommit);
    const uint64_t writes = FileStepsCounted();
    EXPECT_LE(writes - writesBeforeCommit, steps - stepsBeforeCommit);
    struct Sweep {
      const char* name;
      TFileFaultAction action;
      uint8_t kinds;
      uint64_t steps;
      uint64_t firstCommitStep;
    } sweeps[] = {
        {"fail", TFileFaultAction::Fail, kinds, steps, stepsBeforeCommit + 1},
        {"cut short", TFileFaultAction::CutShort, static_cast<uint8_t>(TFileStep::Write), writes,
         writesBeforeCommit + 1},
    };
    for (const Sweep& sweep : sweeps) {
      std::set<uint64_t> torn;
      std::string details;
      for (uint64_t n = 1; n <= sweep.steps; ++n) {
        const std::string where = std::string(sweep.name) + " at step " + std::to_string(n) + " of " +
                                  std::to_string(sweep.steps) + " (the commit from " +
                                  std::to_string(sweep.firstCommitStep) + ")";
        SCOPED_TRACE(where);
        const std::string error = RunTransactionFailing({.Step = n, .Kinds = sweep.kinds, .Action = sweep.action});
        EXPECT_NE(error, "") << "the failure did not reach the caller";
        EXPECT_EQ(error.find("rollback"), std::string::npos) << error;
        EXPECT_FALSE(SideFileExists());
        const bool untouched = FilesAsSaved();
        const std::string verdict = Verdict(AfterAll(), false);
        if (n < sweep.firstCommitStep) {
          EXPECT_TRUE(untouched) << "the files changed";
          EXPECT_EQ(verdict, "");
          EXPECT_EQ(Read(), before_);
          CloseAll();
        }
        if (!verdict.empty()) {
          torn.insert(n);
          details += where + ": " + verdict + "\n";
        }
      }
      EXPECT_EQ(torn, std::set<uint64_t>{}) << details;
    }
  }

  Rows before_;
  std::vector<std::string> saved_;
  bool exclusive_ = false;  // how the cursor that runs the operation opens the table
};

// How each operation fails, step by step, the steps of the table's journal among them.
// A failing read, and a first write that fails whole, leave the files as they were.
// The cursor that saw the failure still holds the whole change: when it goes on, its
// next write completes it, and so does the close of an exclusive table. A flush that
// fails after writing some of the table files puts back what it wrote from the
// journal, so a shared table closed right away is as it was before the operation; a
// write cut short tears nothing either. No failing step tears the table.
TEST_F(FaultSweepTest, EveryFailingStepOfAnEditReachesTheCallerAndLeavesTheTableWhole) {
  struct Sweep {
    const char* name;
    TFileFaultAction action;
    TFileStep kind;
  };
  const Sweep readFails{"read fails", TFileFaultAction::Fail, TFileStep::Read};
  const Sweep writeFails{"write fails", TFileFaultAction::Fail, TFileStep::Write};
  const Sweep writeCut{"write cut short", TFileFaultAction::CutShort, TFileStep::Write};
  struct Expected {
    const char* operation;
    const Sweep& sweep;
  } expectations[] = {
      {"append", readFails},   {"append", writeFails}, {"append", writeCut},
      {"modify", readFails},   {"modify", writeFails}, {"modify", writeCut},
      {"delete", readFails},   {"delete", writeFails}, {"delete", writeCut},
  };
  const std::vector<Operation> operations = Operations();
  for (const Expected& expected : expectations) {
    const Operation& op = *std::find_if(operations.begin(), operations.end(),
                                        [&](const Operation& o) { return o.name == std::string(expected.operation); });
    const uint8_t kind = static_cast<uint8_t>(expected.sweep.kind);
    for (bool exclusive : {false, true}) {
      exclusive_ = exclusive;
      const uint64_t steps = StepsOf(op, kind);
      ASSERT_GT(steps, 0u) << op.name;
      // The operations create, rename and delete no file: reads and writes are all.
      EXPECT_EQ(StepsOf(op, kEveryFileStep), StepsOf(op, static_cast<uint8_t>(TFileStep::Read)) +
                                                 StepsOf(op, static_cast<uint8_t>(TFileStep::Write)));
      for (bool goOn : {false, true}) {
        std::set<uint64_t> torn;
        std::string details;
        for (uint64_t n = 1; n <= steps; ++n) {
          const std::string where = std::string(op.name) + ", " + expected.sweep.name + " at step " +
                                    std::to_string(n) + " of " + std::to_string(steps) +
                                    (exclusive ? ", exclusive" : ", shared") + (goOn ? ", going on" : ", closed");
          SCOPED_TRACE(where);
          const std::string error = RunFailing(op, {.Step = n, .Kinds = kind, .Action = expected.sweep.action}, goOn);
          EXPECT_NE(error, "") << "the failure did not reach the caller";
          const bool untouched = FilesAsSaved();
          Rows after = op.after;
          if (goOn) after[100] = kLater;
          std::string verdict = Verdict(after, goOn);
          if (verdict.empty() && !goOn) verdict = GoesOn();
          if (!verdict.empty()) {
            torn.insert(n);
            details += where + ": " + verdict + "\n";
          }
          const bool nothingWritten =
              expected.sweep.kind == TFileStep::Read || (expected.sweep.action == TFileFaultAction::Fail && n == 1);
          if (nothingWritten && !goOn && (!exclusive || expected.sweep.kind == TFileStep::Read)) {
            EXPECT_TRUE(untouched) << "the files changed";
          }
        }
        EXPECT_EQ(torn, std::set<uint64_t>{}) << details;
      }
    }
  }
}

// Inside a directory transaction nothing reaches the table files before the commit:
// a failure there rolls back to files exactly as they were. A commit that fails at any
// step, a write cut short included, puts back from the journal what it had written, so
// the transaction is whole or absent.
TEST_F(FaultSweepTest, AFailedTransactionRollsBackToTheFilesAsTheyWere) {
  uint64_t writesBeforeCommit = 99;
  EXPECT_EQ(RunTransactionFailing({.Step = 0, .Kinds = static_cast<uint8_t>(TFileStep::Write)}, &writesBeforeCommit),
            "");
  EXPECT_EQ(writesBeforeCommit, 0u);
  EXPECT_EQ(Verdict(AfterAll(), false), "");
  EXPECT_EQ(Read(), AfterAll());
  CloseAll();
  SweepFailingTransaction(kEveryFileStep);
}

// The same transaction with caches of a few objects and a bound of one object: its
// changes go to the side file and back all the time, and every failing step of the side
// file (its create, its writes, its reads back, the commit's reads of it) reaches the
// caller, leaves the table files as they were and leaves no side file after the rollback.
// The side file's removal at the transaction's end fails quietly (the next open
// removes it), so the deletes are not swept.
TEST_F(FaultSweepTest, AFailedSpillingTransactionRollsBackToTheFilesAsTheyWere) {
  session->RecordBufferBytes = 64;
  session->BlobBufferBytes = 1024;
  SetTransactionCacheBytes(1);
  uint64_t writesBeforeCommit = 0;
  EXPECT_EQ(RunTransactionFailing({.Step = 0, .Kinds = static_cast<uint8_t>(TFileStep::Write)}, &writesBeforeCommit),
            "");
  EXPECT_GT(writesBeforeCommit, 0u) << "nothing was spilled";
  EXPECT_FALSE(SideFileExists());
  EXPECT_EQ(Read(), AfterAll());
  CloseAll();
  SweepFailingTransaction(kEveryFileStep & ~static_cast<uint8_t>(TFileStep::Delete));
  SetTransactionCacheBytes(0);
}
}  // namespace
