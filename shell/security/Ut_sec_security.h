#pragma once
// CSecurity: the security object of the logged-in user, one for the whole run. It
// checks a login name and password against TOVU_User of the system database, opens
// the four Access databases on the data module's connections, reads the user's row,
// loads the rights of the user's group, settles the current subsystem and builds the
// record-access query. The login name "SA" (upper-cased) is the super user: its status
// is not tested and no group rights or record-access query are loaded. The modules
// read the fields directly, so their order is kept.
//
// Names and values reach the SQL texts only as bound parameters. TOVU_User keeps the
// hash string of each password as typed; a password kept in clear (as the outside
// security module writes it) is compared as it is once and then replaced by its hash.

#include <memory>
#include <string>

namespace platform {
class TMemTable;
}

namespace shell {

class CUserGroupMenuRight;

class CSecurity {
 public:
  CSecurity();
  ~CSecurity();
  CSecurity(const CSecurity&) = delete;
  CSecurity& operator=(const CSecurity&) = delete;

  // Fills the login fields, then connects; the result of Connect.
  bool Login(const std::string& name, const std::string& password);
  // Opens the four databases and loads everything; false at the first failing step,
  // the connections opened before staying open. Errors of the databases (one that
  // cannot be opened, a missing column, a rights stream that cannot be read, an
  // unwritable Tovu.ini) are raised.
  bool Connect();
  // Closes the four connections: system, code, template, subsystem database.
  bool Disconnect();
  // The login's row of TOVU_User into CurrentSubSys .. LogFlag; false without a row, or
  // after "没有权限！" for a blocked user other than SA.
  bool LoadUserInfo();
  // Writes CurrentSubSys .. LogFlag back into the login's row; false without a row.
  bool SaveUserInfo();
  // Whether TOVU_User holds exactly that login with that password.
  bool CheckPassword(const std::string& login, const std::string& password);

  std::string LoginName;       // as typed, then upper-cased
  std::string Password;        // as typed; kept for reconnects, never written
  std::string TempTableName;   // "TEMP_QUE_" + the name as typed + the computer name
  std::string LoginNameUpper;
  std::string PasswordDigest;  // SA: the password; others: its digest with the installation's salt
  std::string CurrentSubSys;   // "TOVU_DAT" + two characters
  std::string CurrentSubSysName;
  std::string CurrentQueryOutFormat;
  std::string GroupName;
  int Status = 0;
  bool LogFlag = true;
  std::unique_ptr<platform::TMemTable> SubSysRights;
  std::unique_ptr<CUserGroupMenuRight> MenuRight;
  std::unique_ptr<platform::TMemTable> DBRights;
  std::unique_ptr<platform::TMemTable> RcdRights;
  std::string RcdAccessSQL;
  std::string RcdAccessFrom;
  std::string RcdAccessWhere;

 private:
  bool IsSuperUser() const { return LoginNameUpper == "SA"; }
  bool LoadGroupRights();
  bool SettleSubSystem();
  void BuildRecordAccess();
};

}  // namespace shell
