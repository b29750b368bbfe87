// Writers in child processes, killed with SIGKILL in the middle of their work: after
// each kill the table opens, every index equals the records, the blob free list and
// the memos agree, every operation the writer finished is there and the one it was
// in is whole or absent. And eight writers racing on one table keep it consistent.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/base/FileFaultSeam.h"
#include "engine/storage/TTableSortOptions.h"
#include "engine/storage/TTransactionSpill.h"
#include "engine/storage/tests/CommitSweepTables.h"
#include "engine/storage/tests/SweepTable.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// The writer's log, one line per step: "B k" before operation k, "C k" before the
// commit of transaction k, "D k" once it returned.
class ProgressPipe {
 public:
  ProgressPipe() {
    if (::pipe(fds_) != 0) std::abort();
  }
  ~ProgressPipe() {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  void BecomeWriter() { CloseEnd(0); }
  void BecomeReader() { CloseEnd(1); }
  void Log(char step, int k) {
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%c %d\n", step, k);
    if (::write(fds_[1], line, static_cast<size_t>(length)) != length) ::_exit(5);
  }
  // The next step, false once the writer is gone.
  bool Next(char& step, int& k) {
    std::string line;
    char c;
    while (::read(fds_[0], &c, 1) == 1) {
      if (c == '\n') return std::sscanf(line.c_str(), "%c %d", &step, &k) == 2;
      line += c;
    }
    return false;
  }

 private:
  void CloseEnd(int end) {
    ::close(fds_[end]);
    fds_[end] = -1;
  }
  int fds_[2];
};

class KillSweepTest : public RecordsTest {
 protected:
  static int OpsPerStep(bool transactions) { return transactions ? 3 : 1; }

  void SetUp() override {
    RecordsTest::SetUp();
    Create("Sweep", SweepDefinition());
  }

  // What a writer child does: `count` operations (or transactions of three) drawn from
  // `seed`, starting from `rows`, logging each step.
  [[noreturn]] void RunWriter(ProgressPipe& log, SweepRows rows, uint32_t seed, int count, bool exclusive,
                              bool transactions) {
    log.BecomeWriter();
    int status = 0;
    try {
      TDataCursor& cursor = Open("Sweep", exclusive);
      SweepWriter writer(cursor);
      std::mt19937 random(seed);
      for (int k = 1; k <= count; ++k) {
        log.Log('B', k);
        if (transactions) directory->StartTransaction(false);
        for (const SweepOp& op : NextSweepStep(random, rows, 1, OpsPerStep(transactions))) writer.Do(op);
        if (transactions) {
          log.Log('C', k);
          directory->Commit(true, false, false);
        }
        log.Log('D', k);
      }
    } catch (const std::exception& error) {
      std::fprintf(stderr, "writer failed: %s\n", error.what());
      status = 2;
    }
    ::_exit(status);
  }

  // The rows after `count` of the writer's steps from `rows`.
  static SweepRows RowsAfter(SweepRows rows, uint32_t seed, int count, bool transactions) {
    std::mt19937 random(seed);
    for (int k = 0; k < count; ++k) NextSweepStep(random, rows, 1, OpsPerStep(transactions));
    return rows;
  }

  // Checks the table as the next owner finds it; `watcher` is a cursor of this process
  // that had the table open (shared) while the writer worked, else the table is opened
  // afresh. Returns the rows found.
  SweepRows CheckAfterKill(bool exclusive, TDataCursor* watcher) {
    if (watcher) {
      // Taking the write lock finds the dead writer's journal.
      watcher->Table()->BeginWrite();
      watcher->Table()->EndWrite();
    }
    TDataCursor& cursor = watcher ? *watcher : Open("Sweep", exclusive);
    EXPECT_EQ(CheckSweepBlobs(cursor, folder.ReadText("Sweep.BLB")), "");
    SweepRows rows = ReadSweepRows(cursor);
    cursors.clear();
    EXPECT_EQ(Consistency("Sweep"), "");
    EXPECT_FALSE(::testing::Test::HasFailure()) << "after the kill";
    return rows;
  }

