// Backup and restore on a program folder of plain files: a backup, a change and a
// restore give every file of the layout back byte for byte; names are cleaned and
// refused; a held live file stops a restore with nothing changed; and processes
// killed after each file step leave, after the start's recovery, either the old
// state or the new one, never a mix.
#include "stats/BackupRestore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/tests/HoldingChild.h"

using namespace stats;
using platform::Gbk;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // path below the root -> bytes

// The names in which two trees differ (missing, extra or other bytes), "" when equal.
std::string Differences(const Files& found, const Files& expected) {
  std::string names;
  for (const auto& [name, bytes] : found) {
    const auto other = expected.find(name);
    if (other == expected.end()) names += " extra:" + name;
    else if (other->second != bytes) names += " changed:" + name;
  }
  for (const auto& [name, bytes] : expected) {
    if (!found.count(name)) names += " missing:" + name;
  }
  return names;
}

const char* const kPublic[] = {"tb.dat", "tb.idx", "user.dat", "user.idx", "alldw.dat", "alldw.idx", "data.dat"};
const char* const kSet[] = {"data.dat", "data.blb", "data.idx", "zb.dat", "zb.blb", "zb.idx"};

class BackupRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files the layout leaves out.
    Write("public/tb.blb", "catalogue memo");
    Write("data/1/tmp.dat", "old data table");
    Write("data/x.y/data.dat", "a folder with an extension");
    Write("data/plain", "a file among the sets");
    FillLayout({"1", "2"});
  }
  std::string ExeDir() const { return platform::IncludeTrailingBackslash(folder.Win("")); }
  void Write(const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(folder.Linux(name)).parent_path());
    folder.WriteText(name, bytes);
  }
  // New random contents for every layout file of the sets (set 2 without its blobs).
  void FillLayout(const std::vector<std::string>& sets) {
    const auto random = [this] {
      std::string bytes(random_() % 300, '\0');
      for (char& c : bytes) c = static_cast<char>(random_());
      return bytes;
    };
    for (const char* name : kPublic) Write(std::string("public/") + name, random());
    for (const std::string& set : sets) {
      for (const char* name : kSet) {
        if (set != "2" || std::string(name).find(".blb") == std::string::npos) Write("data/" + set + "/" + name, random());
      }
    }
  }
  // Every file below `below` (a folder of the test folder).
  Files Tree(const std::string& below) const {
    Files files;
    const fs::path root = folder.Linux(below);
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), root).string()] = folder.ReadText(fs::relative(entry.path(), folder.Path()).string());
    }
    return files;
  }
  // The layout files of the program folder, as a backup holds them.
  Files Layout() const {
    Files files;
    for (const auto& [name, bytes] : Tree("")) {
      const fs::path path(name);
      const std::string top = path.begin()->string();
      const bool set = top == "data" && std::distance(path.begin(), path.end()) == 3 &&
                       std::next(path.begin())->string().find('.') == std::string::npos &&
                       std::find(std::begin(kSet), std::end(kSet), path.filename().string()) != std::end(kSet);
      const bool pub = top == "public" && std::find(std::begin(kPublic), std::end(kPublic), path.filename().string()) !=
                                              std::end(kPublic);
      if (set || pub) files[name] = bytes;
    }
    return files;
  }
  bool Exists(const std::string& name) const {
    struct stat st {};
    return ::lstat(folder.Linux(name).c_str(), &st) == 0;
  }
  void ExpectNoWorkFolders() const {
    for (const char* name : {"backup.tmp", "backup.old", "restore.tmp"}) EXPECT_FALSE(Exists(name)) << name;
  }

  platform::TempTestFolder folder;
  std::mt19937 random_{7};
};

TEST_F(BackupRestoreTest, BackupChangeAndRestoreGiveEveryFileBack) {
  const Files before = Layout();
  BackupRestore job(ExeDir());
  std::vector<std::string> copied;
  job.onCopy = [&](const std::string& file) { copied.push_back(file); };
  ASSERT_EQ(job.Backup("b"), BackupRestore::Result::Done);
  EXPECT_EQ(Differences(Tree("backup/b"), before), "");
  EXPECT_EQ(copied.front(), ExeDir() + "public\\tb.dat");
  EXPECT_EQ(copied.size(), before.size());
  ExpectNoWorkFolders();

  // The change: every file new, set 2 gone, a set only here, a file the layout leaves out.
  FillLayout({"1", "9"});
  fs::remove_all(folder.Linux("data/2"));
  Write("public/tb.blb", "changed memo");
  Files localOnly = Layout();
  std::erase_if(localOnly, [](const auto& file) { return file.first.rfind("data/9/", 0) != 0; });

  int closed = 0;
  ASSERT_EQ(job.Restore("b", [&] { ++closed; }), BackupRestore::Result::Done);
  EXPECT_EQ(closed, 1);
  Files expected = before;
  expected.insert(localOnly.begin(), localOnly.end());
  EXPECT_EQ(Differences(Layout(), expected), "");
  EXPECT_EQ(folder.ReadText("public/tb.blb"), "changed memo");
  ExpectNoWorkFolders();

  // A second backup under the name replaces the first whole.
  fs::remove(folder.Linux("data/1/zb.blb"));
  ASSERT_EQ(job.Backup("b"), BackupRestore::Result::Done);
  EXPECT_EQ(Differences(Tree("backup/b"), Layout()), "");
  ExpectNoWorkFolders();
}

