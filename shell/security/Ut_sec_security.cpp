#include "shell/security/Ut_sec_security.h"

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dialogs/DialogService.h"
#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"
#include "shell/Udm.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/Ut_string.h"
#include "shell/databases/CodeLibrarySwap.h"
#include "shell/databases/SubsystemFileSwap.h"
#include "shell/databases/SubsystemLeftovers.h"
#include "shell/databases/Ut_functions.h"
#include "shell/installation/ShellSettings.h"
#include "shell/security/GroupRightTables.h"
#include "shell/security/Ut_sec_usergroupmenuright.h"
#include "shell/security/Ut_sys_rcdaccess.h"

namespace shell {
namespace {

using platform::access::TADOQuery;

const std::string kSubSysPrefix = "TOVU_DAT";

void Confirm(const std::string& text) {
  static const std::string kCaption = platform::Gbk("确认");
  platform::Dialogs().MessageBox(text, kCaption, platform::MessageButtons::Ok);
}

std::string Trimmed(const platform::TField* field) { return std::string(platform::TrimText(field->AsString())); }

// DbPath + "\" + file
std::string DatabaseFile(const std::string& file) { return gGlobalVariant->DbPath + "\\" + file; }

// The login's row of TOVU_User, every column.
void OpenUserRow(TADOQuery& query, const std::string& loginNameUpper) {
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select * From TOVU_User Where Login_Name = :LoginName");
  query.Parameters().ParamByName("LoginName").SetAsString(loginNameUpper);
  query.Open();
}

}  // namespace

CSecurity::CSecurity()
    : SubSysRights(std::make_unique<platform::TMemTable>()),
      MenuRight(std::make_unique<CUserGroupMenuRight>()),
      DBRights(std::make_unique<platform::TMemTable>()),
      RcdRights(std::make_unique<platform::TMemTable>()) {
  DefineSubSysRights(*SubSysRights);
  DefineDBRights(*DBRights);
  DefineRcdRights(*RcdRights);
  SubSysRights->Open();
  DBRights->Open();
  RcdRights->Open();
}

CSecurity::~CSecurity() = default;

bool CSecurity::Login(const std::string& name, const std::string& password) {
  LoginName = name;
  Password = password;
  TempTableName = "TEMP_QUE_" + LoginName + gGlobalVariant->MachineName;
  LoginName = platform::GbkUpperAscii(LoginName);
  LoginNameUpper = platform::GbkUpperAscii(LoginName);
  if (IsSuperUser()) {
    PasswordDigest = Password;
  } else {
    PasswordDigest = DigestPassword(Password, LoadShellSettings(gGlobalVariant->ExePath).digestSalt);
  }
  return Connect();
}

bool CSecurity::Connect() {
  // A database that cannot be opened (a Windows Access file not yet converted, a damaged
  // one) is no wrong password: its reason reaches the login, which shows it.
  OpenAccessDatabase(gSysConnection, DatabaseFile("TOVU_SYS.mdb"));
  if (!CheckPassword(LoginNameUpper, Password)) return false;
  gGlobalVariant->ReadSysTable(gSysConnection);
  // A code-library restore that a stopped program left is settled before the code
  // tables open, so that they and their list belong together.
  SettleCodeLibraryRestore(DatabaseFile("TOVU_DZ.mdb"), gSysConnection);
  // So are the subsystem renumberings and deletions, before a subsystem opens, so that
  // each subsystem's file carries the number of its row.
  SettleSubsystemFiles(gGlobalVariant->DbPath, gSysConnection);
  // What a stopped subsystem creation left is no subsystem's data.
  RemoveAllCreationLeftovers(gGlobalVariant->DbPath);
  OpenAccessDatabase(gDzConnection, DatabaseFile("TOVU_DZ.mdb"));
  OpenAccessDatabase(gTemplateConnection, DatabaseFile("TOVU_TEMPLATE.mdb"));
  if (!LoadUserInfo()) return false;
  if (!IsSuperUser() && !LoadGroupRights()) return false;
  if (CurrentSubSys.compare(0, kSubSysPrefix.size(), kSubSysPrefix) != 0) CurrentSubSys = kSubSysPrefix + "01";

  TADOQuery names;
  names.SetConnection(gSysConnection);
  names.SQL().Add("Select Name From TOVU_SysName Where 'TOVU_DAT'+ANO = :CurrentSubSys");
  names.Parameters().ParamByName("CurrentSubSys").SetAsString(CurrentSubSys);
  names.Open();
  CurrentSubSysName = names.IsEmpty() ? std::string() : names.FieldByName("Name")->AsString();
  names.Close();

  OpenAccessDatabase(gDatConnection, DatabaseFile(CurrentSubSys + ".mdb"));
  gGlobalVariant->ReadSpecialFields(gDatConnection);
  gGlobalVariant->UserName = LoginNameUpper;
  gGlobalVariant->WriteIni();
  if (IsSuperUser()) return true;
  BuildRecordAccess();
  return true;
}

// The group's subsystems, menu rights, data rights (with the identity item A0000 that
// every group may read) and record conditions; then the subsystem the user may enter.
bool CSecurity::LoadGroupRights() {
  LoadGroupSubSysRight(SubSysRights.get(), GroupName);
  MenuRight->LoadGroup(GroupName);
  LoadGroupDBRight(DBRights.get(), GroupName);
  static const std::string kIdentity = platform::Gbk("标识号");
  DBRights->Append();
  DBRights->FieldByName("fmode")->SetAsString("3");
  DBRights->FieldByName("fcode")->SetAsString("A0000");
  DBRights->FieldByName("fname")->SetAsString(kIdentity);
  DBRights->FieldByName("RightNo")->SetAsInteger(2);
  DBRights->Post();
  LoadGroupRcdRight(RcdRights.get(), GroupName);
  return SettleSubSystem();
}

// The stored subsystem when the group may use it, else the group's first one.
bool CSecurity::SettleSubSystem() {
  static const std::string kNoSubSystem = platform::Gbk("你对所有的子系统都没有访问权限，无法进入系统！");
  std::string ano = CurrentSubSys.size() > kSubSysPrefix.size() ? CurrentSubSys.substr(kSubSysPrefix.size(), 2) : "";
  bool found = false;
  for (SubSysRights->First(); !SubSysRights->Eof() && !found; SubSysRights->Next()) {
    found = SubSysRights->FieldByName("ANO")->AsString() == ano;
  }
  if (!found) {
    if (SubSysRights->RecordCount() == 0) {
      Confirm(kNoSubSystem);
      return false;
    }
    SubSysRights->First();
    ano = Trimmed(SubSysRights->FieldByName("ANO"));
  }
  CurrentSubSys = kSubSysPrefix + ano;
  return true;
}

void CSecurity::BuildRecordAccess() {
  CRcdAccess access(RcdRights.get(), gGlobalVariant->MainSetCode);
  RcdAccessSQL = access.BuildSQL();
  RcdAccessFrom = access.FromList;
  RcdAccessWhere = access.WhereText;
  if (RcdAccessWhere.empty()) RcdAccessSQL.clear();
}

bool CSecurity::Disconnect() {
  dm->Connect_DAT.SetConnected(false);
  dm->Connect_SYS.SetConnected(false);
  dm->Connect_TEMPLATE.SetConnected(false);
  dm->Connect_DZ.SetConnected(false);
  return true;
}

bool CSecurity::LoadUserInfo() {
  static const std::string kNoRight = platform::Gbk("没有权限！");
  TADOQuery query;
  OpenUserRow(query, LoginNameUpper);
  if (query.IsEmpty()) return false;
  CurrentSubSys = Trimmed(query.FieldByName("CurrentSubSys"));
  CurrentQueryOutFormat = Trimmed(query.FieldByName("CurrentQueryOutFormat"));
  GroupName = Trimmed(query.FieldByName("Group_Name"));
  Status = query.FieldByName("Status")->AsInteger();
  if (Status != 0 && !IsSuperUser()) {
    Confirm(kNoRight);
    return false;
  }
  LogFlag = Trimmed(query.FieldByName("Log_Flag")) == "0";
  return true;
}

bool CSecurity::SaveUserInfo() {
  TADOQuery query;
  OpenUserRow(query, LoginNameUpper);
  if (query.IsEmpty()) return false;
  query.Edit();
  query.FieldByName("CurrentSubSys")->SetAsString(CurrentSubSys);
  query.FieldByName("CurrentQueryOutFormat")->SetAsString(CurrentQueryOutFormat);
  query.FieldByName("Group_Name")->SetAsString(GroupName);
  query.FieldByName("Status")->SetAsInteger(Status);
  query.FieldByName("Log_Flag")->SetAsString(LogFlag ? "0" : "-1");
  query.Post();
  return true;
}

bool CSecurity::CheckPassword(const std::string& login, const std::string& password) {
  TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select Login_name,User_Password From Tovu_User Where Login_name = :LoginName");
  query.Parameters().ParamByName("LoginName").SetAsString(login);
  query.Open();
  // The database compares names without case: only the row spelt exactly as the
  // upper-cased login counts.
  for (query.First(); !query.Eof(); query.Next()) {
    if (query.FieldByName("Login_name")->AsString() != login) continue;
    const std::string stored = query.FieldByName("User_Password")->AsString();
    if (platform::IsPasswordHash(stored)) return platform::VerifyPassword(stored, password);
    if (stored != password) return false;
    query.Edit();
    query.FieldByName("User_Password")->SetAsString(platform::HashPassword(password));
    query.Post();
    return true;
  }
  return false;
}

}  // namespace shell
