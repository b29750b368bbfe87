/*
 * Runs the whole update against temporary installations and checks what it leaves behind: program
 * files, modes, log, shortcuts, message texts and status texts. A test builds a folder with an
 * install log, calls Update with a typed path, then compares the result with the carried files.
 * The recorded dialogs, statuses and pump count persist between Update calls inside one test, so a
 * test that updates repeatedly clears what it is about to compare. Texts cross into the procedure
 * as GBK and are compared as UTF-8. The last test calls the folder check directly, without an
 * update.
 */
#include "updater/UpdateProcedure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/CommandOutput.h"
#include "platform/tests/ProgramWords.h"
#include "platform/settings/WinRegistry.h"
#include "updater/InstallLog.h"
#include "updater/tests/InstallationFixture.h"

namespace updater::tests {
namespace {

using platform::Gbk;

class UpdateProcedureTest : public InstallationFixture {
 protected:
  // Each call builds a fresh procedure from the fixture's files, so changes a test makes to them
  // take effect on the next call. The typed path goes in as GBK, and the folder is read only after
  // Run because a successful rename changes it.
  UpdateProcedure::Result Update(const std::string& typedUtf8) {
    UpdateProcedure procedure(files, {[&](const std::string& text) { statuses.push_back(platform::GbkToUtf8(text)); },
                                      [&] { ++pumps; }, {}});
    const UpdateProcedure::Result result = procedure.Run(Gbk(typedUtf8));
    folder = procedure.Folder();
    return result;
  }
  // Appended to by every Update and never cleared there, as is the pump count; a test that updates
  // twice sees both runs unless it clears them.
  std::vector<std::string> statuses;
  int pumps = 0;
  // Still in GBK, unlike the status texts; convert it before comparing it with a UTF-8 literal.
  std::string folder;
};

// The installer's log: GBK lines, any line end, a few bytes that are no GBK text.
const std::string kLog = Gbk(
                             "Title: Tovusys2014\r\n"
                             "Shortcut: 统计汇总系统Winzur 2014|统计汇总系统WINZUR2014\n"
                             "File Copy: D:\\TOVU2014\\TOVU2014.EXE\r\n"
                             "Made Dir: d:\\tovu2014\\public\r\n") +
                         "Other: D:\\Apps\\Tovu2014\\x\xff\x81\r\n"
                         "last line without end";

TEST_F(UpdateProcedureTest, FoldersAsTypedAreUpdatedAndRenamedOnlyWhenStandard) {
  struct Case {
    const char* typed;
    const char* made;       // Linux folder made under the test folder
    const char* endsIn;     // Linux folder the update ends in
    const char* finalWin;   // Folder() afterwards ("" : the typed folder's own Windows form)
    const char* logFolder;  // how the log's first path line reads afterwards
  };
  // The first three rows are renamed, and the drive letter stays as typed: "d:\tovu2014" ends as
  // "d:\Tovu2015". The last two keep their folder, so the log keeps its own spelling
  // "D:\TOVU2014", yet the program name in it still moves on to Tovu2015.exe.
  const Case cases[] = {
      {"D:\\Tovu2014", "d/Tovu2014", "d/Tovu2015", "D:\\Tovu2015", "D:\\Tovu2015\\Tovu2015.exe"},
      {"D:\\Tovu2014\\", "d/Tovu2014", "d/Tovu2015", "D:\\Tovu2015", "D:\\Tovu2015\\Tovu2015.exe"},
      {"d:\\tovu2014", "d/Tovu2014", "d/Tovu2015", "d:\\Tovu2015", "d:\\Tovu2015\\Tovu2015.exe"},
      // Only one trailing "\" goes: the folder is not the standard one and keeps its name.
      {"D:\\Tovu2014\\\\", "d/Tovu2014", "d/Tovu2014", "D:\\Tovu2014\\", "D:\\TOVU2014\\Tovu2015.exe"},
      {"D:\\Apps\\Tovu2014", "d/Apps/Tovu2014", "d/Apps/Tovu2014", "D:\\Apps\\Tovu2014",
       "D:\\TOVU2014\\Tovu2015.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A Tovu2015 folder left by the previous row would make the next rename be refused, so each
    // row starts with an empty drive.
    fs::remove_all(root.Linux("d"));
    MakeInstallation(root.Linux(c.made), kLog);
    dialogs.Clear();
    // Without this, the previous row's closing text could satisfy the check of the last status
    // below.
    statuses.clear();
    ASSERT_EQ(Update(c.typed), UpdateProcedure::Result::Completed) << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(platform::GbkToUtf8(folder), c.finalWin);
    const std::string ended = root.Linux(c.endsIn);
    EXPECT_EQ(ProgramFiles(ended), CarriedTargets());
    EXPECT_EQ(ModeOf(ended + "/Tovu2015"), 0755u);
    EXPECT_EQ(ModeOf(ended + "/vkqblank.dll"), 0644u);
    // The trailing CR LF pins the end of the path, so a longer name starting the same way does not
    // match. A failure prints the whole log.
    EXPECT_EQ(ReadBytes(ended + "/INSTALL.LOG").find(std::string("File Copy: ") + c.logFolder + "\r\n") !=
                  std::string::npos,
              true)
        << ReadBytes(ended + "/INSTALL.LOG");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"完成"});
    EXPECT_EQ(statuses.back(), "更新完成");
  }
}

// Three cases in which a folder named Tovu2014 keeps its name but still receives all carried
// files: no drive letter, a Linux path, and a new name that is already taken.
TEST_F(UpdateProcedureTest, AFolderWithoutDriveAndARefusedRenameAreUpdatedInPlace) {
  // Without a drive letter.
  MakeInstallation(root.Linux("plain/Tovu2014"), kLog);
  ASSERT_EQ(Update(platform::GbkToUtf8(root.Win("plain/Tovu2014"))), UpdateProcedure::Result::Completed);
  EXPECT_EQ(ProgramFiles(root.Linux("plain/Tovu2014")), CarriedTargets());

  // Typed as a Linux path closed by "/", as the folder field may show it: the same
  // folder, without the closing "/".
  MakeInstallation(root.Linux("linux/Tovu2014"), kLog);
  dialogs.Clear();
  ASSERT_EQ(Update(root.Linux("linux/Tovu2014/")), UpdateProcedure::Result::Completed);
  // Compared without conversion, which holds only while the path has the same bytes in GBK and
  // UTF-8, as ASCII does.
  EXPECT_EQ(folder, root.Linux("linux/Tovu2014"));
  EXPECT_EQ(ProgramFiles(root.Linux("linux/Tovu2014")), CarriedTargets());

  // A Tovu2015 folder exists already: the rename is refused and the update stays.
  MakeInstallation(root.Linux("d/Tovu2014"), kLog);
  // The child folder matters: a POSIX rename may replace an empty directory, so only a non-empty
  // one is sure to make it fail.
  fs::create_directories(root.Linux("d/Tovu2015/mine"));
  dialogs.Clear();
  ASSERT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Completed);
  EXPECT_EQ(platform::GbkToUtf8(folder), "D:\\Tovu2014");
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2014")), CarriedTargets());
  EXPECT_TRUE(fs::is_directory(root.Linux("d/Tovu2015/mine")));
  // A refused rename is not reported to the user; the closing message is the plain one.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"完成"});
}

