// A transaction larger than its caches' bound: its changes go to the side file instead
// of memory, and still nothing reaches the table files before the commit; the commit
// writes them (a process of its own reads them back), a rollback leaves the files as
// they were, and neither leaves the side file behind. A side file left by a killed
// process goes with the next open, one that a running transaction holds does not; a
// transaction that spills while another process's open is removing one waits for it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/base/LockAttempts.h"
#include "engine/base/TFileHandler.h"
#include "engine/storage/TOpenTableBlobFile.h"
#include "engine/storage/TTransactionSpill.h"
#include "engine/storage/tests/StoppedChild.h"
#include "engine/storage/tests/SweepTable.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr const char* kTableFiles[] = {"Sweep.DAT", "Sweep.IDX", "Sweep.BLB"};
constexpr const char* kSideFile = "Sweep.TXS";
// A few KiB per cache: some dozens of records with memos spill many times over.
constexpr size_t kBound = 4096;

std::string Memo(int32_t id, size_t length) {
  std::string memo;
  while (memo.size() < length) memo += "memo " + std::to_string(id) + " at " + std::to_string(memo.size()) + ";";
  memo.resize(length);
  return memo;
}

// Plain and encrypted tables: an encrypted table's side file holds its images
// enciphered, as its files do.
class TransactionSpillTest : public RecordsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    TTableCreateParams definition = SweepDefinition();
    if (GetParam()) {
      definition.Encrypted = true;
      definition.Password = "Secret";
      session->AddPassword("Secret");
    }
    Create("Sweep", definition);
    session->RecordBufferBytes = 1024;
    session->BlobBufferBytes = 4096;
    SetTransactionCacheBytes(kBound);
    {
      SweepWriter writer(Open("Sweep"));
      for (int32_t id = 1; id <= 12; ++id) Apply(writer, base_, {SweepKind::Append, id, {"n" + std::to_string(id), Memo(id, 300 + 200 * static_cast<size_t>(id))}});
      cursors.clear();
    }
    for (const char* name : kTableFiles) saved_.push_back(folder.ReadText(name));
  }
  void TearDown() override {
    SetTransactionCacheBytes(0);
    RecordsTest::TearDown();
  }

  static void Apply(SweepWriter& writer, SweepRows& rows, const SweepOp& op) {
    writer.Do(op);
    ApplySweepOp(rows, op);
  }

  // Appends with memos, then changes of records the transaction has long spilled
  // (reading them back on the way), deletes last.
  static std::vector<SweepOp> LargeTransaction() {
    std::vector<SweepOp> ops;
    for (int32_t id = 21; id <= 80; ++id) {
      ops.push_back({SweepKind::Append, id, {"a" + std::to_string(id), Memo(id, 200 + 37 * static_cast<size_t>(id) % 2600)}});
    }
    for (int32_t id : {2, 5, 9}) ops.push_back({SweepKind::Modify, id, {"m" + std::to_string(id), Memo(100 + id, 2300)}});
    for (int32_t id : {3, 11}) ops.push_back({SweepKind::Delete, id, {}});
    return ops;
  }

  bool FilesAsSaved() const {
    for (size_t i = 0; i < std::size(kTableFiles); ++i) {
      if (folder.ReadText(kTableFiles[i]) != saved_[i]) return false;
    }
    return true;
  }
  bool SideFileExists() const { return ::access(folder.Linux(kSideFile).c_str(), F_OK) == 0; }

  // What a process of its own finds in the table: 0 when its rows are `expected` and
  // its memos and blob file agree, else what differs (1 rows, 2 blobs, 3 a failure).
  int ReadInChild(const SweepRows& expected) {
    const pid_t child = ::fork();
    if (child == 0) {
      int status = 0;
      try {
        TDataCursor& cursor = Open("Sweep");
        if (ReadSweepRows(cursor) != expected) status = 1;
        // The blob file is read as bytes, which only a plain table's are.
        if (status == 0 && !GetParam() && !CheckSweepBlobs(cursor, folder.ReadText("Sweep.BLB")).empty()) status = 2;
      } catch (const std::exception&) {
        status = 3;
      }
      ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  SweepRows base_;
  std::vector<std::string> saved_;
};

TEST_P(TransactionSpillTest, ALargeTransactionSpillsAndEndsAsCommittedOrAsBefore) {
  SweepRows after = base_;
  for (const SweepOp& op : LargeTransaction()) ApplySweepOp(after, op);
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    TDataCursor& cursor = Open("Sweep");
    SweepWriter writer(cursor);
    directory->StartTransaction(false);
    for (const SweepOp& op : LargeTransaction()) writer.Do(op);
    EXPECT_TRUE(SideFileExists()) << "nothing was spilled";
    const bool plainText = folder.ReadText(kSideFile).find("memo 21 at") != std::string::npos;
    EXPECT_EQ(plainText, !GetParam()) << "the side file holds memo text as the table files do";
    EXPECT_TRUE(FilesAsSaved()) << "the table files changed before the commit";
    // The caches stayed near the bound although the transaction wrote far more.
    EXPECT_LT(DataFileOf(cursor).CachedCount() * DataFileOf(cursor).RecordSize(), 4 * kBound);
    TBlobFile& blobs = dynamic_cast<TOpenTableBlobFile&>(cursor.Table()->BlobFile()).File();
    EXPECT_LT(blobs.CachedBlockCount() * blobs.BlockSize(), 8 * kBound);
    // The transaction reads its own changes, spilled or not.
    EXPECT_TRUE(ReadSweepRows(cursor) == after);
    if (commit) {
      directory->Commit(true, false, false);
    } else {
      directory->Rollback(false);
    }
    cursors.clear();
    EXPECT_FALSE(SideFileExists());
    if (!commit) {
      EXPECT_TRUE(FilesAsSaved()) << "the rollback left the files changed";
    }
    EXPECT_EQ(ReadInChild(commit ? after : base_), 0);
    EXPECT_EQ(Consistency("Sweep"), "");
    if (commit) {
      // Back to the table as it was, for the rollback.
      for (size_t i = 0; i < std::size(kTableFiles); ++i) {
        std::ofstream(folder.Linux(kTableFiles[i]), std::ios::binary | std::ios::trunc) << saved_[i];
      }
    }
  }
}

