// Writers in child processes, killed with SIGKILL in the middle of their work: after
// each kill the table opens, every index equals the records, the blob free list and
// the memos agree, every operation the writer finished is there and the one it was
// in is whole or absent. And eight writers racing on one table keep it consistent.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/base/FileFaultSeam.h"
#include "engine/storage/TTransactionSpill.h"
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
  static constexpr int kEndedAtStep = 77;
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

  // The table files as SetUp left them, and no journal; nothing may be open.
  void RestoreTable() {
    for (size_t i = 0; i < std::size(kFiles); ++i) {
      std::ofstream(folder.Linux(kFiles[i]), std::ios::binary | std::ios::trunc) << saved_[i];
    }
    ::unlink(folder.Linux("Sweep.JNL").c_str());
    ::unlink(folder.Linux("Sweep.TXS").c_str());
  }

  // The child: opens the table, arms the seam with `plan` and runs the target to its
  // close (an exclusive table writes at its close). When counting, it sends the steps
  // it counted through `countPipe`.
  [[noreturn]] void RunTarget(const Target& target, Mode mode, const TFileFaultPlan& plan, int countPipe) {
    int status = 0;
    try {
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
      cursors.clear();
      DisarmFileFaults();
      const uint64_t steps = FileStepsCounted();
      if (countPipe >= 0 && ::write(countPipe, &steps, sizeof steps) != sizeof steps) status = 3;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "writer failed: %s\n", error.what());
      status = 2;
    }
    ::_exit(status);
  }

  // Runs the target in a child with `plan`; its exit status, and the steps it counted.
  int RunChild(const Target& target, Mode mode, const TFileFaultPlan& plan, uint64_t* steps = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      RunTarget(target, mode, plan, fds[1]);
    }
    ::close(fds[1]);
    if (steps && ::read(fds[0], steps, sizeof *steps) != sizeof *steps) *steps = 0;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    RestoreTable();
    uint64_t steps = 0;
    ASSERT_EQ(RunChild(target, mode, {.Step = 0}, &steps), 0) << "the writer failed";
    ASSERT_GT(steps, 0u);
    for (uint64_t n = 1; n <= steps && !HasFatalFailure(); ++n) {
      SCOPED_TRACE(std::string(target.name) + " stopped at step " + std::to_string(n) + " of " +
                   std::to_string(steps));
      RestoreTable();
      TDataCursor* watcher = mode == Mode::SharedWatched ? &Open("Sweep") : nullptr;
      const TFileFaultPlan plan{.Step = n, .Action = TFileFaultAction::EndProcess, .ExitCode = kEndedAtStep};
      ASSERT_EQ(RunChild(target, mode, plan), kEndedAtStep) << "the writer did not stop there";
      const SweepRows found = CheckAfterKill(exclusive, watcher);
      ASSERT_TRUE(found == base_ || found == whole) << "the table holds " << found.size() << " rows, neither "
                                                    << base_.size() << " before nor " << whole.size() << " after";
      // The other mode finds the same table.
      TDataCursor& other = Open("Sweep", !exclusive);
      EXPECT_TRUE(ReadSweepRows(other) == found);
      // The stopped transaction's side file went with the first open after the stop.
      EXPECT_NE(::access(folder.Linux("Sweep.TXS").c_str(), F_OK), 0);
      cursors.clear();
    }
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
