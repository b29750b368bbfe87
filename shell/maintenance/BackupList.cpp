/*
 * Lists, looks up and deletes the backups recorded in the BackupRcd table of the system database.
 * Each query is limited to kind_, so lists of different kinds share the table without seeing each
 * other's rows. A name from Names is what the caller passes back as the selection to Ok or Delete,
 * and both turn it into a folder through PathOf.
 */
#include "shell/maintenance/BackupList.h"

#include <exception>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"

namespace shell {

// A failed read is reported to the user here and gives an empty list; names read before the
// failure are dropped, so a partial list is never shown.
std::vector<std::string> BackupList::Names() {
  std::vector<std::string> names;
  try {
    platform::access::TADOQuery rows;
    rows.SetConnection(gSysConnection);
    rows.SQL().Add(" Select * From BackupRcd Where bckpDataType = :Kind Order By FAUTONO");
    rows.Parameters().ParamByName("Kind").SetAsString(kind_);
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next()) names.push_back(rows.FieldByName("bckpDate")->AsString());
  } catch (const std::exception& error) {
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("读取备份记录"), error));
    names.clear();
  }
  return names;
}

// When several rows carry the same date and kind, the one with the lowest FAUTONO supplies the
// path. No row gives an empty string. Errors are not caught here, unlike in Names, and reach the
// caller.
std::string BackupList::PathOf(const std::string& name) {
  platform::access::TADOQuery rows;
  rows.SetConnection(gSysConnection);
  rows.SQL().Add(" Select * From BackupRcd Where BckpDate = :Name");
  rows.SQL().Add(" And bckpDataType = :Kind Order By FAUTONO");
  rows.Parameters().ParamByName("Name").SetAsString(name);
  rows.Parameters().ParamByName("Kind").SetAsString(kind_);
  rows.Open();
  rows.First();
  return rows.IsEmpty() ? std::string() : rows.FieldByName("bckpPath")->AsString();
}

// Only the absence of a selection counts as none; an empty name passes.
bool BackupList::HasSelection(const std::optional<std::string>& selected) {
  if (selected) return true;
  platform::Dialogs().MessageBox(platform::Gbk("请选择一备份日期！"), platform::Gbk("确认"), platform::MessageButtons::Ok);
  return false;
}

// No value means nothing was selected, while an empty string means the selection has no row or no
// recorded path.
std::optional<std::string> BackupList::Ok(const std::optional<std::string>& selected) {
  if (!HasSelection(selected)) return std::nullopt;
  return PathOf(*selected);
}

// True only after the delete statement has run; a missing selection or any answer but Yes gives
// false and changes nothing.
bool BackupList::Delete(const std::optional<std::string>& selected) {
  if (!HasSelection(selected)) return false;
  if (platform::Dialogs().MessageBox(platform::Gbk("是否要删除该时间的备份？"), platform::Gbk("确认"),
                                     platform::MessageButtons::YesNo,
                                     platform::MessageIcon::Warning) != platform::MessageAnswer::Yes)
    return false;
  // The path is stored in the row, so it must be read before the row is deleted.
  const std::string folder = PathOf(*selected);
  // With no recorded folder there is no file to address, and only the row goes. Otherwise just
  // TOVU_DAT.BAK is deleted, not the folder or its other files.
  if (!folder.empty()) platform::WinDeleteFile(platform::JoinWinPath(folder, "TOVU_DAT.BAK"));
  platform::access::TADOQuery remove;
  remove.SetConnection(gSysConnection);
  remove.SQL().Add(" Delete From BackupRcd Where BckpDate = :Name");
  remove.SQL().Add(" And bckpDataType = :Kind ");
  remove.Parameters().ParamByName("Name").SetAsString(*selected);
  remove.Parameters().ParamByName("Kind").SetAsString(kind_);
  remove.ExecSQL();
  return true;
}

}  // namespace shell