// Without the desktop folder the update completes, and its closing message names the
// desktop shortcuts it could not write and the folder they were meant for.
TEST_F(UpdateProcedureTest, DesktopShortcutsThatCouldNotBeWrittenAreNamedAtTheEnd) {
  MakeInstallation(root.Linux("d/Tovu2014"), kLog);
  fs::remove_all(root.Linux("desktop"));
  ASSERT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Completed);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"完成\r\n但桌面文件夹“" + root.Linux("desktop") +
                                                     "”不存在或不能写入，桌面上的快捷方式未建立："
                                                     "Tovusys2015.desktop、统计汇总系统Winzur 2015.desktop。"});
  // The start menu entry is still written, so a missing desktop does not hold back the other
  // shortcuts.
  EXPECT_TRUE(fs::exists(root.Linux("start/程序/Tovusys2015/Tovusys2015.desktop")));
  EXPECT_EQ(statuses.back(), "更新完成");
}

TEST_F(UpdateProcedureTest, StatusTextsNameEachFileInOrderAndLetTheWindowRepaint) {
  MakeInstallation(root.Linux("d/Tovu2014"), kLog);
  ASSERT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Completed);
  // Eight file texts in the order of the carried files, then the closing text. The extra
  // parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(statuses, (std::vector<std::string>{"正在更新：Tovu2015.exe ...", "正在更新：vkqblank.dll ...",
                                                "正在更新：WinZUR20.exe ...", "正在更新：WinZUR.exe ...",
                                                "正在更新：Brelon.dll ...", "正在更新：Tarnel.dll ...",
                                                "正在更新：Duvex.dll ...", "正在更新：jet-import ...",
                                                "更新完成"}));
  // One repaint for each of the nine status texts.
  EXPECT_EQ(pumps, 9);
}

