/*
 * Keeps the current set, its open tables and the state of the menu items in step. ReadSettings and
 * SwitchSet both end up in syswrite, which takes over the caption, closes the set's tables and
 * points them at the new folder. It then calls star_bb, which reopens them if their files exist
 * and tells OnStateChanged. The set number must be in the settings before syswrite runs, because
 * the folder is derived from it.
 */
#include "stats/TmainData.h"

#include <sys/stat.h>
#include <sys/statvfs.h>


#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"

namespace stats {

bool IsSetNumber(const std::string& setNo) {
  return platform::AllDecimalDigits(setNo);
}

TmainData::TmainData(std::string exeDir, int level)
    : exeDir_(std::move(exeDir)), rights_(RightsOfLevel(level)), itemStates_(ItemStatesFor(rights_, false)) {
  const std::string publicDir = exeDir_ + "public\\";
  const std::pair<korvel::TKORVELTable*, const char*> publicTables[] = {
      {&tb, "tb"}, {&alldw, "alldw"}, {&dornelintf, "dornelintf"}};
  for (const auto& [table, name] : publicTables) {
    table->SetDatabaseName(publicDir);
    table->SetTableName(name);
  }
  // Only the file names are fixed here; the folder follows in syswrite, once the set number is
  // known.
  zb.SetTableName("zb");
  data.SetTableName("data.dat");
  tmp.SetTableName("tmp");
  tbSource.SetDataSet(&tb);
  zbSource.SetDataSet(&zb);
  DataSource.SetDataSet(&data);
  alldwsource.SetDataSet(&alldw);
}

TmainData::~TmainData() {
  // Dropped first, so that nothing during the teardown can call back into a form that may already
  // be gone.
  OnStateChanged = nullptr;
  CloseTables();
}

void TmainData::CloseTables() {
  for (korvel::TKORVELTable* table : {&data, &zb, &tmp, &tb, &alldw, &dornelintf}) table->Close();
}

void TmainData::tbbh(std::string& number) {
  static const std::string kFilter = platform::Gbk("(归口=0) and (名称='");
  static const std::string kNumber = platform::Gbk("编号");
  std::string name;
  // The name stands between single quotes in the filter, so a quote inside it is doubled: A'B
  // becomes A''B.
  for (char c : systemName_) {
    name += c;
    if (c == '\'') name += c;
  }
  tb.SetFiltered(false);
  tb.SetFilterText(kFilter + name + "')");
  tb.SetFiltered(true);
  tb.Open();
  tb.First();
  if (tb.IsEmpty()) return;
  const int32_t found = tb.FieldByName(kNumber)->AsInteger();
  number = found < 1 ? "9" : std::to_string(found);
}

void TmainData::Changed() {
  if (OnStateChanged) OnStateChanged();
}

void TmainData::ReadSettings() {
  const platform::SettingsReadResult result = platform::SettingsFile(exeDir_).Read(settings_);
  if (!result.error.empty()) platform::Dialogs().ReportError(result.error);
  // Independent of the error above: the caption is applied whenever it was read.
  if (result.captionRead) syswrite(settings_.setCaption);
}

bool TmainData::SwitchSet(const std::string& systemItem, const std::string& setItem) {
  // "12.Name" gives set number "12". An item without a dot gives an empty number, hence no folder,
  // and the set's tables stay closed.
  const size_t dot = setItem.find('.');
  settings_.setNo = dot == std::string::npos ? std::string() : setItem.substr(0, dot);
  // Comes after setNo is assigned and before the file is written, so the switch holds in memory
  // even when the rewrite fails.
  syswrite(systemItem + "(" + setItem + ")");
  return RewriteSettings(platform::SettingsPart::CurrentSet);
}

bool TmainData::RewriteSettings(platform::SettingsPart part) {
  std::string error;
  if (platform::SettingsFile(exeDir_).Rewrite(settings_, part, error)) return true;
  platform::Dialogs().ShowMessage(error);
  return false;
}

void TmainData::syswrite(const std::string& caption) {
  settings_.setCaption = caption;
  // Takes the text before the first "("; a caption without one is used whole, since substr then
  // gets npos as its length.
  systemName_ = caption.substr(0, caption.find('('));
  // Both must be closed before their folder changes. If the new set lacks its files, star_bb
  // leaves them closed.
  zb.Close();
  data.Close();
  const std::string folder = SetFolder();
  for (korvel::TKORVELTable* table : {&zb, &data, &tmp}) table->SetDatabaseName(folder);
  star_bb();
}

std::string TmainData::SetFolder() const {
  return IsSetNumber(settings_.setNo) ? exeDir_ + "data\\" + settings_.setNo + "\\" : std::string();
}

bool TmainData::SetTablesPresent() const {
  const std::string folder = SetFolder();
  // The test for an empty folder comes first; otherwise the bare names would be looked up relative
  // to the current directory.
  return !folder.empty() && platform::WinGetFileAttributes(folder + "zb.dat") != -1 &&
         platform::WinGetFileAttributes(folder + "data.dat") != -1;
}

void TmainData::star_bb() {
  static const std::string kCurrentSet = platform::Gbk(" 当前套表:");
  const bool present = SetTablesPresent();
  itemStates_ = ItemStatesFor(rights_, present);
  setStatusText_ = present ? kCurrentSet + settings_.setCaption : std::string();
  if (present) {
    // A filter set for the previous set would otherwise hide rows of this one.
    data.SetFiltered(false);
    zb.SetFiltered(false);
    zb.Open();
    data.Open();
  }
  Changed();
}

BackgroundPage TmainData::websetup() const { return MakeBackgroundPage(exeDir_, settings_); }

bool TmainData::mycp(const std::string& source, const std::string& target) {
  const std::string linuxTarget = platform::WinPathToLinux(target);
  struct stat info {};
  // Adds only the owner's write bit and keeps the others, so 0444 becomes 0644. A missing target
  // fails stat and skips this. The result of chmod is not looked at; the copy alone decides what
  // is returned.
  if (::stat(linuxTarget.c_str(), &info) == 0) ::chmod(linuxTarget.c_str(), (info.st_mode & 07777) | S_IWUSR);
  return platform::WinCopyFile(source, target, false);
}

std::string TmainData::VolumeID(char driveLetter) {
  struct statvfs info {};
  return ::statvfs(platform::DriveRoot(driveLetter).c_str(), &info) == 0 ? "1" : "0";
}

}  // namespace stats
