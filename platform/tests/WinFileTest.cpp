/*
 * Checks file calls in the Windows manner on Linux files: opening with share modes, reading and
 * writing at offsets, byte range locks, and moving, copying, deleting and finding by name. Most
 * tests make files through the fixture's temporary folder, act on them by their Windows names, and
 * look at the outcome through the Linux names. Conflicts are tried between two handles of one
 * process, between threads and against a child process. A refused call is followed by a look at
 * the last error and often at the file's contents, which must be unchanged.
 */
#include "platform/files/WinFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder and short ways to name, fill and open files in it. Both
// open helpers ask for reading and writing of an existing file and differ only in what they share:
// OpenShared lets others read and write, OpenExclusive lets nobody in. The caller closes the
// handle.
class WinFileTest : public ::testing::Test {
 protected:
  std::string Win(const std::string& name) const { return folder_.Win(name); }
  std::string Linux(const std::string& name) const { return folder_.Linux(name); }

  void WriteText(const std::string& name, const std::string& text) const { folder_.WriteText(name, text); }
  std::string ReadText(const std::string& name) const { return folder_.ReadText(name); }

  WinHandle OpenShared(const std::string& name) const {
    return WinCreateFile(Win(name), kGenericRead | kGenericWrite, kFileShareRead | kFileShareWrite,
                         WinCreation::OpenExisting, 0);
  }
  WinHandle OpenExclusive(const std::string& name) const {
    return WinCreateFile(Win(name), kGenericRead | kGenericWrite, 0, WinCreation::OpenExisting, 0);
  }

  TempTestFolder folder_;
};

}  // namespace

TEST_F(WinFileTest, ShareModesBetweenTwoOpensOfOneProcess) {
  struct Case {
    // A share mode works in both directions: a first open that shares nothing keeps out the
    // second, and a second that shares nothing is refused because the first is there. Both opens
    // ask only for reading, which is why a first share of reading alone is enough in the second
    // case.
    uint32_t firstShare, secondShare;
    bool secondOpens;
  } cases[] = {
      {kFileShareRead | kFileShareWrite, kFileShareRead | kFileShareWrite, true},
      {kFileShareRead, kFileShareRead | kFileShareWrite, true},
      {0, kFileShareRead | kFileShareWrite, false},
      {kFileShareRead | kFileShareWrite, 0, false},
      {0, 0, false},
  };
  WriteText("t.dat", "x");
  for (const Case& c : cases) {
    WinHandle first = WinCreateFile(Win("t.dat"), kGenericRead, c.firstShare, WinCreation::OpenExisting, 0);
    ASSERT_GT(first, 0);
    WinHandle second = WinCreateFile(Win("t.dat"), kGenericRead, c.secondShare, WinCreation::OpenExisting, 0);
    EXPECT_EQ(second > 0, c.secondOpens) << c.firstShare << "/" << c.secondShare;
    if (second > 0) {
      WinCloseHandle(second);
    } else {
      EXPECT_EQ(WinLastError(), kWinSharingViolation);
    }
    // The first handle is closed in each round, or its share mode would spill over into the next
    // case.
    WinCloseHandle(first);
  }
}

TEST_F(WinFileTest, CreateAlwaysNeverClobbersAHeldFile) {
  WriteText("held.dat", "precious");
  WinHandle holder = OpenShared("held.dat");
  ASSERT_GT(holder, 0);
  // CreateAlways empties an existing file, so the refusal has to come before the emptying; the
  // contents are checked for that.
  EXPECT_LT(WinCreateFile(Win("held.dat"), kGenericRead | kGenericWrite, 0, WinCreation::CreateAlways, 0), 0);
  EXPECT_EQ(WinLastError(), kWinSharingViolation);
  EXPECT_EQ(ReadText("held.dat"), "precious");
  WinCloseHandle(holder);

  WinHandle created = WinCreateFile(Win("held.dat"), kGenericRead | kGenericWrite, 0, WinCreation::CreateAlways, 0);
  ASSERT_GT(created, 0);
  // Once the holder is gone the same call succeeds, and size 0 shows that the old text was
  // dropped.
  EXPECT_EQ(WinGetFileSize(created), 0);
  WinCloseHandle(created);
}

