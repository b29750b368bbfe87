/*
 * Acts on TOVU_SysName rows by name and number, with the login and the current subsystem held in
 * gSecurity. A number becomes a database name through SubsystemDatabaseName; SwitchSubsystem
 * stores that name in CurrentSubSys and MayChangeSubsystem compares against it. Deleting passes
 * that check and a question, sets the file aside, deletes the row in a transaction, and only then
 * finishes the file's removal. An error inside that transaction is rethrown after the file is put
 * back.
 */
#include "shell/maintenance/SubsystemList.h"

#include <exception>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dialogs/DialogService.h"
#include "platform/files/WinFile.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/SubsystemLeftovers.h"
#include "shell/maintenance/SubsystemFileSteps.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/security/Ut_sec_usergroupmenuright.h"

namespace shell {

namespace {

// SA may do everything here, whatever its rights tables hold.
bool IsSaLogin() { return gSecurity->LoginNameUpper == "SA"; }

// Saves and connects the current subsystem; an error of the databases counts as failure.
bool SaveAndConnect() {
  try {
    gSecurity->SaveUserInfo();
    return gSecurity->Connect();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void SubsystemNotice(const std::string& gbkText) {
  platform::Dialogs().MessageBox(gbkText, platform::Gbk("确认"), platform::MessageButtons::Ok);
}

SubsystemButtonRights SubsystemListRights() {
  if (IsSaLogin()) return {true, true, true};
  const CSubSys& rights = *gSecurity->MenuRight->pSubSys;
  return {rights.NewSubSys, rights.RenameSubSys, rights.DeleteSubSys};
}

std::string CurrentSubsystemNumber() {
  const std::string& current = gSecurity->CurrentSubSys;
  // "TOVU_DAT03" gives "03", the characters at 8 and 9; a name of eight characters or fewer has no
  // number and gives the empty string.
  return current.size() > 8 ? current.substr(8, 2) : std::string();
}

bool IsCurrentSubsystemRow(const std::string& ano) {
  return std::string(platform::TrimText(ano)) == CurrentSubsystemNumber();
}

bool MayTickSubsystem(const std::string& name, const std::string& ano) {
  if (IsSaLogin()) return true;
  platform::TMemTable& rights = *gSecurity->SubSysRights;
  // The walk moves the shared table's own cursor and leaves it on the matching row. Numbers are
  // compared exactly, blanks included, unlike in IsCurrentSubsystemRow.
  for (rights.First(); !rights.Eof(); rights.Next())
    if (rights.FieldByName("ANO")->AsString() == ano) return true;
  SubsystemNotice(platform::Gbk("你没有访问 '") + name + platform::Gbk("' 的权限！"));
  return false;
}

bool SwitchSubsystem(const std::string& name, const std::string& ano) {
  const std::string previous = gSecurity->CurrentSubSys;
  gSecurity->CurrentSubSys = SubsystemDatabaseName(ano);
  if (SaveAndConnect()) return true;
  gSecurity->CurrentSubSys = previous;
  // The failed attempt may already have saved the new name, so going back needs the save as well
  // as the connection; its result does not change the answer.
  SaveAndConnect();
  SubsystemNotice(platform::Gbk("打开子系统“") + name + platform::Gbk("”失败！"));
  return false;
}

bool MayChangeSubsystem(const std::string& ano, bool forDelete) {
  if (SubsystemDatabaseName(ano) != gSecurity->CurrentSubSys) return true;
  SubsystemNotice(platform::Gbk(forDelete ? "当前子系统正在使用,不允许删除！" : "当前子系统正在使用,不允许修改！"));
  return false;
}

bool DeleteSubsystem(const std::string& name, const std::string& ano) {
  if (!MayChangeSubsystem(ano, true)) return false;
  const platform::MessageAnswer answer = platform::Dialogs().MessageBox(
      platform::Gbk("删除子系统“") + name + platform::Gbk("” ?"), platform::Gbk("确认"),
      platform::MessageButtons::YesNo, platform::MessageIcon::Question, 1);
  if (answer != platform::MessageAnswer::Yes) return false;
  // The file waits aside until the row is gone (SubsystemFileSteps.h); when the row
  // cannot be deleted, the file comes back.
  const std::string file = DataFolderFile(SubsystemDatabaseName(ano));
  // Asked before the file is set aside, because afterwards the path no longer tells whether there
  // was one.
  const bool hadFile = platform::WinGetFileAttributes(file) != -1;
  if (hadFile && !BeginSubsystemRemoval(file)) return false;
  try {
    gSysConnection->BeginTrans();
    platform::access::TADOQuery remove;
    remove.SetConnection(gSysConnection);
    remove.SQL().Add("Delete From TOVU_SysName Where NAME = :Name");
    remove.Parameters().ParamByName("Name").SetAsString(name);
    remove.ExecSQL();
    // Comes before the commit, so an error here still rolls the row back and returns the file.
    if (hadFile) RecordSubsystemRows(file, ano);
    gSysConnection->CommitTrans();
  } catch (...) {
    if (gSysConnection->InTransaction()) gSysConnection->RollbackTrans();
    if (hadFile) UndoSubsystemRemoval(file);
    throw;
  }
  // The row is gone for good by now, so this stands outside the try: an error here must not bring
  // the file back.
  if (hadFile) FinishSubsystemRemoval(file);
  // What a stopped creation of this number left goes with the subsystem.
  RemoveCreationLeftovers(gGlobalVariant->DbPath, ano);
  return true;
}

}  // namespace shell