TEST_F(BackupRestoreTest, NamesAreCleanedAndEscapingOnesRefused) {
  EXPECT_EQ(BackupFolderName("2015/3/2"), "201532");
  EXPECT_EQ(BackupFolderName("a\\b/c"), "abc");
  // The second byte of a GBK character is no "\".
  const std::string withTrail5C = Gbk("乗");
  ASSERT_EQ(withTrail5C, "\x81\x5C");
  EXPECT_EQ(BackupFolderName(withTrail5C + "/"), withTrail5C);
  EXPECT_EQ(DefaultBackupName(2015, 3, 2), Gbk("2015年3月2日"));

  for (const char* bad : {"", ".", "..", "c:x", "a\x01", "\x7F"}) EXPECT_FALSE(IsBackupName(bad)) << bad;
  for (const char* good : {"201532", "x.y", "...", " "}) EXPECT_TRUE(IsBackupName(good)) << good;

  BackupRestore job(ExeDir());
  ASSERT_EQ(job.Backup(BackupFolderName("2015/3/2")), BackupRestore::Result::Done);
  EXPECT_TRUE(fs::is_directory(folder.Linux("backup/201532/public")));
  const Files before = Tree("");
  for (const char* bad : {"", ".", ".."}) {
    EXPECT_EQ(job.Backup(bad), BackupRestore::Result::BadFolder) << bad;
    EXPECT_EQ(job.Restore(bad), BackupRestore::Result::BadFolder) << bad;
  }
  EXPECT_EQ(Differences(Tree(""), before), "");
}

TEST_F(BackupRestoreTest, FoldersThatAreNoBackupAreRefusedAndFailuresKeepThePreviousState) {
  BackupRestore job(ExeDir());
  Write("backup/file", "a plain file");
  EXPECT_EQ(job.Backup("file"), BackupRestore::Result::BadFolder);
  EXPECT_EQ(job.Restore("file"), BackupRestore::Result::BadFolder);
  EXPECT_EQ(job.Restore("missing"), BackupRestore::Result::BadFolder);
  fs::create_directory_symlink(folder.Linux("data"), folder.Linux("backup/link"));
  EXPECT_EQ(job.Restore("link"), BackupRestore::Result::BadFolder);

  ASSERT_EQ(job.Backup("b"), BackupRestore::Result::Done);
  const Files previous = Tree("backup/b");
  const Files live = Layout();
  // A public file missing: the backup fails and the previous one stays whole.
  fs::remove(folder.Linux("public/alldw.idx"));
  EXPECT_EQ(job.Backup("b"), BackupRestore::Result::Failed);
  EXPECT_EQ(Differences(Tree("backup/b"), previous), "");
  ExpectNoWorkFolders();
  // A backup that lacks one fails to restore and changes nothing.
  Write("public/alldw.idx", live.at("public/alldw.idx"));
  fs::remove(folder.Linux("backup/b/public/user.idx"));
  FillLayout({"1"});
  const Files changed = Layout();
  EXPECT_EQ(job.Restore("b"), BackupRestore::Result::Failed);
  EXPECT_EQ(Differences(Layout(), changed), "");
  ExpectNoWorkFolders();
}

TEST_F(BackupRestoreTest, ALiveFileAnotherProgramHoldsStopsTheRestoreWithNothingChanged) {
  BackupRestore job(ExeDir());
  ASSERT_EQ(job.Backup("b"), BackupRestore::Result::Done);
  FillLayout({"1", "2"});
  const Files changed = Layout();
  {
    fixtures::HoldingChild child(folder.Linux("data/2/zb.dat"));
    ASSERT_TRUE(child.Held());
    EXPECT_EQ(job.Restore("b"), BackupRestore::Result::Failed);
    EXPECT_EQ(Differences(Layout(), changed), "");
    ExpectNoWorkFolders();
  }
  EXPECT_EQ(job.Restore("b"), BackupRestore::Result::Done);
}