TEST_F(WinFileTest, CreateNewRefusesAnExistingFile) {
  WinHandle h = WinCreateFile(Win("New.tmp"), kGenericRead | kGenericWrite, 0, WinCreation::CreateNew, 0);
  ASSERT_GT(h, 0);
  WinCloseHandle(h);
  EXPECT_TRUE(fs::exists(Linux("New.tmp")));  // the case given is kept
  // The name differs only in case from New.tmp, so it counts as existing.
  EXPECT_LT(WinCreateFile(Win("NEW.TMP"), kGenericRead | kGenericWrite, 0, WinCreation::CreateNew, 0), 0);
  EXPECT_EQ(WinLastError(), EEXIST);
}

// The system lets root write to a file without write bits, so a refusal that also holds for root
// must come from looking at the mode itself.
TEST_F(WinFileTest, ReadOnlyAttributeIsTheAbsenceOfWriteBitsAlsoForRoot) {
  WriteText("ro.dat", "abc");
  ::chmod(Linux("ro.dat").c_str(), 0444);
  EXPECT_EQ(WinGetFileAttributes(Win("ro.dat")), static_cast<int32_t>(kFileAttributeReadOnly));
  EXPECT_LT(OpenShared("ro.dat"), 0);
  EXPECT_EQ(WinLastError(), EACCES);
  EXPECT_LT(WinCreateFile(Win("ro.dat"), kGenericWrite, 0, WinCreation::CreateAlways, 0), 0);
  EXPECT_FALSE(WinDeleteFile(Win("ro.dat")));
  EXPECT_EQ(WinLastError(), EACCES);
  // Asking for reading alone still works on a read-only file.
  WinHandle reader = WinCreateFile(Win("ro.dat"), kGenericRead, kFileShareRead, WinCreation::OpenExisting, 0);
  ASSERT_GT(reader, 0);
  char buffer[8] = {};
  // The buffer takes 8 bytes but the file has 3, and the count returned is what was read.
  EXPECT_EQ(WinReadFileAt(reader, 0, buffer, sizeof buffer), 3);
  WinCloseHandle(reader);
  EXPECT_EQ(ReadText("ro.dat"), "abc");

  ::chmod(Linux("ro.dat").c_str(), 0644);
  EXPECT_EQ(WinGetFileAttributes(Win("ro.dat")), static_cast<int32_t>(kFileAttributeNormal));
  // Attributes are returned as a signed number so that -1 can stand for failure.
  EXPECT_EQ(WinGetFileAttributes(Win("missing.dat")), -1);
  EXPECT_EQ(WinLastError(), ENOENT);
  EXPECT_EQ(WinGetFileAttributes(LinuxPathToWin(folder_.Path())), static_cast<int32_t>(kFileAttributeDirectory));
}

TEST_F(WinFileTest, ReadWriteAtOffsetsAndSetTheSize) {
  WinHandle h = WinCreateFile(Win("rw.dat"), kGenericRead | kGenericWrite, 0, WinCreation::CreateAlways,
                              kFileFlagSequentialScan);
  ASSERT_GT(h, 0);
  EXPECT_EQ(WinWriteFileAt(h, 0, "0123456789", 10), 10);
  // The ten bytes are cut to "012345".
  EXPECT_TRUE(WinSetFileSize(h, 6));
  EXPECT_EQ(WinGetFileSize(h), 6);
  char buffer[10] = {};
  // Six bytes less the offset of 2 leave 4, though 10 were asked for.
  EXPECT_EQ(WinReadFileAt(h, 2, buffer, 10), 4);  // short only at the end
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // Reading at the end gives 0, which is not an error; failure is -1.
  EXPECT_EQ(WinReadFileAt(h, 6, buffer, 10), 0);
  EXPECT_EQ(WinReadFileAt(h, -1, buffer, 1), -1);
  EXPECT_EQ(WinLastError(), EINVAL);
  EXPECT_EQ(WinWriteFileAt(h, -1, "x", 1), -1);
  EXPECT_FALSE(WinSetFileSize(h, -1));
  // The refused write and the refused resize left the size as it was.
  EXPECT_EQ(WinGetFileSize(h), 6);
  EXPECT_TRUE(WinFlushFileBuffers(h));
  EXPECT_TRUE(WinCloseHandle(h));
  // A closed handle is refused by later calls with EBADF, and closing it again does no more than
  // fail.
  EXPECT_FALSE(WinCloseHandle(h));
  EXPECT_EQ(WinLastError(), EBADF);
  EXPECT_EQ(WinReadFileAt(h, 0, buffer, 1), -1);
  EXPECT_EQ(WinGetFileSize(h), -1);
}

