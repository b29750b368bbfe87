// A directory commit over two and three tables failing at each of its file steps in
// turn, through the failing-file seam: the failure reaches the caller and the tables
// read all as before the transaction or, once every table has written, all as after
// it; never some one way and some the other. One of the tables may have no journal (an
// in-memory table), which puts back what the commit overwrote from memory.

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/storage/tests/CommitSweepTables.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using Tables = CommitSweepTables;

class DirectoryCommitTest : public RecordsTest {
 protected:
  static constexpr int kMostTables = 3;

  struct Setup {
    const char* name;
    int tables;
    bool exclusive;
    bool lastInMemory;  // the last table lives in memory, without a journal
  };

  void SetUp() override {
    RecordsTest::SetUp();
    for (int table = 1; table <= kMostTables; ++table) {
      Create(Tables::Name(table), SweepDefinition());
      Fill(Open(Tables::Name(table), true));
      cursors.clear();
      for (const std::string& name : Tables::FileNames(table)) saved_.push_back(folder.ReadText(name));
    }
  }
  void TearDown() override {
    DisarmFileFaults();
    RecordsTest::TearDown();
  }

  static void Fill(TDataCursor& cursor) {
    SweepWriter writer(cursor);
    for (const SweepOp& op : Tables::BaseOps()) writer.Do(op);
  }

  TDataCursor& OpenTable(int table, const Setup& setup) {
    TDataCursor& cursor = NewCursor(Tables::Name(table), setup.exclusive);
    cursor.SetInMemory(InMemory(table, setup));
    cursor.Open();
    return cursor;
  }
  static bool InMemory(int table, const Setup& setup) { return setup.lastInMemory && table == setup.tables; }

  // The tables' files as after SetUp, without journals; the in-memory table made anew.
  void Restore(const Setup& setup) {
    size_t saved = 0;
    for (int table = 1; table <= kMostTables; ++table) {
      for (const std::string& name : Tables::FileNames(table)) {
        std::ofstream(folder.Linux(name), std::ios::binary | std::ios::trunc) << saved_[saved++];
      }
      ::unlink(folder.Linux(Tables::Name(table) + ".JNL").c_str());
      ::unlink(folder.Linux(Tables::Name(table) + ".TXS").c_str());
    }
    if (!setup.lastInMemory) return;
    if (directory->TableExists(Tables::Name(setup.tables), true)) directory->DeleteTable(Tables::Name(setup.tables), true);
    TDataCursor& creator = NewCursor(Tables::Name(setup.tables), true);
    creator.SetInMemory(true);
    creator.CreateTable(SweepDefinition());
    cursors.clear();
    TDataCursor& filler = NewCursor(Tables::Name(setup.tables), true);
    filler.SetInMemory(true);
    filler.Open();
    Fill(filler);
    cursors.clear();
  }

  // The transaction over the setup's tables, with `plan` armed for its commit; the
  // error that reached the caller ("" when none did). `steps` learns the commit's
  // steps.
  // With `interval` the failing commit does not end the transaction; a second commit
  // ends it, its error added after " / the end: ".
  std::string RunCommit(const Setup& setup, const TFileFaultPlan& plan, uint64_t* steps = nullptr,
                        bool interval = false) {
    Restore(setup);
    std::vector<TDataCursor*> opened;
    for (int table = 1; table <= setup.tables; ++table) opened.push_back(&OpenTable(table, setup));
    std::string error;
    directory->StartTransaction(false);
    for (int table = 1; table <= setup.tables; ++table) {
      SweepWriter writer(*opened[static_cast<size_t>(table) - 1]);
      for (const SweepOp& op : Tables::Ops(table)) writer.Do(op);
    }
    {
      TFileFaultScope fault(plan);
      try {
        directory->Commit(!interval, true, false);
      } catch (const EKORVELEngineError& e) {
        error = e.what();
      }
      if (steps) *steps = FileStepsCounted();
    }
    if (interval) {
      try {
        directory->Commit(true, true, false);
      } catch (const EKORVELEngineError& e) {
        error += std::string(" / the end: ") + e.what();
      }
    }
    if (directory->InTransaction()) error += " / the transaction goes on";
    cursors.clear();
    return error;
  }

