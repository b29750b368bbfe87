/*
 * Takes an installation folder through the update in a fixed order, in which everything that can
 * refuse the folder comes before the swap of the carried files. Run leads: it has the carried
 * files swapped, the log rewritten and the folder perhaps renamed, the databases converted, and
 * last the shortcuts and uninstall entry written. The steps share folder_, which the rename may
 * change, so later steps build their paths from it afresh. They also share statusShown_, which
 * tells the error paths whether a file's name still has to leave the status.
 */
#include "updater/UpdateProcedure.h"

#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/system/DesktopLauncher.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/settings/WinRegistry.h"
#include "updater/CarriedFileSwap.h"
#include "updater/DataFolderConversion.h"
#include "updater/FileSteps.h"
#include "updater/InstallLog.h"
#include "updater/ShellEntries.h"
#include "updater/UpdateError.h"

namespace updater {
namespace {

using platform::Gbk;

// The sign is tested before the directory bit: -1, the Windows answer for a path that cannot be
// read, has every bit set and would otherwise pass for a folder.
bool FolderExists(const std::string& winPath) {
  if (winPath.empty()) return false;
  const int32_t attributes = platform::WinGetFileAttributes(winPath);
  return attributes >= 0 && (attributes & platform::kFileAttributeDirectory) != 0;
}

std::string Quoted(const std::string& text) { return Gbk("“") + text + Gbk("”"); }

// What the closing message adds when desktop shortcuts could not be written: which, and
// the desktop folder they were meant for.
std::string MissedShortcutsText(const std::vector<std::string>& names, const std::string& desktop) {
  if (names.empty()) return {};
  std::string list;
  // The separator goes before each name but the first, so names A and B give "A、B".
  for (const std::string& name : names) list += (list.empty() ? "" : Gbk("、")) + name;
  const std::string where = desktop.empty() ? Gbk("没有指定桌面文件夹")
                                            : Gbk("桌面文件夹") + Quoted(platform::ShownPath(desktop)) + Gbk("不存在或不能写入");
  return Gbk("\r\n但") + where + Gbk("，桌面上的快捷方式未建立：") + list + Gbk("。");
}

}  // namespace

bool HasPublicAndDataFolders(const std::string& folder) {
  bool hasPublic = false, hasData = false;
  for (const platform::WinFindData& entry : platform::WinFindFiles(folder + "\\*.*")) {
    // The attributes are compared whole, not by bit as in FolderExists: a hidden folder (directory
    // 0x10 plus hidden 0x02) is passed over.
    if (entry.Attributes != platform::kFileAttributeDirectory || entry.Name == "." || entry.Name == "..") continue;
    const std::string name = platform::GbkLowerAscii(entry.Name);
    hasPublic = hasPublic || name == "public";
    hasData = hasData || name == "data";
  }
  return hasPublic && hasData;
}

UpdateProcedure::UpdateProcedure(const std::vector<CarriedFile>& files, UpdateHooks hooks)
    : files_(files), hooks_(std::move(hooks)) {}

// An empty text clears the status and with it statusShown_. Messages are processed after the text
// is set, so that the window can show it while Run is still working. Either hook may be unset.
void UpdateProcedure::Status(const std::string& text) const {
  statusShown_ = !text.empty();
  if (hooks_.status) hooks_.status(text);
  if (hooks_.processMessages) hooks_.processMessages();
}

UpdateProcedure::Result UpdateProcedure::Fail(const std::string& message) const {
  // The file in progress is no longer being updated: its name leaves the status before
  // the error is shown.
  if (statusShown_) Status({});
  platform::Dialogs().ReportError(message);
  return Result::Stopped;
}

// Two logs are made from the one that was read: inPlace changes the release names alone, moved the
// folder's path as well. Which one stays on disk depends on whether the rename succeeds.
bool UpdateProcedure::RenameAndRewriteLog(const InstallLog& read) {
  const std::string logPath = folder_ + "\\INSTALL.LOG";
  InstallLog inPlace = read;
  inPlace.ReplaceReleaseNames();
  const std::string& p = folder_;
  // The drive letter is skipped, so "C:\Tovu2014" and "D:\Tovu2014" both match while
  // "C:\Programs\Tovu2014" does not and keeps its name. The length test comes first because
  // substr(1) throws on an empty text.
  if (p.size() < 2 || !platform::GbkSameTextIgnoreAsciiCase(std::string_view(p).substr(1), ":\\Tovu2014")) {
    return Told(inPlace.Write(logPath));
  }
  // The log naming the new folder is written before the rename: a run that ends
  // between the two finds the standard folder again and renames it then.
  const std::string renamed = p.substr(0, 1) + ":\\Tovu2015";
  InstallLog moved = read;
  moved.Replace(p, renamed);
  moved.ReplaceReleaseNames();
  if (!Told(moved.Write(logPath))) return false;
  // A refused rename (a folder of that name exists, a program holds the folder) leaves
  // the update in the old folder under its old name.
  if (Told(RenameToNewName(platform::WinPathToLinux(p), platform::WinPathToLinux(renamed)))) {
    folder_ = renamed;
    return true;
  }
  // The log on disk already names the new folder, so it is written again to name the one still in
  // use.
  return Told(inPlace.Write(logPath));
}

std::string UpdateProcedure::ConvertDataFolder() const {
  std::string notes;
  try {
    const DataFolderConversion conversion = ConvertDataFolderJetFiles(folder_);
    // One call stands for the whole batch, and none is made when no database was converted.
    Told(conversion.converted > 0);
    // The status named the last carried file; a report is about the data folder.
    if (!conversion.problems.empty() && statusShown_) Status({});
    for (const std::string& problem : conversion.problems) platform::Dialogs().ReportError(problem);
    // Each note brings its own line break, since Run appends the text straight after the closing
    // message.
    for (const std::string& note : conversion.notes) notes += "\r\n" + note;
  } catch (const std::exception& error) {
    platform::Dialogs().ReportError(platform::ErrorReportText(error));
  }
  return notes;
}

// Handing the result back lets a step be wrapped inside a condition; a step that failed is not
// announced.
bool UpdateProcedure::Told(bool changed) const {
  if (changed && hooks_.onFileStep) hooks_.onFileStep();
  return changed;
}

UpdateProcedure::Result UpdateProcedure::Run(const std::string& typed) {
  // "C:\Tovu2014\" becomes "C:\Tovu2014", as the paths below add their own separator. The messages
  // about a wrong folder quote the text as typed.
  folder_ = typed;
  // A typed Linux path may close with "/" as a Windows form closes with "\".
  if (!folder_.empty() && platform::IsPathDelimiter(folder_.back())) folder_.pop_back();
  if (!FolderExists(typed)) {
    platform::Dialogs().ShowMessage(Gbk("文件夹") + Quoted(typed) + Gbk("不存在"));
    return Result::Stopped;
  }
  if (!HasPublicAndDataFolders(folder_)) {
    platform::Dialogs().ShowMessage(Gbk("文件夹") + Quoted(typed) + Gbk("\r\n不是“Tovusys2014”所在的目录"));
    return Result::Stopped;
  }

  CarriedFileSwap swap(folder_, files_);
  swap.onFileStep = hooks_.onFileStep;
  // Recovery comes before the log is read and the swap begins, so both start from a folder with no
  // half-done update in it.
  if (!swap.Recover()) return Fail(Gbk("文件夹") + Quoted(folder_) + Gbk("中上次未完成的更新无法撤销"));
  for (const CarriedFile& file : files_) {
    if (!MatchesRecord(file, file.bytes)) {
      return Fail(Gbk("更新程序携带的文件") + Quoted(Gbk(file.row.windowsName)) + Gbk("已损坏，未作任何更改"));
    }
  }
  // The log is read ahead of the swap, so an unreadable one stops the run while the old files are
  // still in place. RenameAndRewriteLog later works from this copy in memory.
  InstallLog log;
  const std::string logPath = folder_ + "\\INSTALL.LOG";
  switch (log.Read(logPath)) {
    case InstallLog::ReadResult::Read:
      break;
    case InstallLog::ReadResult::TooLarge:
      return Fail(Gbk("文件") + Quoted(platform::ShownPath(logPath)) + Gbk("过大，未作任何更改"));
    default:
      return Fail(Gbk("无法读取文件") + Quoted(platform::ShownPath(logPath)) + Gbk("，未作任何更改"));
  }

  const CarriedFileSwap::Outcome outcome = swap.Run([&](const CarriedFile& file) { Status(StatusText(file.row)); });
  if (!outcome.done) return Fail(Gbk("无法写入文件") + Quoted(platform::ShownPath(outcome.failedFile)) + Gbk("，未作任何更改"));

  // The carried files are already replaced here, so the message does not say that nothing was
  // changed. logPath still holds: false is returned only while the folder has its old name.
  if (!RenameAndRewriteLog(log)) return Fail(Gbk("无法写入文件") + Quoted(platform::ShownPath(logPath)));
  const std::string conversionNotes = ConvertDataFolder();

  // Built after the rename, because the key store's path follows from folder_.
  const ShellEntries entries(platform::WinRegistry::StorePath(folder_));
  std::vector<std::string> missedOnDesktop;
  try {
    // The braced list is evaluated in full, left to right, before the loop body runs: all three
    // writers are called even when the first reports a missed launcher. A miss is kept for the
    // closing message and does not stop the update.
    for (const std::string& missed : {entries.WriteMainShortcuts(folder_), entries.WriteStatisticsShortcuts(folder_),
                                      entries.WriteUninstallShortcut(folder_)})
      if (!missed.empty()) missedOnDesktop.push_back(missed);
    entries.WriteUninstallEntry(folder_);
  } catch (const UpdateError& error) {
    // Returning here leaves the old shortcuts alone, as they are removed further down.
    return Fail(error.what());
  }
  entries.RemoveOldShortcuts();
  platform::NotifyAssociationsChanged();

  Status(Gbk("更新完成"));
  platform::Dialogs().ShowMessage(Gbk("完成") + MissedShortcutsText(missedOnDesktop, entries.DesktopFolder()) +
                                  conversionNotes);
  return Result::Completed;
}

}  // namespace updater