TEST_F(BackupRestoreTest, TheListShowsNamesWithoutDotsSorted) {
  for (const std::string& name : {std::string("b"), Gbk("2015年3月2日"), std::string("x.y"), std::string("A")})
    fs::create_directories(platform::WinPathToLinux(ExeDir() + "backup\\" + name));
  Write("backup/note", "a plain file");
  fs::create_directories(folder.Linux("backup/..\\x"));
  EXPECT_EQ(BackupNames(ExeDir()), (std::vector<std::string>{Gbk("2015年3月2日"), "A", "b", "note"}));
}

// Runs `job` in a child process that tells each file step and waits to go on; the
// child is killed after step `killAfter`. Returns whether it was killed (false: the
// job ended before that step) and whether the restore's mark was seen at any step.
struct KillOutcome {
  bool killed = false;
  bool markSeen = false;
};

KillOutcome RunKilledAfterStep(int killAfter, const std::string& markPath,
                               const std::function<void(const std::function<void()>&)>& job) {
  int steps[2], go[2];
  if (::pipe(steps) != 0 || ::pipe(go) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(steps[0]);
    ::close(go[1]);
    job([&] {
      char c = 's';
      if (::write(steps[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(3);
    });
    ::_exit(0);
  }
  ::close(steps[1]);
  ::close(go[0]);
  KillOutcome outcome;
  char c;
  for (int step = 1; ::read(steps[0], &c, 1) == 1; ++step) {
    struct stat st {};
    outcome.markSeen = outcome.markSeen || ::lstat(markPath.c_str(), &st) == 0;
    if (step == killAfter) {
      ::kill(pid, SIGKILL);
      outcome.killed = true;
      break;
    }
    if (::write(go[1], &c, 1) != 1) break;
  }
  ::close(steps[0]);
  ::close(go[1]);
  ::waitpid(pid, nullptr, 0);
  return outcome;
}

TEST_F(BackupRestoreTest, ARestoreKilledAfterAnyStepIsUndoneOrCompletedAtTheStart) {
  fs::remove_all(folder.Linux("data/2"));  // fewer files, fewer rounds
  ASSERT_EQ(BackupRestore(ExeDir()).Backup("b"), BackupRestore::Result::Done);
  const Files backup = Layout();
  FillLayout({"1", "3"});
  const Files old = Layout();
  Files backupAfter = backup;
  backupAfter.merge(Files(old));  // set 3 is only here and stays
  int beforeMark = 0, afterMark = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    const KillOutcome outcome = RunKilledAfterStep(n, folder.Linux("restore.tmp/restore.mark"), [&](auto tell) {
      BackupRestore job(ExeDir());
      job.onFileStep = tell;
      job.Restore("b");
    });
    RecoverBackupRestore(ExeDir());
    ExpectNoWorkFolders();
    if (!outcome.killed) break;
    if (outcome.markSeen) {
      ++afterMark;
      EXPECT_EQ(Differences(Layout(), backupAfter), "");
    } else {
      ++beforeMark;
      EXPECT_EQ(Differences(Layout(), old), "");
    }
    // The old state again for the next round.
    for (const auto& [name, bytes] : old) Write(name, bytes);
  }
  EXPECT_EQ(beforeMark, static_cast<int>(backup.size()));
  EXPECT_GT(afterMark, static_cast<int>(backup.size()));
}

TEST_F(BackupRestoreTest, ABackupKilledAfterAnyStepLeavesThePreviousOrTheNewBackupWhole) {
  fs::remove_all(folder.Linux("data/2"));  // fewer files, fewer rounds
  ASSERT_EQ(BackupRestore(ExeDir()).Backup("b"), BackupRestore::Result::Done);
  const Files previous = Tree("backup/b");
  FillLayout({"1"});
  const Files next = Layout();
  int previousKept = 0, nextIn = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    const KillOutcome outcome = RunKilledAfterStep(n, folder.Linux("backup.old"), [&](auto tell) {
      BackupRestore job(ExeDir());
      job.onFileStep = tell;
      job.Backup("b");
    });
    RecoverBackupRestore(ExeDir());
    ExpectNoWorkFolders();
    const Files found = Tree("backup/b");
    if (!outcome.killed) {
      EXPECT_EQ(Differences(found, next), "");
      break;
    }
    if (found == previous) ++previousKept;
    else if (found == next) ++nextIn;
    else ADD_FAILURE() << "a mix of two backups";
    if (found == next) {  // the previous backup again for the next round
      fs::remove_all(folder.Linux("backup/b"));
      for (const auto& [name, bytes] : previous) Write("backup/b/" + name, bytes);
    }
  }
  EXPECT_GE(previousKept, static_cast<int>(next.size()));
  EXPECT_GE(nextIn, 1);
}

}  // namespace