// Many handles read in turn each reach their own file, and a handle closed by one thread
// is refused on every other thread that used it before, while the rest stay usable.
TEST_F(WinFileTest, HandlesStayApartAndAClosedHandleIsRefusedOnEveryThread) {
  constexpr int kFiles = 7;  // more than a thread keeps at hand
  std::vector<WinHandle> handles;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "h" + std::to_string(i) + ".dat";
    // File i holds the single letter 'a' + i, so a read that reached another handle's file would
    // show the wrong letter.
    WriteText(name, std::string(1, static_cast<char>('a' + i)));
    handles.push_back(OpenShared(name));
    ASSERT_GT(handles.back(), 0);
  }
  const auto readsOwnFile = [&](int i) {
    char c = 0;
    return WinReadFileAt(handles[i], 0, &c, 1) == 1 && c == 'a' + i;
  };
  // Going round several times brings each handle back after six others were used, when a thread
  // may no longer have it at hand.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(readsOwnFile(i)) << round << " " << i;
  }
  // Keeps the two threads in step: 1 means that the other thread has used its handles, 2 that
  // handle 0 has been closed. Both sides wait for the other's number.
  std::atomic<int> step{0};
  std::thread other([&] {
    // Handle 0 must be used on this thread before it is closed elsewhere; otherwise the later
    // refusal would not show that a remembered handle is given up.
    EXPECT_TRUE(readsOwnFile(0));
    EXPECT_TRUE(readsOwnFile(1));
    step = 1;
    while (step != 2) std::this_thread::yield();
    char c = 0;
    EXPECT_EQ(WinReadFileAt(handles[0], 0, &c, 1), -1);
    // The error is read on the thread whose call failed.
    EXPECT_EQ(WinLastError(), EBADF);
    EXPECT_FALSE(WinLockFile(handles[0], 0, 1));
    EXPECT_TRUE(readsOwnFile(1));
  });
  while (step != 1) std::this_thread::yield();
  EXPECT_TRUE(WinCloseHandle(handles[0]));
  step = 2;
  other.join();
  EXPECT_EQ(WinGetFileSize(handles[0]), -1);
  // Starts at 1 because handle 0 is closed already.
  for (int i = 1; i < kFiles; ++i) {
    EXPECT_TRUE(readsOwnFile(i)) << i;
    EXPECT_TRUE(WinCloseHandle(handles[i]));
  }
}