TEST_F(UpdateProcedureTest, TheFirstChecksStopWithTheirMessagesAndChangeNothing) {
  // Has public but no data, so it exists yet fails the check for an installation.
  fs::create_directories(root.Linux("d/NoData/public"));
  // The length is given because the literal holds a zero byte: four raw bytes plus the seven of "
  // random" make 11.
  WriteBytes(root.Linux("d/random.dat"), std::string("\x13\x9a\x00\xff random", 11));
  // Longer than the 255 bytes Linux file systems usually allow for one name, so the lookup itself
  // fails; that must read as a missing folder, not as another error.
  const std::string longName = "D:\\" + std::string(300, 'x');
  struct Case {
    std::string typed;
    std::string message;
  };
  // The messages repeat the path exactly as typed, including the closing backslash of
  // "D:\NoData\".
  const Case cases[] = {
      {"D:\\Missing", "文件夹“D:\\Missing”不存在"},
      {"", "文件夹“”不存在"},
      {"D:\\NoData\\", "文件夹“D:\\NoData\\”\r\n不是“Tovusys2014”所在的目录"},
      {"D:\\random.dat", "文件夹“D:\\random.dat”不存在"},  // a file where the folder is asked
      {longName, "文件夹“" + longName + "”不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.Clear();
    EXPECT_EQ(Update(c.typed), UpdateProcedure::Result::Stopped);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(platform::tests::NotInProgramWords(Gbk(c.message), c.typed), "");
    // Never cleared in this loop, so a status sent by any row would fail here.
    EXPECT_TRUE(statuses.empty());
  }
  EXPECT_EQ(ProgramFiles(root.Linux("d/NoData")), Files{});
  // The program goes on: a folder of the older release is updated next.
  MakeInstallation(root.Linux("d/Tovu2014"), kLog);
  dialogs.Clear();
  EXPECT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Completed);
}

TEST_F(UpdateProcedureTest, ADamagedCarriedFileOrAMissingLogStopsBeforeAnyChange) {
  MakeInstallation(root.Linux("d/Tovu2014"), kLog);
  const Files old = ProgramFiles(root.Linux("d/Tovu2014"));
  std::string damaged = blobs[2];
  // One flipped bit leaves the size unchanged, so only a check of the content can notice it. The
  // damaged file is the third, and the two sound ones before it must not be written either.
  damaged[0] ^= 1;
  files[2].bytes = damaged;
  ASSERT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Stopped);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"更新程序携带的文件“Winzur20(用户名ccc,密码846).exe”已损坏，未作任何更改"});
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2014")), old);

  // Restored so that the missing log is the only reason for the next stop.
  files[2].bytes = blobs[2];
  fs::remove(root.Linux("d/Tovu2014/INSTALL.LOG"));
  dialogs.Clear();
  ASSERT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Stopped);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"无法读取文件“D:\\Tovu2014\\INSTALL.LOG”，未作任何更改"});
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2014")), old);
  EXPECT_TRUE(fs::is_directory(root.Linux("d/Tovu2014")));
  for (const char* name : OldShortcuts()) EXPECT_TRUE(fs::exists(root.Linux(name))) << name;

  // A log larger than any installer writes is not read.
  WriteBytes(root.Linux("d/Tovu2014/INSTALL.LOG"), std::string(kMaxInstallLogBytes + 1, 'x'));
  dialogs.Clear();
  // One byte over the limit is enough to be refused.
  ASSERT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Stopped);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"文件“D:\\Tovu2014\\INSTALL.LOG”过大，未作任何更改"});
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2014")), old);

  // A folder typed as a Linux path outside any drive: its log is named as a Linux path
  // too, never with a backslash before the file name.
  MakeInstallation(root.Linux("e/Tovu2014"), kLog);
  fs::remove(root.Linux("e/Tovu2014/INSTALL.LOG"));
  dialogs.Clear();
  ASSERT_EQ(Update(root.Linux("e/Tovu2014")), UpdateProcedure::Result::Stopped);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"无法读取文件“" + root.Linux("e/Tovu2014/INSTALL.LOG") + "”，未作任何更改"});
}

