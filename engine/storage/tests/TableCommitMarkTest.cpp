// The commit mark decides whether the next owner of a journal keeps or puts back its
// write: it may say "committed" only for a whole mark of a commit whose every mark is
// there, and it goes only once none of its journals still guards the write it names.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/TTableJournal.h"
#include "engine/storage/TableCommitMark.h"
#include "engine/storage/tests/CommitSweepTables.h"
#include "platform/tests/TempTestFolder.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class CommitMarkTest : public ::testing::Test {
 protected:
  // A journal at `path` guarding the write with `stamp`: one sealed segment.
  static void WriteJournal(const std::string& path, uint64_t stamp) {
    TJournalSegment segment;
    segment.SetStamp(stamp);
    const uint8_t old[] = {1, 2, 3};
    segment.AddRun(kJournalData, 0, old);
    const std::span<const uint8_t> image = segment.Seal();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                               static_cast<std::streamsize>(image.size()));
  }

  // Journal `a` guarding write 11 and `b` write 22, named by one commit's marks.
  static void MarkTwoFolders(TTableCommitMark& mark, const std::string& a, const std::string& b) {
    WriteJournal(a, 11);
    WriteJournal(b, 22);
    ASSERT_TRUE(mark.Write({{a, 11}, {b, 22}}, false));
  }

  platform::TempTestFolder folder;
  platform::TempTestFolder other;
};

TEST_F(CommitMarkTest, OnlyAWholeMarkOfTheJournalsWriteSaysCommitted) {
  const std::string a = folder.Linux("A.JNL");
  const std::string b = folder.Linux("B.JNL");
  WriteJournal(a, 11);
  WriteJournal(b, 22);
  EXPECT_FALSE(JournalCommitted(a, 11)) << "no mark yet";
  TTableCommitMark mark;
  ASSERT_TRUE(mark.Write({{a, 11}, {b, 22}}, true));
  ASSERT_EQ(CommitMarkFiles(folder.Path()).size(), 1u) << "one folder, one mark";
  EXPECT_TRUE(JournalCommitted(a, 11));
  EXPECT_TRUE(JournalCommitted(b, 22));
  EXPECT_FALSE(JournalCommitted(a, 12)) << "another write of the same journal";
  EXPECT_FALSE(JournalCommitted(folder.Linux("C.JNL"), 11)) << "another journal with the stamp";

  // A mark cut short by a kill while it was written is no mark.
  const std::string path = CommitMarkFiles(folder.Path()).front();
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(std::filesystem::file_size(path) - 1)), 0);
  EXPECT_FALSE(JournalCommitted(a, 11));
}

TEST_F(CommitMarkTest, TablesInTwoFoldersNeedBothMarks) {
  const std::string a = folder.Linux("A.JNL");
  const std::string b = other.Linux("B.JNL");
  TTableCommitMark mark;
  MarkTwoFolders(mark, a, b);
  EXPECT_TRUE(JournalCommitted(a, 11));
  EXPECT_TRUE(JournalCommitted(b, 22));
  // A kill before the second folder's mark was written: neither table keeps the write.
  ASSERT_EQ(::unlink(CommitMarkFiles(other.Path()).front().c_str()), 0);
  EXPECT_FALSE(JournalCommitted(a, 11));
  EXPECT_FALSE(JournalCommitted(b, 22));
}

TEST_F(CommitMarkTest, AMarkGoesOnceNoneOfItsJournalsGuardsItsWrite) {
  const std::string a = folder.Linux("A.JNL");
  const std::string b = other.Linux("B.JNL");
  TTableCommitMark mark;
  MarkTwoFolders(mark, a, b);

  // A's owner cut its journal: B's still needs the marks.
  ASSERT_EQ(::unlink(a.c_str()), 0);
  RemoveSettledCommitMarks(a, 11);
  EXPECT_EQ(CommitMarkFiles(folder.Path()).size(), 1u);
  EXPECT_TRUE(JournalCommitted(b, 22));

  // B's journal now guards a later write of its own: the marks go from both folders.
  WriteJournal(b, 33);
  RemoveSettledCommitMarks(b, 22);
  EXPECT_TRUE(CommitMarkFiles(folder.Path()).empty());
  EXPECT_TRUE(CommitMarkFiles(other.Path()).empty());

  // The commit's own removal.
  TTableCommitMark next;
  ASSERT_TRUE(next.Write({{a, 44}, {b, 33}}, false));
  next.Remove();
  EXPECT_TRUE(CommitMarkFiles(folder.Path()).empty());
}

}  // namespace
