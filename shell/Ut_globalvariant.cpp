/*
 * Keeps the program's global settings, drawn from three places: section PATH of Tovu.ini beside
 * the executable, the key/value rows of table TOVU, and the numbered codes of table stan.
 * Construction runs Init, which fills the paths and ini values; the database-backed members stay
 * empty until ReadSysTable and ReadSpecialFields are called with a connection. Tables of member
 * pointers drive both reading and writing, so an entry added to one of them takes effect in both
 * directions.
 */
#include "shell/Ut_globalvariant.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <stdexcept>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/TField.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/settings/IniFile.h"
#include "platform/system/InstanceLock.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_string.h"

namespace shell {
namespace {

constexpr const char* kSection = "PATH";

// The five folders and files of section PATH, in the order they are read and written.
struct PathKey {
  const char* key;
  const char* name;  // UTF-8 here; GBK through FolderName
  std::string CGlobalVariant::*field;
  bool folder;       // a short form (".\N", "\N", "N", nothing) stands for ExePath + N
};

// Each name is also the default, placed under ExePath. MUSIC_FILE is no folder, so its short forms
// are left as they stand.
const PathKey kPathKeys[] = {
    {"ZUR_PATH", "WinZUR", &CGlobalVariant::ZurPath, true},
    {"Qarlo_PATH", "Varnet人事管理系统", &CGlobalVariant::QarloPath, true},
    {"DB_PATH", "Data", &CGlobalVariant::DbPath, true},
    {"RMB_PATH", "Pravik", &CGlobalVariant::RmbPath, true},
    {"MUSIC_FILE", "Music\\bg.mid", &CGlobalVariant::MusicFile, false},
};

// N upper-cased: the form every default takes.
std::string UpperName(const PathKey& k) { return platform::GbkUpperAscii(platform::Gbk(k.name)); }

// The key/value rows of TOVU the object reads and writes, compared with case.
struct SysKey {
  const char* name;
  std::string CGlobalVariant::*field;
};

const SysKey kSysKeys[] = {
    {"SysName", &CGlobalVariant::SysName},         {"SysPath", &CGlobalVariant::SysPath},
    {"UserUnit", &CGlobalVariant::UserUnit},       {"AuthorsUnit", &CGlobalVariant::AuthorsUnit},
    {"Authors", &CGlobalVariant::Authors},         {"InspectUnit", &CGlobalVariant::InspectUnit},
    {"SysTovu", &CGlobalVariant::SysTovu},         {"SysVersion", &CGlobalVariant::SysVersion},
};

// Gives the member that belongs to a key name, for ReadSysTable to fill and WriteSysTable to read;
// nullptr makes both pass over the row.
std::string* SysField(CGlobalVariant& gv, const std::string& keyName) {
  for (const SysKey& k : kSysKeys) {
    if (keyName == k.name) return &(gv.*k.field);
  }
  return nullptr;
}

double Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int32_t day = 0;
  platform::TryEncodeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, day);
  // Whole seconds only: 01:02:03 gives 3,723,000.
  const int32_t ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000;
  return platform::JoinDateTime(day, ms);
}

// "yyyy-m-d" as written, or "yyyy/m/d"; anything else is now.
double ReadDate(const std::string& text) {
  std::string dashed = text;
  for (char& c : dashed) {
    if (c == '/') c = '-';
  }
  if (dashed.empty()) return Now();
  try {
    return platform::TextToDate(dashed);
  } catch (const std::exception&) {
    return Now();
  }
}

// The text (trimmed) as a whole number; false for any other text.
bool ReadWholeNumber(std::string_view text, int& value) {
  text = platform::TrimText(text);
  // `value` counts only when the result is true: "12a" stores 12 and still returns false. A
  // leading plus is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// A boolean key: a whole number, non-zero for true; anything else the default.
bool ReadBool(const platform::IniFile& ini, const char* key, bool fallback) {
  int value = 0;
  // A missing key reads as "" and so gives the fallback.
  return ReadWholeNumber(ini.ReadString(kSection, key, ""), value) ? value != 0 : fallback;
}

[[noreturn]] void RefuseWrite(const platform::IniFile& ini) {
  static const std::string kUnwritable = platform::Gbk("设置文件未能保存：");
  throw std::runtime_error(kUnwritable + platform::ShownPath(ini.Path()));
}

// A failed write throws, so WriteIni stops before it reaches Save.
void WriteKey(platform::IniFile& ini, const char* key, const std::string& value) {
  if (!ini.WriteString(kSection, key, value)) RefuseWrite(ini);
}

}  // namespace

CGlobalVariant::CGlobalVariant()
    : CGlobalVariant(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath())) {}

// exeFile_ must be set before Init, which takes name and folder from it.
CGlobalVariant::CGlobalVariant(const std::string& exeFile) : exeFile_(exeFile) { Init(); }

CGlobalVariant::~CGlobalVariant() {
  if (logQuery_) logQuery_->Close();
}

// ExePath has to be known before ReadIni, which finds the ini file and builds the default paths
// with it.
void CGlobalVariant::Init() {
  ExeName = platform::ExtractFileName(exeFile_);
  ExePath = platform::ExtractFilePath(exeFile_);
  MachineName = GetMachineName();
  ReadIni();
  for (const SysKey& k : kSysKeys) (this->*k.field).clear();
  MainSetCode.clear();
  for (CSpecialField& special : SpecialFields) special = CSpecialField{};
  logQuery_ = std::make_unique<platform::access::TADOQuery>();
  // LogQuery only points at the query that logQuery_ owns; running Init again destroys the old
  // query, so the pointer is set anew.
  LogQuery = logQuery_.get();
}