  // Runs `work` in a child process to its end, closing what it opened; `work` arms the
  // failing-file seam with the plan it is given where the steps to count begin. Returns
  // the child's exit status, and the steps it counted.
  int RunStoppedChild(const std::function<void(const TFileFaultPlan&)>& work, const TFileFaultPlan& plan,
                      uint64_t* steps = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      int status = 0;
      try {
        work(plan);
        cursors.clear();
        DisarmFileFaults();
        const uint64_t counted = FileStepsCounted();
        if (::write(fds[1], &counted, sizeof counted) != sizeof counted) status = 3;
      } catch (const std::exception& error) {
        std::fprintf(stderr, "writer failed: %s\n", error.what());
        status = 2;
      }
      ::_exit(status);
    }
    ::close(fds[1]);
    if (steps && ::read(fds[0], steps, sizeof *steps) != sizeof *steps) *steps = 0;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs `work` in a child once whole, to count its I/O steps, then stopped at each
  // step in turn through the seam's "end the process here". `restore` puts the files
  // back before each run; `check` looks at them after it, told the step the child was
  // stopped at (0 for the whole run).
  void SweepEachStep(const std::function<void(const TFileFaultPlan&)>& work, const std::function<void()>& restore,
                     const std::function<void(uint64_t stoppedAt)>& check) {
    restore();
    uint64_t steps = 0;
    ASSERT_EQ(RunStoppedChild(work, {.Step = 0}, &steps), 0) << "the writer failed";
    ASSERT_GT(steps, 0u);
    check(0);
    for (uint64_t n = 1; n <= steps && !HasFatalFailure(); ++n) {
      SCOPED_TRACE("stopped at step " + std::to_string(n) + " of " + std::to_string(steps));
      restore();
      const TFileFaultPlan plan{.Step = n, .Action = TFileFaultAction::EndProcess, .ExitCode = kEndedAtStep};
      ASSERT_EQ(RunStoppedChild(work, plan), kEndedAtStep) << "the writer did not stop there";
      check(n);
    }
  }

  // Puts back the named files of the folder as `saved` holds them and removes the
  // table's journal; nothing may have the table open.
  void RestoreFiles(const std::vector<std::string>& names, const std::vector<std::string>& saved,
                    const std::string& journal) {
    for (size_t i = 0; i < names.size(); ++i) {
      std::ofstream(folder.Linux(names[i]), std::ios::binary | std::ios::trunc) << saved[i];
    }
    ::unlink(folder.Linux(journal).c_str());
  }

  static constexpr int kEndedAtStep = 77;

  // `kills` writers, each killed at a random step of its own log (a few run to the end).
  void Sweep(bool exclusive, bool transactions, int kills, uint32_t seed) {
    std::mt19937 random(seed);
    SweepRows rows;
    constexpr int kSteps = 12;
    for (int round = 0; round < kills && !HasFatalFailure(); ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const uint32_t writerSeed = static_cast<uint32_t>(random());
      const int target = 1 + static_cast<int>(random() % kSteps);
      const char targetStep = transactions && random() % 2 == 0 ? 'C' : 'B';
      const int spin = static_cast<int>(random() % 200000);
      ProgressPipe log;
      const pid_t child = ::fork();
      if (child == 0) RunWriter(log, rows, writerSeed, kSteps, exclusive, transactions);
      log.BecomeReader();
      // A shared-mode round in two holds the table open across the kill, so that the
      // journal is found by the write lock rather than by the first open.
      const bool watch = !exclusive && round % 2 == 1;
      TDataCursor* watcher = watch ? &Open("Sweep") : nullptr;

      int finished = 0;
      char step = 0;
      int k = 0;
      bool killed = false;
      while (log.Next(step, k)) {
        if (step == 'D') finished = k;
        if (step == targetStep && k == target) {
          volatile int spun = 0;
          while (spun < spin) spun = spun + 1;
          ::kill(child, SIGKILL);
          killed = true;
          break;
        }
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      if (!killed || !WIFSIGNALED(status)) {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
      }
      // Steps the writer logged as done after the kill was sent count as finished.
      while (log.Next(step, k)) {
        if (step == 'D') finished = k;
      }
      const SweepRows found = CheckAfterKill(exclusive, watcher);
      const SweepRows done = RowsAfter(rows, writerSeed, finished, transactions);
      const SweepRows whole = RowsAfter(rows, writerSeed, finished + 1, transactions);
      ASSERT_TRUE(found == done || (finished < kSteps && found == whole))
          << finished << " steps finished, table has " << found.size() << " rows, expected " << done.size()
          << " or " << whole.size();
      rows = found;
    }
  }
};

TEST_F(KillSweepTest, KilledExclusiveWriterLeavesEachOperationWholeOrAbsent) { Sweep(true, false, 30, 1601); }

TEST_F(KillSweepTest, KilledSharedWriterLeavesEachOperationWholeOrAbsent) { Sweep(false, false, 30, 1602); }

TEST_F(KillSweepTest, KilledCommitLeavesTheTransactionWholeOrAbsent) { Sweep(false, true, 20, 1603); }

// A writer stopped at each I/O step of one operation in turn, through the failing-file
// seam's "end the process here": the table as the next owner finds it holds the
// operation whole or not at all, for an append, a modify and a delete with memos and
// for a transaction's commit (one of them spilling its changes to its side file), in exclusive mode, in shared mode, and in shared mode
// with another open of this process holding the table across the stop.
class StepKillSweepTest : public KillSweepTest {
 protected:
  static constexpr const char* kFiles[] = {"Sweep.DAT", "Sweep.IDX", "Sweep.BLB"};

