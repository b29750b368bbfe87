#pragma once
// CGlobalVariant: the configuration and environment of the information-management
// program, one object for the whole run (made when the main window is created, deleted
// when it closes): the program's file name and folder, the computer name, section PATH
// of Tovu.ini in the program folder, the eight values of the key/value table TOVU of
// the system database, the codes of the basic information set and of ten special items
// of the current subsystem's data dictionary, and the query the operation log is written
// through. The modules read the fields directly, so their order is kept.
//
// Folders and files of Tovu.ini (N is the default name below the program folder):
//   ZUR_PATH  "WinZUR"     Qarlo_PATH "Varnet人事管理系统"   DB_PATH "Data"
//   RMB_PATH  "Pravik"     MUSIC_FILE "Music\bg.mid"
// A value read is upper-cased (ASCII letters) and trimmed; a folder given as ".\N",
// "\N", "N" or nothing (N upper-cased) is ExePath + N upper-cased. Paths resolve without
// case at the file-system edge, so the upper-cased forms name the same files.

#include <memory>
#include <string>

namespace platform::access {
class TADOConnection;
class TADOQuery;
}  // namespace platform::access

namespace shell {

using platform::access::TADOConnection;

// An item code and the code of the information set that holds it (its first three
// characters).
struct CSpecialField {
  std::string FieldCode;
  std::string SetCode;
};

class CGlobalVariant {
 public:
  // The running program's executable.
  CGlobalVariant();
  // A program at `exeFile` (Windows form).
  explicit CGlobalVariant(const std::string& exeFile);
  ~CGlobalVariant();
  CGlobalVariant(const CGlobalVariant&) = delete;
  CGlobalVariant& operator=(const CGlobalVariant&) = delete;

  // Fills the object from the environment and Tovu.ini.
  void Init();
  // Section PATH of ExePath + "Tovu.ini". ReadIni gives the defaults for what is missing
  // or unreadable. WriteIni keeps every other line of the file; a file it cannot write
  // raises std::runtime_error (GBK message) and stays as it was.
  void ReadIni();
  void WriteIni();
  // The eight key/value fields from table TOVU; a table that does not open raises.
  // WriteSysTable updates the rows that are there and adds none.
  void ReadSysTable(TADOConnection* connection);
  void WriteSysTable(TADOConnection* connection);
  // MainSetCode and SpecialFields from the data dictionary stan of the subsystem
  // database; silent (the fields empty) when stan does not open. A row whose fpict is
  // not a whole number from 1 to 11 is ignored.
  void ReadSpecialFields(TADOConnection* connection);
  // The computer name made a valid identifier.
  std::string GetMachineName() const;

  std::string ExeName;
  std::string ExePath;  // with the trailing "\"
  std::string MachineName;
  std::string SqlServer;
  std::string UserName;  // the last login name
  std::string DbPath;
  std::string ZurPath;
  std::string QarloPath;
  std::string RmbPath;
  std::string MusicFile;
  bool MusicSwitch = false;
  double PriorBackupDate = 0;  // days since 1899-12-30
  std::string BackupHint;      // "Month" or "Week"
  std::string SysName;
  std::string SysPath;
  std::string UserUnit;
  std::string AuthorsUnit;
  std::string Authors;
  std::string InspectUnit;
  std::string SysTovu;
  std::string SysVersion;
  std::string MainSetCode;
  CSpecialField SpecialFields[10];  // pair k belongs to fpict k + 2; fpict 8 is the photo
  platform::access::TADOQuery* LogQuery = nullptr;

 private:
  std::string exeFile_;
  std::unique_ptr<platform::access::TADOQuery> logQuery_;
};

}  // namespace shell