void CGlobalVariant::ReadIni() {
  platform::IniFile ini(ExePath + "Tovu.ini");
  ini.Load();  // an unreadable file gives the defaults, as a missing one
  SqlServer = ini.ReadString(kSection, "SQL SERVER", "(local)");
  UserName = ini.ReadString(kSection, "USER NAME", "sa");
  for (const PathKey& k : kPathKeys) {
    std::string value = ini.ReadString(kSection, k.key, ExePath + platform::Gbk(k.name));
    // Upper-casing comes before the comparison, so the case typed does not matter: for DB_PATH,
    // "data", "\Data" and ".\Data" all become ExePath + "DATA". Other paths are kept, upper-cased.
    value = std::string(platform::TrimText(platform::GbkUpperAscii(value)));
    const std::string name = UpperName(k);
    if (k.folder && (value.empty() || value == name || value == "\\" + name || value == ".\\" + name)) {
      value = ExePath + name;
    }
    this->*k.field = value;
  }
  MusicSwitch = ReadBool(ini, "MUSIC_SWITCH", false);
  PriorBackupDate = ReadDate(ini.ReadString(kSection, "DT_PIRORBACKUP", ""));
  BackupHint = ini.ReadString(kSection, "BACKUPHINT", "Month");
}

void CGlobalVariant::WriteIni() {
  platform::IniFile ini(ExePath + "Tovu.ini");
  // A file that cannot be read is not replaced: its other lines would be lost.
  if (!ini.Load()) RefuseWrite(ini);
  // SqlServer is read but not written back, so after a save the next ReadIni gives "(local)".
  ini.DeleteKey(kSection, "SQL SERVER");
  WriteKey(ini, "USER NAME", UserName);
  for (const PathKey& k : kPathKeys) {
    const std::string& value = this->*k.field;
    // A default path is not stored: without the key, ReadIni derives it from the folder the
    // program then runs in.
    if (value == ExePath + UpperName(k)) {
      ini.DeleteKey(kSection, k.key);
    } else {
      WriteKey(ini, k.key, value);
    }
  }
  // A missing key reads as false, so only true needs storing.
  if (MusicSwitch) {
    WriteKey(ini, "MUSIC_SWITCH", "1");
  } else {
    ini.DeleteKey(kSection, "MUSIC_SWITCH");
  }
  // ReadDate may have supplied the present moment with its time of day; floor keeps just the day,
  // 45000.75 becoming 45000.
  WriteKey(ini, "DT_PIRORBACKUP", platform::DateToText(std::floor(PriorBackupDate)));
  WriteKey(ini, "BACKUPHINT", BackupHint);
  if (!ini.Save()) RefuseWrite(ini);
}

void CGlobalVariant::ReadSysTable(TADOConnection* connection) {
  // Cleared first, so a key without a row ends up empty instead of keeping the value from an
  // earlier connection. If a key has several rows, the last one read wins.
  for (const SysKey& k : kSysKeys) (this->*k.field).clear();
  platform::access::TADOQuery query;
  query.SetConnection(connection);
  query.SQL().Add("Select * From TOVU");
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    if (std::string* field = SysField(*this, query.FieldByName("FKeyName")->AsString())) {
      *field = query.FieldByName("FKeyValue")->AsString();
    }
  }
  query.Close();
}

// Updates existing rows only: a key without a row is not added, and rows with unknown names stay
// untouched. Members still empty from Init overwrite stored values with empty text, so
// ReadSysTable normally has to come first.
void CGlobalVariant::WriteSysTable(TADOConnection* connection) {
  platform::access::TADOQuery query;
  query.SetConnection(connection);
  query.SQL().Add("Select * From TOVU");
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    const std::string* field = SysField(*this, query.FieldByName("FKeyName")->AsString());
    if (field == nullptr) continue;
    query.Edit();
    query.FieldByName("FKeyValue")->SetAsString(*field);
    query.Post();
  }
  query.Close();
}

void CGlobalVariant::ReadSpecialFields(TADOConnection* connection) {
  // Reset before the query, so the early return below leaves empty codes and none from the
  // previous database.
  MainSetCode.clear();
  for (CSpecialField& special : SpecialFields) special = CSpecialField{};
  platform::access::TADOQuery query;
  query.SetConnection(connection);
  query.SQL().Add(" Select fcode,fpict from stan    ");
  query.SQL().Add("  Where fpict>='1' ");
  try {
    query.Open();
  } catch (const std::exception&) {
    // A database that cannot answer the query counts as one without special fields; the caller
    // sees no error.
    return;
  }
  for (query.First(); !query.Eof(); query.Next()) {
    const std::string code = query.FieldByName("fcode")->AsString();
    int n = 0;
    // A text that passes the filter but is no whole number ("1a", "2.5") is ignored
    // like any other number outside 1..11, so it never stops a connect.
    if (!ReadWholeNumber(query.FieldByName("fpict")->AsString(), n)) continue;
    if (n == 1) {
      MainSetCode = code;
    } else if (n >= 2 && n <= 11) {
      // Numbers 2 to 11 land at indexes 0 to 9. The second value is the code's first three
      // characters, "10105" giving "101"; a shorter code is taken whole.
      SpecialFields[n - 2] = CSpecialField{code, code.substr(0, 3)};
    }
  }
  query.Close();
}

std::string CGlobalVariant::GetMachineName() const {
  char buffer[256] = {};
  // One byte less than the buffer is offered, so the last zero survives even when a long name is
  // cut without a terminator. Failure gives an empty name.
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  return MakeValidName(buffer);
}

}  // namespace shell
