// Transactions on a folder of Paradox tables: the tables made, emptied, filled and
// deleted inside one are staged beside the folder's files until Commit, which leaves
// the folder either wholly new or, when a step fails, exactly as it was.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "platform/FileFaultSeam.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxTransaction.h"
#include "platform/paradox/TDatabase.h"
#include "platform/paradox/TQuery.h"
#include "platform/paradox/TTable.h"
#include "platform/tests/TempTestFolder.h"

namespace platform {
namespace {

using FolderFiles = std::map<std::string, std::string>;

// The bytes of every file directly in the folder.
FolderFiles Snapshot(const std::string& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void Restore(const std::string& folder, const FolderFiles& files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  for (const auto& [name, bytes] : files) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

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
    query.FieldByName("MEMO")->SetAsString(std::string(5000, name[0]));
    query.Post();
  }
  query.Close();
}

std::vector<std::string> Names(const std::string& folder, const std::string& table) {
  TQuery query;
  query.SetDatabaseName(folder);
  query.SQL().SetText("Select * From " + table);
  query.Open();
  std::vector<std::string> names;
  for (; !query.Eof(); query.Next()) names.push_back(query.FieldByName("NAME")->AsString());
  return names;
}

bool Exists(const std::string& folder, const std::string& table) {
  TTable check;
  check.SetDatabaseName(folder);
  check.SetTableName(table);
  return check.Exists();
}

const char* const kLayout = "(NAME varchar(10), MEMO BLOB(0,1), Primary Key(NAME))";

// Two tables with rows: A and B.
void MakeOldFolder(const std::string& folder) {
  Exec(folder, std::string("Create Table A ") + kLayout);
  Exec(folder, std::string("Create Table B ") + kLayout);
  Append(folder, "A", {"a1", "a2"});
  Append(folder, "B", {"b1"});
}

// The transaction's work: A emptied and refilled, B deleted, C made and filled.
void ChangeTables(const std::string& folder) {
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
  const FolderFiles old = Snapshot(folder);
  TDatabase database;
  database.SetDatabaseName(folder);
  database.StartTransaction();
  ChangeTables(folder);
  // The transaction sees its own work; the folder's files are untouched.
  EXPECT_EQ(Names(folder, "A"), (std::vector<std::string>{"x1"}));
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
  for (const auto& [name, bytes] : old)
    if (name[0] != 'A' && name[0] != 'B' && name[0] != 'C') files[name] = bytes;
  for (const auto& [name, bytes] : Snapshot(staging)) files[name] = bytes;
  return files;
}

TEST(TDatabase, AFailedStepOfCommitLeavesTheFolderOldOrNew) {
  TempTestFolder temp;
  const std::string folder = temp.Path();
  const std::string staging = temp.Linux(ParadoxTransaction::kStagingName);
  MakeOldFolder(folder);
  std::ofstream(temp.Linux("OTHER.TXT")) << "not a table";
  const FolderFiles old = Snapshot(folder);
  uint64_t steps = 0;
  {
    TDatabase database;
    database.SetDatabaseName(folder);
    database.StartTransaction();
    ChangeTables(folder);
    const FolderFiles changed = Committed(old, staging);
    TFileFaultScope count({.Step = 0});
    database.Commit();
    steps = FileStepsCounted();
    EXPECT_EQ(Snapshot(folder), changed);
  }
  ASSERT_GT(steps, 5u);
  int failed = 0;
  for (uint64_t step = 1; step <= steps; ++step) {
    Restore(folder, old);
    TDatabase database;
    database.SetDatabaseName(folder);
    database.StartTransaction();
    ChangeTables(folder);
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
    EXPECT_TRUE(after == old || after == changed) << "step " << step;
    EXPECT_FALSE(database.InTransaction());
  }
  EXPECT_GT(failed, 0);
}

TEST(TDatabase, ATransactionIsOnePerFolder) {
  TempTestFolder temp;
  TDatabase first;
  first.SetDatabaseName(temp.Path());
  first.StartTransaction();
  TDatabase second;
  second.SetDatabaseName(temp.Path() + "/");
  EXPECT_THROW(second.StartTransaction(), EDBEngineError);
  EXPECT_THROW(first.StartTransaction(), EDBEngineError);
  first.Commit();
  EXPECT_THROW(first.Commit(), EDBEngineError);
  second.StartTransaction();
  second.Rollback();
}

}  // namespace
}  // namespace platform