  // "" when the tables agree with each other and within themselves; else what is wrong.
  std::string Verdict(const Setup& setup, bool after) {
    std::vector<SweepRows> found;
    std::ostringstream out;
    for (int table = 1; table <= setup.tables; ++table) {
      TDataCursor& cursor = OpenTable(table, setup);
      found.push_back(ReadSweepRows(cursor));
      if (!InMemory(table, setup)) {
        const std::string blobs = CheckSweepBlobs(cursor, folder.ReadText(Tables::Name(table) + ".BLB"));
        if (!blobs.empty()) out << Tables::Name(table) << ": " << blobs << "; ";
      }
      cursors.clear();
      if (!InMemory(table, setup)) {
        const std::string consistency = Consistency(Tables::Name(table));
        if (!consistency.empty()) out << Tables::Name(table) << ": " << consistency << "; ";
      }
    }
    out << Tables::Mixed(found);
    for (size_t i = 0; i < found.size() && out.str().empty(); ++i) {
      const int table = static_cast<int>(i) + 1;
      if (found[i] != (after ? Tables::After(table) : Tables::Base())) out << (after ? "all before" : "all after");
    }
    return out.str();
  }

  std::vector<std::string> saved_;
};

// Every failing step of the commit, failing outright and (for writes) cut short. The
// last steps are the cuts of the journals, one per table on disk: before them a failure
// puts back every table, at them every table has written and keeps its changes.
TEST_F(DirectoryCommitTest, EveryFailingStepOfACommitLeavesAllTablesBeforeOrAllAfter) {
  const Setup setups[] = {
      {"two tables", 2, false, false},
      {"three tables", 3, false, false},
      {"three exclusive tables", 3, true, false},
      {"three tables, the last in memory", 3, false, true},
  };
  struct Sweep {
    const char* name;
    TFileFaultAction action;
    uint8_t kinds;
  } sweeps[] = {
      {"fail", TFileFaultAction::Fail, kEveryFileStep},
      {"cut short", TFileFaultAction::CutShort, static_cast<uint8_t>(TFileStep::Write)},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    ASSERT_EQ(RunCommit(setup, {.Step = 0}), "");
    EXPECT_EQ(Verdict(setup, true), "");
    const int cuts = setup.tables - (setup.lastInMemory ? 1 : 0);
    for (const Sweep& sweep : sweeps) {
      uint64_t steps = 0;
      ASSERT_EQ(RunCommit(setup, {.Step = 0, .Kinds = sweep.kinds}, &steps), "");
      ASSERT_GT(steps, static_cast<uint64_t>(cuts));
      for (uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE(std::string(sweep.name) + " at step " + std::to_string(n) + " of " + std::to_string(steps));
        const std::string error = RunCommit(setup, {.Step = n, .Kinds = sweep.kinds, .Action = sweep.action});
        EXPECT_NE(error, "") << "the failure did not reach the caller";
        EXPECT_EQ(error.find("goes on"), std::string::npos) << error;
        EXPECT_EQ(Verdict(setup, n > steps - static_cast<uint64_t>(cuts)), "");
      }
    }
  }
}

// A commit that does not end the transaction, failing at each step: every table puts
// back what it wrote, and the end of the transaction is refused (its changes dropped
// too), so the tables read as the transaction found them; a failure once every table
// has written leaves the commit in all of them, and the end goes through.
TEST_F(DirectoryCommitTest, AFailingIntervalCommitLeavesAllTablesBeforeOrAllAfter) {
  const Setup setup{"two tables", 2, false, false};
  uint64_t steps = 0;
  ASSERT_EQ(RunCommit(setup, {.Step = 0}, &steps, true), "");
  EXPECT_EQ(Verdict(setup, true), "");
  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE("fail at step " + std::to_string(n) + " of " + std::to_string(steps));
    const std::string error = RunCommit(setup, {.Step = n}, nullptr, true);
    const bool written = n > steps - static_cast<uint64_t>(setup.tables);
    EXPECT_FALSE(error.empty() || error.rfind(" / the end: ", 0) == 0) << "the failure did not reach the caller";
    EXPECT_EQ(error.find(" / the end: ") != std::string::npos, !written) << error;
    EXPECT_EQ(error.find("goes on"), std::string::npos) << error;
    EXPECT_EQ(Verdict(setup, written), "");
  }
}

}  // namespace