// The log's "D:\TOVU2014\TOVU2014.EXE" becomes "d:\Tovu2015\Tovu2015.exe": the new folder takes
// the drive letter as typed, not as logged. "D:\Apps\Tovu2014\x" lies outside the updated folder
// and stays, as do the two bytes after it. The bare LF and the unfinished last line both come out
// as CR LF.
TEST_F(UpdateProcedureTest, TheLogNamesTheNewFolderAndReleaseKeepingOtherBytes) {
  MakeInstallation(root.Linux("d/Tovu2014"), kLog);
  ASSERT_EQ(Update("d:\\TOVU2014"), UpdateProcedure::Result::Completed);
  // P by N ignoring case, then the release's names; every line ends in CR LF.
  EXPECT_EQ(ReadBytes(root.Linux("d/Tovu2015/INSTALL.LOG")),
            Gbk("Title: Tovusys2015\r\n"
                "Shortcut: 统计汇总系统Winzur 2015|统计汇总系统Winzur2015\r\n"
                "File Copy: d:\\Tovu2015\\Tovu2015.exe\r\n"
                "Made Dir: d:\\Tovu2015\\public\r\n") +
                "Other: D:\\Apps\\Tovu2014\\x\xff\x81\r\n"
                "last line without end\r\n");
}

TEST_F(UpdateProcedureTest, ReadOnlyTargetsAndLinksAreReplacedNeverWrittenThrough) {
  MakeInstallation(root.Linux("d/Tovu2014"), kLog);
  // The path before the update; the results are read under Tovu2015, since this folder is renamed.
  const std::string p = root.Linux("d/Tovu2014");
  WriteBytes(p + "/Duvex", "old comparison tool");
  ::chmod((p + "/Duvex").c_str(), 0444);
  WriteBytes(root.Linux("outside"), "not the installation's");
  // Creating a link fails if the name is taken, so any file there goes first.
  fs::remove(p + "/Brelon");
  fs::create_symlink(root.Linux("outside"), p + "/Brelon");
  dialogs.Clear();
  ASSERT_EQ(Update("D:\\Tovu2014"), UpdateProcedure::Result::Completed);
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2015")), CarriedTargets());
  // The old 0444 is not carried over; the new file has its own mode.
  EXPECT_EQ(ModeOf(root.Linux("d/Tovu2015/Duvex")), 0755u);
  // Writing through the link could also show the right content under this name, so the link and
  // the outside file are checked separately.
  EXPECT_FALSE(fs::is_symlink(root.Linux("d/Tovu2015/Brelon")));
  EXPECT_EQ(ReadBytes(root.Linux("outside")), "not the installation's");
}

TEST_F(UpdateProcedureTest, PublicAndDataMustBothBeFoldersOfTheirNamesInAnyCase) {
  struct Case {
    std::vector<std::string> folders, files;
    bool expected;
  };
  // Letter case is free, but the whole name must match: "publics" does not count as public, and a
  // plain file named data does not count as a folder.
  const Case cases[] = {
      {{"public", "data"}, {}, true},
      {{"PUBLIC", "Data", "other"}, {}, true},
      {{"public"}, {"data"}, false},  // a file named data
      {{"data"}, {}, false},
      {{"publics", "data"}, {}, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    // A new folder per row (case1, case2 and so on) keeps one row's subfolders from counting for
    // the next. This local name hides the fixture's member.
    const std::string folder = root.Linux("case" + std::to_string(++round));
    SCOPED_TRACE(folder);
    fs::create_directories(folder);
    for (const std::string& name : c.folders) fs::create_directories(folder + "/" + name);
    for (const std::string& name : c.files) WriteBytes(folder + "/" + name, "x");
    EXPECT_EQ(HasPublicAndDataFolders(platform::LinuxPathToWin(folder)), c.expected);
  }
}

}  // namespace
}  // namespace updater::tests