  struct Target {
    const char* name;
    std::vector<SweepOp> ops;  // more than one: a transaction, stopped in its commit
    // Caches of a few objects and a bound of one: the transaction's changes go to its
    // side file, and the commit writes them from there.
    bool spills = false;
  };
  enum class Mode { Exclusive, Shared, SharedWatched };

  void SetUp() override {
    KillSweepTest::SetUp();
    {
      TDataCursor& cursor = Open("Sweep", true);
      SweepWriter writer(cursor);
      for (int32_t id = 1; id <= 8; ++id) {
        const SweepOp op{SweepKind::Append, id, {"n" + std::to_string(id), Memo(id, 200 + 400 * static_cast<size_t>(id))}};
        writer.Do(op);
        ApplySweepOp(base_, op);
      }
      cursors.clear();
    }
    for (const char* name : kFiles) saved_.push_back(folder.ReadText(name));
  }

  static std::string Memo(int32_t seed, size_t length) {
    std::string memo;
    while (memo.size() < length) memo += "memo " + std::to_string(seed) + " at " + std::to_string(memo.size()) + ";";
    memo.resize(length);
    return memo;
  }

  std::vector<Target> Targets() const {
    return {
        {"append", {{SweepKind::Append, 20, {"twenty", Memo(20, 2600)}}}},
        {"modify", {{SweepKind::Modify, 4, {"four again", Memo(44, 3100)}}}},
        {"delete", {{SweepKind::Delete, 6, {}}}},
        {"transaction",
         {{SweepKind::Modify, 2, {"two again", Memo(22, 1900)}},
          {SweepKind::Append, 21, {"twenty-one", Memo(21, 700)}},
          {SweepKind::Delete, 7, {}}}},
        {"spilling transaction",
         {{SweepKind::Append, 22, {"twenty-two", Memo(22, 2200)}},
          {SweepKind::Modify, 3, {"three again", Memo(33, 1500)}},
          {SweepKind::Append, 23, {"twenty-three", Memo(23, 900)}},
          {SweepKind::Delete, 5, {}}},
         true},
    };
  }

  // The child's work: opens the table, arms the seam with `plan` and runs the target
  // (an exclusive table writes the rest at its close).
  void RunTarget(const Target& target, Mode mode, const TFileFaultPlan& plan) {
    TDataCursor& cursor = Open("Sweep", mode == Mode::Exclusive);
    SweepWriter writer(cursor);
    const bool transaction = target.ops.size() > 1;
    if (transaction) {
      directory->StartTransaction(false);
      for (const SweepOp& op : target.ops) writer.Do(op);
    }
    ArmFileFaults(plan);
    if (transaction) {
      directory->Commit(true, false, false);
    } else {
      writer.Do(target.ops.front());
    }
  }

  // The session's caches and the transaction bound for the target, for this process's
  // opens and the children's alike; the previous ones come back at the scope's end.
  class TargetCaches {
   public:
    TargetCaches(TDataSession& session, bool spills) : session_(session), record_(session.RecordBufferBytes), blob_(session.BlobBufferBytes) {
      if (!spills) return;
      session.RecordBufferBytes = 64;
      session.BlobBufferBytes = 1024;
      SetTransactionCacheBytes(1);
    }
    ~TargetCaches() {
      session_.RecordBufferBytes = record_;
      session_.BlobBufferBytes = blob_;
      SetTransactionCacheBytes(0);
    }

   private:
    TDataSession& session_;
    int32_t record_;
    int32_t blob_;
  };