// Two handles of one file see each other's writes at once; a write past the end
// leaves a zero-filled gap.
TEST_F(WinFileTest, HandlesShareTheContentsAndGapsReadAsZero) {
  // The first open shares reading and writing, as the second one could not succeed otherwise.
  WinHandle a = WinCreateFile(Win("ptr.dat"), kGenericRead | kGenericWrite, kFileShareRead | kFileShareWrite,
                              WinCreation::CreateAlways, 0);
  ASSERT_GT(a, 0);
  WinHandle b = OpenShared("ptr.dat");
  ASSERT_GT(b, 0);
  EXPECT_EQ(WinWriteFileAt(a, 0, "abcdef", 6), 6);
  char buffer[8] = {};
  EXPECT_EQ(WinReadFileAt(b, 0, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  EXPECT_EQ(WinWriteFileAt(a, 8, "z", 1), 1);
  // The file is now 9 bytes long: six letters, two zero bytes at 6 and 7, and the z at 8. From
  // offset 2 that leaves 7 bytes.
  EXPECT_EQ(WinReadFileAt(b, 2, buffer, 8), 7);
  EXPECT_EQ(std::string(buffer, 7), std::string("cdef\0\0z", 7));
  EXPECT_TRUE(WinCloseHandle(a));
  EXPECT_TRUE(WinCloseHandle(b));
}

TEST_F(WinFileTest, DeleteOnCloseRemovesTheFile) {
  WinHandle h = WinCreateFile(Win("scratch.tmp"), kGenericRead | kGenericWrite, 0, WinCreation::CreateAlways,
                              kFileFlagDeleteOnClose | kFileAttributeTemporary);
  ASSERT_GT(h, 0);
  // The file keeps its name while the handle is open and goes only with the close.
  EXPECT_TRUE(fs::exists(Linux("scratch.tmp")));
  WinCloseHandle(h);
  EXPECT_FALSE(fs::exists(Linux("scratch.tmp")));
}

// A byte that is already locked is refused even to the handle that holds it, and a range is
// released only by the same start and length it was locked with.
TEST_F(WinFileTest, LocksOfOneHandleRefuseHeldBytesAndUnlockOnlyExactRanges) {
  struct Case {
    uint64_t start, length;
    bool locks;
  } cases[] = {
      {0xFFFFFFFF, 1, false},           // the held byte itself
      {0xFFFFFFF0, 16, false},          // covers the held byte
      {0xFFFEFFFF, 65536, true},        // the writer range ends just before it
      {0x100000000ull, 1, true},        // after it
      {0xFFFFFFFE, 2, false},           // starts before, ends on it
      {5, 0, false},                    // nothing to lock
      {~0ull, 1, false},                // beyond the largest offset
  };
  WriteText("lk.dat", "");
  WinHandle h = OpenShared("lk.dat");
  ASSERT_GT(h, 0);
  // The file is empty, so this byte lies far beyond its end; locking does not need the bytes to
  // exist. The lock stays in place while the cases run.
  ASSERT_TRUE(WinLockFile(h, 0xFFFFFFFF, 1));
  for (const Case& c : cases) {
    bool locked = WinLockFile(h, c.start, c.length);
    EXPECT_EQ(locked, c.locks) << std::hex << c.start << "+" << c.length;
    if (locked) {
      // Each range that was locked is released again, so that a case meets only the one held byte.
      EXPECT_TRUE(WinUnlockFile(h, c.start, c.length));
    }
  }
  // This range touches the held byte but is not the range that was locked, so nothing is released
  // and the exact unlock below still succeeds.
  EXPECT_FALSE(WinUnlockFile(h, 0xFFFFFFFE, 2));
  EXPECT_EQ(WinLastError(), kWinNotLocked);
  EXPECT_TRUE(WinUnlockFile(h, 0xFFFFFFFF, 1));
  EXPECT_FALSE(WinUnlockFile(h, 0xFFFFFFFF, 1));
  WinCloseHandle(h);
}

TEST_F(WinFileTest, LocksOfTwoHandlesOfOneProcessExcludeEachOther) {
  WriteText("lk.dat", "");
  WinHandle a = OpenShared("lk.dat");
  WinHandle b = OpenShared("lk.dat");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_TRUE(WinLockFile(a, 0xFFFF1234, 1));
  // The range runs from 0xFFFEFFFF to 0xFFFFFFFE and so takes in the byte 0xFFFF1234 that the
  // other handle holds.
  EXPECT_FALSE(WinLockFile(b, 0xFFFEFFFF, 65536));
  // This byte comes right after that range and is free, so the handles exclude each other by bytes
  // and not by whole files.
  EXPECT_TRUE(WinLockFile(b, 0xFFFFFFFF, 1));
  WinCloseHandle(a);  // closing releases what a held
  // This range ends at 0xFFFFFFFD and again covers 0xFFFF1234, which is free only because its
  // holder was closed.
  EXPECT_TRUE(WinLockFile(b, 0xFFFEFFFF, 65535));
  WinCloseHandle(b);
}

TEST_F(WinFileTest, AnotherProcessesHoldsAndLocksAreRespected) {
  WriteText("shared.dat", "data");
  // The child does not close its handle, so it keeps both the open file and the lock until it
  // ends.
  ChildProcess child([&] {
    WinHandle h = OpenShared("shared.dat");
    return h > 0 && WinLockFile(h, 0xFFFFFFFF, 1);
  });
  ASSERT_TRUE(child.Ready());

  WinHandle mine = OpenShared("shared.dat");
  ASSERT_GT(mine, 0);
  EXPECT_FALSE(WinLockFile(mine, 0xFFFFFFFF, 1));
  // One byte longer than the 65536 that would end just before the child's lock, so the range
  // reaches 0xFFFFFFFF and is refused.
  EXPECT_FALSE(WinLockFile(mine, 0xFFFEFFFF, 65536 + 1));
  EXPECT_TRUE(WinLockFile(mine, 0xFFFFFFFE, 1));
  // Closed before the refusals below, so that the child's hold alone accounts for them.
  WinCloseHandle(mine);

  // Each attempt needs the file to itself, which a holder in another process prevents even though
  // that holder shares reading and writing.
  struct Refusal {
    const char* what;
    std::function<bool()> attempt;
  } refusals[] = {
      {"exclusive open", [&] { return OpenExclusive("shared.dat") > 0; }},
      {"create always",
       [&] {
         return WinCreateFile(Win("shared.dat"), kGenericRead | kGenericWrite, 0, WinCreation::CreateAlways, 0) > 0;
       }},
      {"delete", [&] { return WinDeleteFile(Win("shared.dat")); }},
      {"move", [&] { return WinMoveFile(Win("shared.dat"), Win("moved.dat")); }},
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(r.attempt()) << r.what;
    EXPECT_EQ(WinLastError(), kWinSharingViolation) << r.what;
  }
  EXPECT_EQ(ReadText("shared.dat"), "data");

  EXPECT_EQ(child.Finish(), 0);
  // With the child gone, its hold and its lock are gone too, so an exclusive open and the same
  // lock succeed.
  WinHandle after = OpenExclusive("shared.dat");
  ASSERT_GT(after, 0);
  EXPECT_TRUE(WinLockFile(after, 0xFFFFFFFF, 1));
  WinCloseHandle(after);
}

TEST_F(WinFileTest, ExclusiveHolderInAnotherProcessRefusesASharedOpen) {
  WriteText("ex.dat", "");
  // The child opens without sharing, so even an open that shares everything is refused until it
  // ends.
  ChildProcess child([&] { return OpenExclusive("ex.dat") > 0; });
  ASSERT_TRUE(child.Ready());
  EXPECT_LT(OpenShared("ex.dat"), 0);
  EXPECT_EQ(WinLastError(), kWinSharingViolation);
  EXPECT_EQ(child.Finish(), 0);
  WinHandle h = OpenShared("ex.dat");
  EXPECT_GT(h, 0);
  WinCloseHandle(h);
}

TEST_F(WinFileTest, MoveRefusesAnExistingTarget) {
  WriteText("a.dat", "A");
  WriteText("b.dat", "B");
  // The target is given in another case than b.dat and still counts as existing.
  EXPECT_FALSE(WinMoveFile(Win("a.dat"), Win("B.DAT")));
  EXPECT_EQ(WinLastError(), EEXIST);
  EXPECT_EQ(ReadText("b.dat"), "B");
  EXPECT_FALSE(WinMoveFile(Win("missing.dat"), Win("c.dat")));
  EXPECT_EQ(WinLastError(), ENOENT);

  EXPECT_TRUE(WinMoveFile(Win("A.DAT"), Win("c.dat")));
  EXPECT_FALSE(fs::exists(Linux("a.dat")));
  EXPECT_EQ(ReadText("c.dat"), "A");

  // A change of letter case only renames the file.
  EXPECT_TRUE(WinMoveFile(Win("c.dat"), Win("C.Dat")));
  EXPECT_EQ(ReadText("C.Dat"), "A");
  EXPECT_FALSE(fs::exists(Linux("c.dat")));
}

// A move to another file system copies the file and deletes it; the mover's own hold
// on the source must not keep its copy from reading it.
TEST_F(WinFileTest, MoveToAnotherFileSystemCopiesAndDeletes) {
  struct stat here, shm;
  // The move crosses file systems only if the two device numbers differ; with the same number it
  // would be a plain rename and the test would show nothing.
  if (::stat(folder_.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  char tmpl[] = "/dev/shm/korveltestXXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string other = tmpl;
  WriteText("far.dat", "moved");
  const bool moved = WinMoveFile(Win("far.dat"), LinuxPathToWin(other + "/far.dat"));
  // The error is kept right away, before the reading and clearing up that follow.
  const int error = WinLastError();
  std::ifstream in(other + "/far.dat", std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(in)), {});
  // This folder lies outside the fixture's, so it is removed here, and before the checks.
  fs::remove_all(other);
  EXPECT_TRUE(moved) << std::strerror(error);
  EXPECT_EQ(contents, "moved");
  EXPECT_FALSE(fs::exists(Linux("far.dat")));
}

TEST_F(WinFileTest, DeleteRefusesFoldersAndHeldFiles) {
  fs::create_directory(Linux("sub"));
  EXPECT_FALSE(WinDeleteFile(Win("sub")));
  EXPECT_FALSE(WinDeleteFile(Win("none.dat")));
  EXPECT_EQ(WinLastError(), ENOENT);
  WriteText("d.dat", "x");
  WinHandle h = OpenShared("d.dat");
  // The holder is in the same process and the name is in another case; the file is still
  // recognised as held.
  EXPECT_FALSE(WinDeleteFile(Win("D.DAT")));
  EXPECT_EQ(WinLastError(), kWinSharingViolation);
  WinCloseHandle(h);
  EXPECT_TRUE(WinDeleteFile(Win("D.DAT")));
  EXPECT_FALSE(fs::exists(Linux("d.dat")));
}

TEST_F(WinFileTest, CopyKeepsContentsAndAttributes) {
  // Two full blocks of 65536 bytes and 7 more, so a copy made in blocks of that size also has to
  // handle a short last one.
  std::string big(65536 * 2 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  WriteText("src.dat", big);
  ::chmod(Linux("src.dat").c_str(), 0444);
  // With true as the last argument the copy fails if the target exists; with false it may
  // overwrite it.
  ASSERT_TRUE(WinCopyFile(Win("SRC.DAT"), Win("dst.dat"), true));
  EXPECT_EQ(ReadText("dst.dat"), big);
  EXPECT_EQ(WinGetFileAttributes(Win("dst.dat")), static_cast<int32_t>(kFileAttributeReadOnly));
  // The time of the last change is carried over as well, not set to the moment of the copy.
  EXPECT_EQ(fs::last_write_time(Linux("dst.dat")), fs::last_write_time(Linux("src.dat")));

  EXPECT_FALSE(WinCopyFile(Win("src.dat"), Win("dst.dat"), true));
  EXPECT_EQ(WinLastError(), EEXIST);
  EXPECT_FALSE(WinCopyFile(Win("src.dat"), Win("dst.dat"), false));  // the target is read-only
  ::chmod(Linux("dst.dat").c_str(), 0644);
  WriteText("small.dat", "s");
  EXPECT_TRUE(WinCopyFile(Win("small.dat"), Win("dst.dat"), false));
  // One byte replaces the 131079 copied before, so nothing of the longer contents may remain
  // behind it.
  EXPECT_EQ(ReadText("dst.dat"), "s");
}

TEST_F(WinFileTest, FindMatchesNamesWithoutRegardToCase) {
  for (const char* name : {"Tb.DAT", "tb.IDX", "other.dat", "noext"}) WriteText(name, "12");
  fs::create_directory(Linux("Folder"));
  // The names are expected in alphabetical order without regard to case and in the spelling on
  // disk. "*.*" also matches names that have no dot, such as noext and Folder.
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.dat", {"other.dat", "Tb.DAT"}},
      {"TB.*", {"Tb.DAT", "tb.IDX"}},
      {"t?.idx", {"tb.IDX"}},
      {"*.*", {"Folder", "noext", "other.dat", "Tb.DAT", "tb.IDX"}},
      {"tb.dat", {"Tb.DAT"}},
      {"none*", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const WinFindData& f : WinFindFiles(Win(c.pattern))) names.push_back(f.Name);
    EXPECT_EQ(names, c.names) << c.pattern;
  }
  std::vector<WinFindData> one = WinFindFiles(Win("other.dat"));
  ASSERT_EQ(one.size(), 1u);
  // Every file here was written with the two characters "12".
  EXPECT_EQ(one[0].Size, 2);
  EXPECT_EQ(one[0].Attributes, kFileAttributeNormal);
  EXPECT_EQ(WinFindFiles(Win("folder"))[0].Attributes, kFileAttributeDirectory);
}

TEST(WinFolderTest, CreateAndRemoveDirectoryWorkOneLevelOnly) {
  TempTestFolder folder;
  EXPECT_FALSE(WinCreateDirectory(folder.Win("a\\b")));  // the parent is missing
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(WinCreateDirectory(folder.Win("a")));
  EXPECT_FALSE(WinCreateDirectory(folder.Win("A")));  // names match without case
  EXPECT_EQ(errno, EEXIST);
  folder.WriteText("a/mine.txt", "mine");
  EXPECT_FALSE(WinRemoveDirectory(folder.Win("a")));
  // A folder with something in it is refused, so mine.txt is not lost.
  EXPECT_EQ(errno, ENOTEMPTY);
  fs::create_directory_symlink(folder.Linux("a"), folder.Linux("link"));
  // A link to a folder does not count as a folder, so neither the link nor what it points to is
  // removed.
  EXPECT_FALSE(WinRemoveDirectory(folder.Win("link")));
  EXPECT_EQ(errno, ENOTDIR);
  fs::remove(folder.Linux("a/mine.txt"));
  // The folder is empty now; the other case and the backslash at the end make no difference.
  EXPECT_TRUE(WinRemoveDirectory(folder.Win("A\\")));
  EXPECT_FALSE(fs::exists(folder.Linux("a")));
}