TEST_P(TransactionSpillTest, ASideFileLeftBehindGoesWithTheNextOpen) {
  std::ofstream(folder.Linux(kSideFile), std::ios::binary) << std::string(5000, 'x');
  TDataCursor& cursor = Open("Sweep");
  EXPECT_FALSE(SideFileExists());
  EXPECT_TRUE(ReadSweepRows(cursor) == base_);
}

// Another process opens the table while a transaction that spilled runs: the side file
// it finds belongs to a running transaction and stays; the transaction then commits.
TEST_P(TransactionSpillTest, AnOpenElsewhereLeavesARunningTransactionsSideFile) {
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const std::vector<SweepOp> ops = LargeTransaction();
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 0;
    try {
      SweepWriter writer(Open("Sweep"));
      directory->StartTransaction(false);
      for (const SweepOp& op : ops) writer.Do(op);
      char go = 0;
      if (::write(toParent[1], "s", 1) != 1 || ::read(toChild[0], &go, 1) != 1) status = 4;
      directory->Commit(true, false, false);
      cursors.clear();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "transaction failed: %s\n", error.what());
      status = 2;
    }
    ::_exit(status);
  }
  char spilled = 0;
  ASSERT_EQ(::read(toParent[0], &spilled, 1), 1);
  ASSERT_TRUE(SideFileExists());
  EXPECT_TRUE(ReadSweepRows(Open("Sweep")) == base_);
  cursors.clear();
  EXPECT_TRUE(SideFileExists());
  ASSERT_EQ(::write(toChild[1], "g", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
  SweepRows after = base_;
  for (const SweepOp& op : ops) ApplySweepOp(after, op);
  EXPECT_TRUE(ReadSweepRows(Open("Sweep")) == after);
  EXPECT_FALSE(SideFileExists());
}

// An open of the table in another process that finds a side file left behind holds it
// alone for a moment to remove it. A transaction here that spills its first images at
// that moment waits for the moment to pass, then spills and commits.
TEST_P(TransactionSpillTest, ASpillWaitsForAnotherProcessRemovingALeftSideFile) {
  std::ofstream(folder.Linux(kSideFile), std::ios::binary) << std::string(5000, 'x');
  const pid_t child = ::fork();
  if (child == 0) {
    // As the open's check holds the left side file: alone, then closed and removed.
    TFileHandler left;
    left.Path = folder.Win(kSideFile);
    left.Exclusive = true;
    left.Open();
    ::raise(SIGSTOP);
    left.Close();
    left.Delete();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  StoppedChild other(child);
  SweepRows after = base_;
  try {
    SweepWriter writer(Open("Sweep"));
    directory->StartTransaction(false);
    for (const SweepOp& op : LargeTransaction()) {
      writer.Do(op);
      ApplySweepOp(after, op);
    }
    directory->Commit(true, false, false);
  } catch (const EKORVELEngineError& error) {
    ADD_FAILURE() << "the transaction failed: " << error.ErrorCode;
    directory->Rollback(false);
  }
  cursors.clear();
  other.Finish();
  EXPECT_GT(other.Waits, 0u);
  EXPECT_EQ(ReadInChild(after), 0);
  EXPECT_FALSE(SideFileExists());
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, TransactionSpillTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Encrypted" : "Plain"; });

}  // namespace