  void Sweep(const Target& target, Mode mode) {
    const TargetCaches caches(*session, target.spills);
    const bool exclusive = mode == Mode::Exclusive;
    SweepRows whole = base_;
    for (const SweepOp& op : target.ops) ApplySweepOp(whole, op);
    TDataCursor* watcher = nullptr;
    const auto restore = [&] {
      RestoreFiles({std::begin(kFiles), std::end(kFiles)}, saved_, "Sweep.JNL");
      ::unlink(folder.Linux("Sweep.TXS").c_str());
      watcher = mode == Mode::SharedWatched ? &Open("Sweep") : nullptr;
    };
    const auto check = [&](uint64_t) {
      const SweepRows found = CheckAfterKill(exclusive, watcher);
      ASSERT_TRUE(found == base_ || found == whole) << "the table holds " << found.size() << " rows, neither "
                                                    << base_.size() << " before nor " << whole.size() << " after";
      // The other mode finds the same table.
      TDataCursor& other = Open("Sweep", !exclusive);
      EXPECT_TRUE(ReadSweepRows(other) == found);
      // The stopped transaction's side file went with the first open after the stop.
      EXPECT_NE(::access(folder.Linux("Sweep.TXS").c_str(), F_OK), 0);
      cursors.clear();
    };
    SweepEachStep([&](const TFileFaultPlan& plan) { RunTarget(target, mode, plan); }, restore, check);
  }

  SweepRows base_;
  std::vector<std::string> saved_;
};

TEST_F(StepKillSweepTest, WriterStoppedAtEachStepLeavesTheOperationWholeOrAbsent) {
  for (const Target& target : Targets()) {
    for (Mode mode : {Mode::Exclusive, Mode::Shared, Mode::SharedWatched}) {
      if (target.ops.size() > 1 && mode == Mode::Exclusive) continue;  // a transaction runs on shared tables
      SCOPED_TRACE(std::string(target.name) + (mode == Mode::Exclusive ? ", exclusive"
                                               : mode == Mode::Shared  ? ", shared"
                                                                       : ", shared and watched"));
      Sweep(target, mode);
    }
  }
}

// The table sort stopped at each of its I/O steps, in memory and through run files:
// the next owner finds the table as it was before the sort or as the sort left it,
// every record there once and the deleted-slot index equal to the slots.
class SortKillSweepTest : public KillSweepTest {
 protected:
  static constexpr int kSlots = 60;
  static constexpr const char* kFiles[] = {"Sorted.DAT", "Sorted.IDX"};
  enum { kTagField = 1, kNameField = 2, kValueField = 3 };

  struct Path {
    const char* name;
    int32_t recordBuffers;  // the memory path caches every slot, the runs path 16
    bool cacheEverySlot;
  };

  void SetUp() override {
    KillSweepTest::SetUp();
    std::filesystem::create_directory(folder.Linux("priv"));
    session->SetPrivateDir(folder.Win("priv"));
    Create("Sorted", Definition({Field("Tag", edtInteger), Field("Name", edtString, 12), Field("V", edtInteger)}));
    TDataCursor& cursor = Open("Sorted", true);
    std::vector<std::pair<int32_t, int32_t>> byValue;
    for (int32_t tag = 1; tag <= kSlots; ++tag) {
      RecordBuffer record(cursor);
      record.SetInt(kTagField, tag);
      record.SetText(kNameField, "row " + std::to_string(tag));
      record.SetInt(kValueField, tag * 37 % 61);  // all different
      cursor.AppendRecord(record.data(), false);
    }
    // Deleted slots make the sorted table shorter than the record area it rewrites.
    for (int32_t tag = 5; tag <= kSlots; tag += 5) DeleteTag(cursor, tag);
    for (int32_t tag = 1; tag <= kSlots; ++tag) {
      if (tag % 5 == 0) continue;
      before_.push_back(tag);
      byValue.push_back({tag * 37 % 61, tag});
    }
    std::sort(byValue.rbegin(), byValue.rend());
    for (const auto& [value, tag] : byValue) after_.push_back(tag);
    cursors.clear();
    for (const char* name : kFiles) saved_.push_back(folder.ReadText(name));
  }

  static void DeleteTag(TDataCursor& cursor, int32_t tag) {
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      if (record.Int(kTagField) != tag) continue;
      cursor.DeleteRecord(record.data(), false);
      return;
    }
    FAIL() << "no record " << tag;
  }

  // The tags of the records in slot order.
  static std::vector<int32_t> Tags(TDataCursor& cursor) {
    std::vector<int32_t> tags;
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0 && tags.size() <= kSlots) tags.push_back(record.Int(kTagField));
    return tags;
  }

