// Transactions on a folder of Paradox tables: the tables made, emptied, filled and
// deleted inside one are staged beside the folder's files until Commit, which leaves
// the folder either wholly new or, when a step fails, exactly as it was.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "platform/files/FileFaultSeam.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxTransaction.h"
#include "platform/paradox/TDatabase.h"
#include "platform/paradox/TQuery.h"
#include "platform/paradox/TTable.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/TempTestFolder.h"

namespace platform {
namespace {

using FolderFiles = std::map<std::string, std::string>;

// The bytes of every file directly in the folder.
FolderFiles Snapshot(const std::string& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Subfolders are skipped, so a snapshot taken during a transaction shows the folder's own
    // files without the staging folder.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Everything in the folder goes first, a leftover staging folder included, so each run of a loop
// starts from the same bytes. The loops call this before they make the run's TDatabase.
void Restore(const std::string& folder, const FolderFiles& files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  for (const auto& [name, bytes] : files) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// The query is given only the folder's name, never the TDatabase. Inside a transaction its work is
// staged because the folder has one open, so the same helper serves both cases.
void Exec(const std::string& folder, const std::string& sql) {
  TQuery query;
  query.SetDatabaseName(folder);
  query.SQL().SetText(sql);
  query.ExecSQL();
}

void Append(const std::string& folder, const std::string& table, std::initializer_list<const char*> names) {
  TQuery query;
  query.SetDatabaseName(folder);
  query.SetRequestLive(true);
  query.SQL().SetText("Select * From " + table);
  query.Open();
  for (const char* name : names) {
    query.Append();
    query.FieldByName("NAME")->SetAsString(name);
    // The memo is 5000 copies of the name's first letter, so a1 and a2 hold the same text and only
    // the names tell the rows apart.
    query.FieldByName("MEMO")->SetAsString(std::string(5000, name[0]));
    query.Post();
  }
  // The rows must be written by now: callers take snapshots or commit right after this returns.
  query.Close();
}

// The names come in the order the query gives them, and the tests compare them with order. A row
// missing, doubled or out of place therefore fails the comparison.
std::vector<std::string> Names(const std::string& folder, const std::string& table) {
  TQuery query;
  query.SetDatabaseName(folder);
  query.SQL().SetText("Select * From " + table);
  query.Open();
  std::vector<std::string> names;
  for (; !query.Eof(); query.Next()) names.push_back(query.FieldByName("NAME")->AsString());
  return names;
}

// Asks through the table layer, not the file system, so inside a transaction a deleted table is
// already gone although its files still lie in the folder.
bool Exists(const std::string& folder, const std::string& table) {
  TTable check;
  check.SetDatabaseName(folder);
  check.SetTableName(table);
  return check.Exists();
}

// NAME is the primary key, so the names put into one table are all different.
const char* const kLayout = "(NAME varchar(10), MEMO BLOB(0,1), Primary Key(NAME))";

// Two tables with rows: A and B.
void MakeOldFolder(const std::string& folder) {
  // The tests call this before any transaction starts, so these tables are written straight to the
  // folder and form the old state.
  Exec(folder, std::string("Create Table A ") + kLayout);
  Exec(folder, std::string("Create Table B ") + kLayout);
  Append(folder, "A", {"a1", "a2"});
  Append(folder, "B", {"b1"});
}

// The transaction's work: A emptied and refilled, B deleted, C made and filled.
void ChangeTables(const std::string& folder) {
  // The delete has no condition, so all rows go but the table and its layout stay. That is why x1
  // can be appended without creating A again.
  Exec(folder, " Delete From A ");
  Append(folder, "A", {"x1"});
  TTable b;
  b.SetDatabaseName(folder);
  b.SetTableName("B");
  b.DeleteTable();
  Exec(folder, std::string("Create Table C ") + kLayout);
  Append(folder, "C", {"c1", "c2"});
}

TEST(TDatabase, CommitMovesTheStagedTablesIn) {
  TempTestFolder temp;
  const std::string folder = temp.Path();
  MakeOldFolder(folder);
  // Taken before the transaction starts, as the bytes the folder must still hold just before
  // Commit.
  const FolderFiles old = Snapshot(folder);
  TDatabase database;
  database.SetDatabaseName(folder);
  database.StartTransaction();
  ChangeTables(folder);
  // The transaction sees its own work; the folder's files are untouched.
  EXPECT_EQ(Names(folder, "A"), (std::vector<std::string>{"x1"}));
  // B's files are still in the folder here, as the snapshot comparison below shows, so this answer
  // comes from the staged deletion.
  EXPECT_FALSE(Exists(folder, "B"));
  EXPECT_EQ(Names(folder, "C"), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(Snapshot(folder), old);
  database.Commit();
  EXPECT_FALSE(database.InTransaction());
  EXPECT_EQ(Names(folder, "A"), (std::vector<std::string>{"x1"}));
  EXPECT_FALSE(Exists(folder, "B"));
  EXPECT_EQ(Names(folder, "C"), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_FALSE(std::filesystem::exists(temp.Linux(ParadoxTransaction::kStagingName)));
}

TEST(TDatabase, RollbackLeavesTheFolderAsItWas) {
  TempTestFolder temp;
  const std::string folder = temp.Path();
  MakeOldFolder(folder);
  const FolderFiles old = Snapshot(folder);
  {
    // The database lives in a block of its own, so the checks after it cover what its destructor
    // does as well as the rollback.
    TDatabase database;
    database.SetDatabaseName(folder);
    database.StartTransaction();
    ChangeTables(folder);
    database.Rollback();
  }
  EXPECT_EQ(Snapshot(folder), old);
  EXPECT_EQ(Names(folder, "B"), (std::vector<std::string>{"b1"}));
  EXPECT_FALSE(std::filesystem::exists(temp.Linux(ParadoxTransaction::kStagingName)));
}

TEST(TDatabase, AStaleStagingFolderIsRemovedByTheNextTransaction) {
  TempTestFolder temp;
  const std::string folder = temp.Path();
  MakeOldFolder(folder);
  const std::string staging = temp.Linux(ParadoxTransaction::kStagingName);
  // The leftover holds no commit.lst, so there is no record of moves to complete. Its A.DB must be
  // thrown away and not taken for the table, which still reads a1 and a2.
  std::filesystem::create_directories(staging + "/old");
  std::ofstream(staging + "/A.DB") << "left by a killed commit";
  TDatabase database;
  database.SetDatabaseName(folder);
  database.StartTransaction();
  EXPECT_FALSE(std::filesystem::exists(staging + "/A.DB"));
  EXPECT_EQ(Names(folder, "A"), (std::vector<std::string>{"a1", "a2"}));
  database.Rollback();
}

// The folder as Commit should leave it: the old files without the families the
// transaction touched, and the staged files in their place. (pxlib's headers hold
// pointers of the writing process, so each run stages bytes of its own.)
FolderFiles Committed(const FolderFiles& old, const std::string& staging) {
  FolderFiles files;
  // Families are told apart by the first letter alone. That works for the tables A, B and C and
  // keeps OTHER.TXT, but another file starting with one of these letters would be dropped from the
  // expected result.
  for (const auto& [name, bytes] : old)
    if (name[0] != 'A' && name[0] != 'B' && name[0] != 'C') files[name] = bytes;
  // B has no staged files, so it is simply absent from the result. The staging folder must still
  // be filled when this runs, which means before Commit.
  for (const auto& [name, bytes] : Snapshot(staging)) files[name] = bytes;
  return files;
}

TEST(TDatabase, AFailedStepOfCommitLeavesTheFolderOldOrNew) {
  TempTestFolder temp;
  const std::string folder = temp.Path();
  const std::string staging = temp.Linux(ParadoxTransaction::kStagingName);
  MakeOldFolder(folder);
  // A file that belongs to no table must come through both a finished and a failed commit
  // unchanged.
  std::ofstream(temp.Linux("OTHER.TXT")) << "not a table";
  const FolderFiles old = Snapshot(folder);
  uint64_t steps = 0;
  {
    TDatabase database;
    database.SetDatabaseName(folder);
    database.StartTransaction();
    ChangeTables(folder);
    const FolderFiles changed = Committed(old, staging);
    // Step 0 makes no step fail and only counts them. The scope opens after ChangeTables, so the
    // count covers Commit's own file steps.
    TFileFaultScope count({.Step = 0});
    database.Commit();
    steps = FileStepsCounted();
    EXPECT_EQ(Snapshot(folder), changed);
  }
  // Guards the loop below: with a count near zero it would run hardly at all and prove nothing.
  ASSERT_GT(steps, 5u);
  int failed = 0;
  // Each round makes one step fail: with 8 steps counted, the rounds would fail step 1, then 2,
  // and so on to 8, each from a restored folder.
  for (uint64_t step = 1; step <= steps; ++step) {
    Restore(folder, old);
    TDatabase database;
    database.SetDatabaseName(folder);
    database.StartTransaction();
    ChangeTables(folder);
    // Worked out again in each round, and before Commit, because Commit takes the staged files
    // away.
    const FolderFiles changed = Committed(old, staging);
    {
      TFileFaultScope fault({.Step = step});
      try {
        database.Commit();
      } catch (const EDBEngineError& error) {
        EXPECT_EQ(error.ErrorCode(), kDbiWriteFailed);
        ++failed;
      }
    }
    const FolderFiles after = Snapshot(folder);
    // Commit need not report every fault. A round without an exception passes too, as long as the
    // folder is wholly old or wholly new.
    EXPECT_TRUE(after == old || after == changed) << "step " << step;
    EXPECT_FALSE(database.InTransaction());
  }
  // At least one fault must have come out as an error, or the rounds would not have tried the
  // failing path.
  EXPECT_GT(failed, 0);
}

// The folder's tables as the transaction of ChangeTables leaves them, or as they were.
enum class TablesState { Old, Changed, Mixed };
TablesState StateOfTables(const std::string& folder) {
  // A exists in both the old and the changed state, so its absence alone means a mixed folder.
  if (!Exists(folder, "A")) return TablesState::Mixed;
  // Existence is asked before the names are read, so a missing B is never opened. The states are
  // judged by rows and not by bytes, since the staged bytes differ from run to run.
  const bool old = Names(folder, "A") == std::vector<std::string>{"a1", "a2"} && Exists(folder, "B") &&
                   Names(folder, "B") == std::vector<std::string>{"b1"} && !Exists(folder, "C");
  const bool changed = Names(folder, "A") == std::vector<std::string>{"x1"} && !Exists(folder, "B") &&
                       Exists(folder, "C") && Names(folder, "C") == std::vector<std::string>{"c1", "c2"};
  // With A holding x1 while B still exists, both tests are false and the state is Mixed.
  return old ? TablesState::Old : changed ? TablesState::Changed : TablesState::Mixed;
}

// A process killed before each file step of Commit: the folder's next user completes
// the commit when its moves had begun, and every table is then old or every one new.
TEST(TDatabase, ACommitCutShortByAKillIsCompletedByTheNextUser) {
  TempTestFolder temp;
  const std::string folder = temp.Path();
  MakeOldFolder(folder);
  const FolderFiles old = Snapshot(folder);
  // A full commit in this process, run once to learn how many file steps there are to be killed
  // at.
  const auto commit = [&folder] {
    TDatabase database;
    database.SetDatabaseName(folder);
    database.StartTransaction();
    ChangeTables(folder);
    TFileFaultScope count({.Step = 0});
    database.Commit();
    return FileStepsCounted();
  };
  const uint64_t steps = commit();
  ASSERT_GT(steps, 5u);
  std::set<TablesState> seen;
  for (uint64_t step = 1; step <= steps; ++step) {
    Restore(folder, old);
    ForkedChild child([&](int, int) {
      TDatabase database;
      database.SetDatabaseName(folder);
      database.StartTransaction();
      ChangeTables(folder);
      // Armed only after ChangeTables, so step 1 is the first step of Commit. Exit code 77 differs
      // from the 0 given after a finished Commit, so the parent can tell that the kill took place.
      ArmFileFaults({.Step = step, .Action = TFileFaultAction::EndProcess, .ExitCode = 77});
      database.Commit();
      ::_exit(0);
    });
    EXPECT_EQ(child.Finish(), 77) << "step " << step;
    {
      // Starting a transaction is what settles the leftovers of the killed process. The rollback
      // then ends it without adding a change of its own.
      TDatabase next;  // the folder's next transaction
      next.SetDatabaseName(folder);
      next.StartTransaction();
      next.Rollback();
    }
    const TablesState state = StateOfTables(folder);
    EXPECT_NE(state, TablesState::Mixed) << "step " << step;
    seen.insert(state);
    EXPECT_FALSE(std::filesystem::exists(temp.Linux(ParadoxTransaction::kStagingName))) << "step " << step;
  }
  // Both outcomes must turn up over the rounds. If each kill left the old tables, completing a
  // begun commit would never have been tried.
  EXPECT_EQ(seen, (std::set<TablesState>{TablesState::Old, TablesState::Changed}));
}

// A record that does not read as one written here (a folder from elsewhere, or names
// reaching outside the folder) completes nothing: the staging folder just goes.
TEST(TDatabase, ACommitRecordFromElsewhereMovesNothing) {
  TempTestFolder temp;
  // The folder lies one level down, so that ..\OUT and ../OUT point at the OUT.DB made beside it,
  // still inside the test's own temporary folder.
  std::filesystem::create_directories(temp.Linux("f"));
  const std::string folder = temp.Linux("f");
  MakeOldFolder(folder);
  std::ofstream(temp.Linux("OUT.DB")) << "outside";
  const FolderFiles old = Snapshot(folder);
  const std::string staging = folder + "/" + ParadoxTransaction::kStagingName;
  // Two records have names leading out of the folder, one with a backslash and one with a slash.
  // One has the extension .EXE, one lacks its final newline, and the last has no heading line.
  for (const char* record : {"paradox commit 1\nS\t.DB\t..\\OUT\n", "paradox commit 1\nD\t\t../OUT\n",
                             "paradox commit 1\nS\t.EXE\tA\n", "paradox commit 1\nS\t.DB\tA", "garbage"}) {
    std::filesystem::create_directories(staging + "/old");
    // If a record were honoured, this file could take the place of A's, and the snapshot would no
    // longer match.
    std::ofstream(staging + "/A.DB") << "staged";
    std::ofstream(staging + "/commit.lst", std::ios::binary) << record;
    SettleParadoxFolder(folder);
    EXPECT_EQ(Snapshot(folder), old) << record;
    EXPECT_FALSE(std::filesystem::exists(staging)) << record;
    EXPECT_TRUE(std::filesystem::exists(temp.Linux("OUT.DB"))) << record;
  }
}

// A live query on the table with the rows appended and not yet written.
std::unique_ptr<TQuery> OpenWithAppendedRows(const std::string& folder, const std::string& table,
                                             std::initializer_list<const char*> names) {
  // Unlike Append, this returns the query open, and the caller decides when and how it ends.
  auto query = std::make_unique<TQuery>();
  query->SetDatabaseName(folder);
  query->SetRequestLive(true);
  query->SQL().SetText("Select * From " + table);
  query->Open();
  for (const char* name : names) {
    query->Append();
    query->FieldByName("NAME")->SetAsString(name);
    query->FieldByName("MEMO")->SetAsString(std::string(5000, name[0]));
    query->Post();
  }
  return query;
}

TEST(TDatabase, RowsOfAQueryStillOpenAreCommittedWithTheTransaction) {
  TempTestFolder temp;
  const std::string folder = temp.Path();
  MakeOldFolder(folder);
  TDatabase database;
  database.SetDatabaseName(folder);
  database.StartTransaction();
  const auto query = OpenWithAppendedRows(folder, "A", {"x1", "x2"});
  // The query is still open with its rows unwritten, so Commit itself has to get them into the
  // staged table.
  database.Commit();
  const std::vector<std::string> committed = {"a1", "a2", "x1", "x2"};
  EXPECT_EQ(Names(folder, "A"), committed);
  // Closing after the commit must not add x1 and x2 a second time or disturb what was committed.
  query->Close();
  EXPECT_EQ(Names(folder, "A"), committed);
}

TEST(TDatabase, RowsOfAQueryStillOpenWhenTheTransactionEndsWithoutCommitNeverReachTheFolder) {
  for (const bool destroyed : {false, true}) {
    TempTestFolder temp;
    const std::string folder = temp.Path();
    MakeOldFolder(folder);
    const FolderFiles old = Snapshot(folder);
    auto database = std::make_unique<TDatabase>();
    database->SetDatabaseName(folder);
    database->StartTransaction();
    const auto query = OpenWithAppendedRows(folder, "A", {"x1"});
    // Both endings without a commit are tried: the database destroyed in mid transaction, and an
    // explicit rollback.
    if (destroyed)
      database.reset();
    else
      database->Rollback();
    // The query outlives its transaction. Its unwritten row x1 must be dropped here and not
    // written to the real table.
    query->Close();
    EXPECT_EQ(Snapshot(folder), old) << (destroyed ? "destroyed" : "rolled back");
  }
}

// A query whose rows cannot be written, whether its Close reports it (and the caller
// goes on) or it is destroyed open: the transaction's Commit fails and leaves the
// folder as it was; it succeeds only with the rows in.
TEST(TDatabase, AQueryWriteThatFailedMakesTheCommitFail) {
  for (const bool destroyed : {false, true}) {
    const auto endQuery = [destroyed](std::unique_ptr<TQuery>& query) {
      if (destroyed) {
        query.reset();
        return;
      }
      // The error is swallowed on purpose, like a caller that goes on after a failed Close. The
      // failure must then come back at Commit.
      try {
        query->Close();
      } catch (const EDBEngineError&) {
      }
    };
    TempTestFolder temp;
    const std::string folder = temp.Path();
    MakeOldFolder(folder);
    const FolderFiles old = Snapshot(folder);
    uint64_t steps = 0;
    {
      TDatabase database;
      database.SetDatabaseName(folder);
      database.StartTransaction();
      auto query = OpenWithAppendedRows(folder, "A", {"x1"});
      // Opened after the row is appended, so only the file steps of closing or destroying the
      // query are counted.
      TFileFaultScope count({.Step = 0});
      endQuery(query);
      steps = FileStepsCounted();
    }
    ASSERT_GT(steps, 2u);
    for (uint64_t step = 1; step <= steps; ++step) {
      Restore(folder, old);
      TDatabase database;
      database.SetDatabaseName(folder);
      database.StartTransaction();
      auto query = OpenWithAppendedRows(folder, "A", {"x1"});
      bool faulted = false;
      {
        // The scope ends before Commit, so an error there comes from the query's earlier failure
        // and not from a fault in Commit's own steps.
        TFileFaultScope fault({.Step = step});
        endQuery(query);
        faulted = FileFaultHappened();
      }
      // When the numbered step does not come up in this run, nothing failed, and the commit must
      // succeed with the row in.
      if (faulted) {
        EXPECT_THROW(database.Commit(), EDBEngineError) << "step " << step << (destroyed ? " destroyed" : " closed");
        EXPECT_EQ(Snapshot(folder), old) << "step " << step;
      } else {
        database.Commit();
        EXPECT_EQ(Names(folder, "A"), (std::vector<std::string>{"a1", "a2", "x1"})) << "step " << step;
      }
    }
  }
}

TEST(TDatabase, ATransactionIsOnePerFolder) {
  TempTestFolder temp;
  TDatabase first;
  first.SetDatabaseName(temp.Path());
  first.StartTransaction();
  TDatabase second;
  // The trailing slash spells the same folder differently, and it must still count as the same
  // one.
  second.SetDatabaseName(temp.Path() + "/");
  EXPECT_THROW(second.StartTransaction(), EDBEngineError);
  EXPECT_THROW(first.StartTransaction(), EDBEngineError);
  first.Commit();
  // The transaction ended with the first Commit, so a second one has nothing to commit and is an
  // error.
  EXPECT_THROW(first.Commit(), EDBEngineError);
  // The folder is free again, and the refused start above has not spoiled this database for a new
  // one.
  second.StartTransaction();
  second.Rollback();
}

}  // namespace
}  // namespace platform
