// Folder trees removed and listed through their directory entries: nested and
// read-only folders go, links go without what they point at, a file or a link named
// as a folder stays, and names no Windows-form path can write are left alone.
#include "platform/files/FolderTree.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class FolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root.Linux("backup/a/sub/deeper"));
    root.WriteText("backup/a/top.dat", "1");
    root.WriteText("backup/a/sub/deeper/x.dat", "2");
    fs::create_directories(root.Linux("outside/keep"));
    root.WriteText("outside/keep/file", "mine");
  }
  bool Exists(const std::string& name) const {
    struct stat st {};
    return ::lstat(root.Linux(name).c_str(), &st) == 0;
  }

  TempTestFolder root;
};

TEST_F(FolderTreeTest, RemovesNestedAndReadOnlyFoldersAndLinksButNotTheirTargets) {
  fs::create_directories(root.Linux("backup/a/ro"));
  root.WriteText("backup/a/ro/in.dat", "3");
  ::chmod(root.Linux("backup/a/ro").c_str(), 0555);
  fs::create_directory_symlink(root.Linux("outside"), root.Linux("backup/a/link"));
  fs::create_symlink(root.Linux("outside/keep/file"), root.Linux("backup/a/sub/filelink"));

  EXPECT_TRUE(RemoveFolderTree(root.Win("backup\\A")));  // names resolve without case
  EXPECT_FALSE(Exists("backup/a"));
  EXPECT_TRUE(Exists("backup"));
  EXPECT_EQ(root.ReadText("outside/keep/file"), "mine");
}

TEST_F(FolderTreeTest, WhatCannotBeEnteredOrDeletedStays) {
  root.WriteText("backup/plain", "file");
  fs::create_directory_symlink(root.Linux("outside"), root.Linux("backup/dirlink"));
  EXPECT_FALSE(RemoveFolderTree(root.Win("backup\\plain")));
  EXPECT_FALSE(RemoveFolderTree(root.Win("backup\\dirlink")));
  EXPECT_FALSE(RemoveFolderTree(root.Win("backup\\missing")));
  EXPECT_FALSE(RemoveFolderTree(""));
  EXPECT_EQ(root.ReadText("backup/plain"), "file");
  EXPECT_TRUE(Exists("backup/dirlink"));
  EXPECT_EQ(root.ReadText("outside/keep/file"), "mine");

  // A read-only file and a file another open holds stay, and so does their folder;
  // the rest of the tree goes.
  root.WriteText("backup/a/readonly.dat", "r");
  ::chmod(root.Linux("backup/a/readonly.dat").c_str(), 0444);
  root.WriteText("backup/a/sub/held.dat", "h");
  const int held = ::open(root.Linux("backup/a/sub/held.dat").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  EXPECT_FALSE(RemoveFolderTree(root.Win("backup\\a")));
  ::close(held);
  EXPECT_TRUE(Exists("backup/a/readonly.dat"));
  EXPECT_TRUE(Exists("backup/a/sub/held.dat"));
  EXPECT_FALSE(Exists("backup/a/top.dat"));
  EXPECT_FALSE(Exists("backup/a/sub/deeper"));
}

TEST_F(FolderTreeTest, NamesNoPathCanWriteAreNeitherListedNorUsed) {
  // "..\x" is one Linux name; as a Windows-form path it would leave the folder.
  fs::create_directories(root.Linux("backup/a/..\\outside"));
  root.WriteText("backup/a/..\\outside/file", "inner");
  root.WriteText("backup/a/bell\x07", "b");
  root.WriteText(std::string("backup/a/\xFF\xFE"), "not utf-8");
  fs::create_directory_symlink(root.Linux("outside"), root.Linux("backup/a/link"));

  std::vector<FolderEntry> entries = ListFolderEntries(root.Win("backup\\a"));
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& x, const FolderEntry& y) { return x.name < y.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "link");
  EXPECT_FALSE(entries[0].folder);
  EXPECT_EQ(entries[1].name, "sub");
  EXPECT_TRUE(entries[1].folder);
  EXPECT_EQ(entries[2].name, "top.dat");
  EXPECT_TRUE(ListFolderEntries(root.Win("backup\\a\\link")).empty());

  EXPECT_FALSE(RemoveFolderTree(root.Win("backup\\a")));
  EXPECT_EQ(root.ReadText("backup/a/..\\outside/file"), "inner");
  EXPECT_TRUE(Exists("backup/a/bell\x07"));
  EXPECT_FALSE(Exists("backup/a/sub"));
  EXPECT_EQ(root.ReadText("outside/keep/file"), "mine");

  EXPECT_EQ(UsableEntryName("备份"), Gbk("备份"));
}

}  // namespace