  // The child's work: sorts the table by V descending on the path's way.
  void SortInChild(const Path& path, const TFileFaultPlan& plan) {
    session->RecordBufferCount = path.recordBuffers;
    TDataCursor& cursor = Open("Sorted", true);
    TDataFile& data = DataFileOf(cursor);
    if (path.cacheEverySlot) {
      for (int32_t slot = 1; slot <= data.RecordCount(); ++slot) {
        TRecord* record = nullptr;
        while (!data.GetRecord(nullptr, slot, record, TReadDirection::Forward, false, true)) {
        }
        data.ReleaseRecord(record);
      }
    }
    // Which way the sort goes depends on whether every slot is in the cache.
    if ((data.CachedCount() == static_cast<size_t>(data.RecordCount())) != path.cacheEverySlot) {
      throw std::runtime_error("the sort would not take the path meant");
    }
    TFieldDescriptor byValue = cursor.GetFieldDesc(kValueField);
    byValue.Descending = 1;
    ArmFileFaults(plan);
    cursor.SortTable({byValue}, TTableSortOptions());
  }

  void CheckAfterSort(uint64_t stoppedAt) {
    // The exclusive open writes back what the stopped sort left in the journal.
    const std::vector<int32_t> found = Tags(Open("Sorted", true));
    cursors.clear();
    EXPECT_EQ(Consistency("Sorted"), "");
    if (stoppedAt == 0) {
      EXPECT_EQ(found, after_) << "the sort run to its end";
    } else {
      EXPECT_TRUE(found == before_ || found == after_) << "the table holds " << found.size() << " records";
    }
    EXPECT_EQ(Tags(Open("Sorted")), found) << "a shared open";
    cursors.clear();
    EXPECT_FALSE(HasFailure());
  }

  std::vector<int32_t> before_;
  std::vector<int32_t> after_;
  std::vector<std::string> saved_;
};

TEST_F(SortKillSweepTest, SortStoppedAtEachStepLeavesTheTableBeforeOrAfterIt) {
  for (const Path& path : {Path{"in memory", 8192, true}, Path{"through run files", 16, false}}) {
    SCOPED_TRACE(path.name);
    SweepEachStep([&](const TFileFaultPlan& plan) { SortInChild(path, plan); },
                  [&] { RestoreFiles({std::begin(kFiles), std::end(kFiles)}, saved_, "Sorted.JNL"); },
                  [&](uint64_t stoppedAt) { CheckAfterSort(stoppedAt); });
  }
}

// A sort inside a transaction that never ends, its process stopped at any step of it
// or after it: the next owner writes back what the sort and the transaction wrote, and
// the table is the one the transaction found.
TEST_F(SortKillSweepTest, ASortInATransactionThatNeverEndsLeavesTheTableAsBefore) {
  for (const Path& path : {Path{"in memory", 8192, true}, Path{"through run files", 16, false}}) {
    SCOPED_TRACE(path.name);
    SweepEachStep(
        [&](const TFileFaultPlan& plan) {
          directory->StartTransaction(false);
          SortInChild(path, plan);
        },
        [&] { RestoreFiles({std::begin(kFiles), std::end(kFiles)}, saved_, "Sorted.JNL"); },
        [&](uint64_t) {
          EXPECT_EQ(Tags(Open("Sorted", true)), before_);
          cursors.clear();
          EXPECT_EQ(Consistency("Sorted"), "");
        });
  }
}

// A commit over two and three tables, its process stopped at each of its I/O steps in
// turn: the next owners find the tables all as before the transaction or all as after
// it. Every table keeps its journal until all have written; then the commit's mark
// names the journals, and they are cut one after the other: a stop between two cuts
// leaves the mark, which tells the owners of the journals not yet cut that their
// writes were committed. Once the tables are opened again no mark is left.
class CommitKillSweepTest : public KillSweepTest {
 protected:
  using Tables = CommitSweepTables;
  static constexpr int kMostTables = 3;

  void SetUp() override {
    KillSweepTest::SetUp();
    for (int table = 1; table <= kMostTables; ++table) {
      Create(Tables::Name(table), SweepDefinition());
      SweepWriter writer(Open(Tables::Name(table), true));
      for (const SweepOp& op : Tables::BaseOps()) writer.Do(op);
      cursors.clear();
      for (const std::string& name : Tables::FileNames(table)) saved_.push_back(folder.ReadText(name));
    }
  }

  // The child's work: the transaction over the first `count` tables, the seam armed
  // for its commit alone.
  void RunCommit(int count, bool exclusive, const TFileFaultPlan& plan) {
    std::vector<TDataCursor*> opened;
    for (int table = 1; table <= count; ++table) opened.push_back(&Open(Tables::Name(table), exclusive));
    directory->StartTransaction(false);
    for (int table = 1; table <= count; ++table) {
      SweepWriter writer(*opened[static_cast<size_t>(table) - 1]);
      for (const SweepOp& op : Tables::Ops(table)) writer.Do(op);
    }
    ArmFileFaults(plan);
    directory->Commit(true, false, false);
    DisarmFileFaults();
  }

  void Restore() {
    for (const std::string& mark : CommitMarkFiles(folder.Path())) ::unlink(mark.c_str());
    for (int table = 1; table <= kMostTables; ++table) {
      ::unlink(folder.Linux(Tables::Name(table) + ".TXS").c_str());
      const auto first = saved_.begin() + (table - 1) * 3;
      RestoreFiles(Tables::FileNames(table), {first, first + 3}, Tables::Name(table) + ".JNL");
    }
  }

  // The tables as the next owners find them after a stop at `stoppedAt` of the
  // commit's `steps` (0: it ran to its end).
  void Check(int count, bool exclusive, uint64_t steps, uint64_t stoppedAt) {
    std::vector<SweepRows> found;
    for (int table = 1; table <= count; ++table) {
      TDataCursor& cursor = Open(Tables::Name(table), exclusive);
      EXPECT_EQ(CheckSweepBlobs(cursor, folder.ReadText(Tables::Name(table) + ".BLB")), "");
      found.push_back(ReadSweepRows(cursor));
      cursors.clear();
      EXPECT_EQ(Consistency(Tables::Name(table)), "");
    }
    EXPECT_EQ(Tables::Mixed(found), "");
    if (stoppedAt == 0) {
      EXPECT_TRUE(found.back() == Tables::After(count));
    }
    // A whole mark goes with the last journal it names; a stop while the mark is
    // written (the step before the cuts) leaves one that names nothing.
    const uint64_t markWrite = steps - static_cast<uint64_t>(count);
    EXPECT_EQ(CommitMarkFiles(folder.Path()).size(), stoppedAt == markWrite ? 1u : 0u);
  }

  std::vector<std::string> saved_;
};

TEST_F(CommitKillSweepTest, CommitStoppedAtEachStepLeavesAllTablesBeforeOrAllAfter) {
  for (const int count : {2, 3}) {
    for (const bool exclusive : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (exclusive ? " exclusive tables" : " shared tables"));
      const auto work = [&](const TFileFaultPlan& plan) { RunCommit(count, exclusive, plan); };
      Restore();
      uint64_t steps = 0;
      ASSERT_EQ(RunStoppedChild(work, {.Step = 0}, &steps), 0);
      SweepEachStep(work, [&] { Restore(); }, [&](uint64_t stoppedAt) { Check(count, exclusive, steps, stoppedAt); });
    }
  }
}

// Eight processes append, modify and delete records of their own, with memos, on one
// shared table: at the end the table holds exactly what each of them did.
TEST_F(KillSweepTest, EightWritersRaceCleanly) {
  constexpr int kWriters = 8;
  constexpr int kOps = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    if (child == 0) {
      int status = 0;
      try {
        TDataCursor& cursor = Open("Sweep");
        SweepWriter writer(cursor);
        std::mt19937 random(7000 + w);
        SweepRows rows;
        for (int k = 0; k < kOps; ++k) {
          const SweepOp op = NextSweepOp(random, rows, (w + 1) * 100000);
          writer.Do(op);
          ApplySweepOp(rows, op);
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "writer %d failed: %s\n", w, error.what());
        status = 2;
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SweepRows expected;
  for (int w = 0; w < kWriters; ++w) {
    std::mt19937 random(7000 + w);
    SweepRows rows;
    for (int k = 0; k < kOps; ++k) ApplySweepOp(rows, NextSweepOp(random, rows, (w + 1) * 100000));
    expected.insert(rows.begin(), rows.end());
  }
  TDataCursor& cursor = Open("Sweep");
  EXPECT_EQ(CheckSweepBlobs(cursor, folder.ReadText("Sweep.BLB")), "");
  EXPECT_TRUE(ReadSweepRows(cursor) == expected);
  cursors.clear();
  EXPECT_EQ(Consistency("Sweep"), "");
  // The last close took the journal file away.
  EXPECT_NE(::access(folder.Linux("Sweep.JNL").c_str(), F_OK), 0);
}

}  // namespace
