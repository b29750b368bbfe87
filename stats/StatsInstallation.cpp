/*
 * Brings an installation folder to a usable state by making the folders, settings, template and
 * public tables it lacks, and returns the names of what was made. Complete fixes the order: the
 * folders come first because the rest is written into them, and the settings come before the
 * tables because the user table takes its administrator from them. Failures leave as exceptions
 * and end the run at that step.
 */
#include "stats/StatsInstallation.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableCreateParams.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/settings/SettingsFile.h"
#include "platform/text/Gbk.h"
#include "stats/ColorHex.h"
#include "stats/InstallationSettings.h"
#include "stats/PublicTables.h"
#include "stats/UserLogin.h"

namespace stats {
namespace {

// The public folder opened as a database of the default session for as long as the
// tables are being made.
class PublicDirectory {
 public:
  // Ties the opened directory to this object's life, so it is closed on every way out of
  // MakeTables, exceptions included.
  explicit PublicDirectory(const std::string& folder)
      : directory_(korvel::DefaultSession()->OpenDirectory("", folder, false)) {}
  ~PublicDirectory() { korvel::DefaultSession()->CloseDirectory(directory_, false); }
  // A copy would close the same directory a second time.
  PublicDirectory(const PublicDirectory&) = delete;
  PublicDirectory& operator=(const PublicDirectory&) = delete;
  korvel::TDataDirectory& operator*() const { return *directory_; }

 private:
  korvel::TDataDirectory* directory_;
};

// The table password known to the default session while the user table is filled.
class SessionPassword {
 public:
  // The password is kept so that the destructor removes exactly the one added here.
  explicit SessionPassword(std::string password) : password_(std::move(password)) {
    korvel::DefaultSession()->AddPassword(password_);
  }
  ~SessionPassword() { korvel::DefaultSession()->RemovePassword(password_); }
  SessionPassword(const SessionPassword&) = delete;
  SessionPassword& operator=(const SessionPassword&) = delete;

 private:
  std::string password_;
};

void CreateTable(korvel::TDataDirectory& directory, const std::string& name, const korvel::TTableCreateParams& params) {
  korvel::TDataCursor cursor(directory);
  cursor.SetTableName(name);
  cursor.SetExclusive(true);
  cursor.CreateTable(params);
}

// No length is passed on, so a zero byte has to close the text. The length is not checked here;
// the caller limits the name.
void SetText(korvel::TDataCursor& cursor, std::vector<uint8_t>& record, int field, const std::string& text) {
  std::vector<uint8_t> value(text.begin(), text.end());
  value.push_back(0);
  cursor.SetFieldData(field, record.data(), false, false, value.data());
}

// Writes the low byte first whatever the machine's own order: 3 becomes 03 00.
void SetSmallInt(korvel::TDataCursor& cursor, std::vector<uint8_t>& record, int field, int16_t number) {
  const uint8_t value[2] = {static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>((number >> 8) & 0xFF)};
  cursor.SetFieldData(field, record.data(), false, false, value);
}

// Takes the message as written in the source and converts it to GBK; the path is added in its
// shown form.
[[noreturn]] void FailOn(const std::string& what, const std::string& path) {
  throw std::runtime_error(platform::Gbk(what) + platform::ShownPath(path));
}

}  // namespace

// The closing backslash lets every later path be made by simply appending a name.
StatsInstallation::StatsInstallation(const std::string& folder)
    : exeDir_(platform::IncludeTrailingBackslash(folder)) {}

std::vector<std::string> StatsInstallation::Complete() {
  // Each call reports only what it made itself.
  made_.clear();
  for (const char* folder : {"public", "data", "music", "config"}) MakeFolder(folder);
  MakeSettings();
  MakeSettingsTemplate();
  MakeTables();
  return made_;
}

void StatsInstallation::MakeFolder(const std::string& name) {
  const std::string path = exeDir_ + name;
  std::error_code error;
  // create_directories returns true only when it made something; a folder already there is neither
  // an error nor reported.
  if (std::filesystem::create_directories(platform::WinPathToLinux(path), error)) made_.push_back(name + "\\");
  // The second test also catches a plain file that bears the folder's name.
  if (error || !std::filesystem::is_directory(platform::WinPathToLinux(path))) FailOn("无法建立文件夹：", path);
}

void StatsInstallation::MakeSettings() {
  if (CompleteInstallationSettings(exeDir_)) made_.push_back("config\\Winzur20.ini");
}

void StatsInstallation::MakeSettingsTemplate() {
  const std::string path = platform::SettingsFile(exeDir_).TemplatePath();
  // -1 means there is no such file; an existing template keeps its contents.
  if (platform::WinGetFileAttributes(path) != -1) return;
  platform::Settings blank;
  blank.screenColor = kDefaultScreenColor;
  blank.gridColor = platform::kWhiteColor;
  if (!platform::ReplaceWholeFile(path, platform::SettingsFile::FormatAllLines(blank))) FailOn("无法建立文件：", path);
  made_.push_back("public\\data.qv");
}

// Only tables that do not exist are made, so a repeated run leaves the rows of existing ones
// alone. Each name is reported after its table is complete.
void StatsInstallation::MakeTables() {
  PublicDirectory directory(exeDir_ + "public\\");
  if (!(*directory).TableExists("user", false)) {
    MakeUserTable(*directory);
    made_.push_back("public\\user");
  }
  struct Table {
    const char* name;
    korvel::TTableCreateParams (*layout)();
  };
  // These two are created empty, from the layout function paired with each name.
  for (const Table& table : {Table{"tb", &TbTableLayout}, Table{"alldw", &AlldwTableLayout}}) {
    if ((*directory).TableExists(table.name, false)) continue;
    CreateTable(*directory, table.name, table.layout());
    made_.push_back(std::string("public\\") + table.name);
  }
}

// The user table with one row: the first administrator (级别 3) of the installation
// settings, the password kept as the hash of its upper-cased text, since names and
// passwords are compared without regard to case at login.
void StatsInstallation::MakeUserTable(korvel::TDataDirectory& directory) {
  const InstallationSettings settings = LoadInstallationSettings(exeDir_);
  // Tested before the table is created, so a bad name leaves nothing behind. The limit counts
  // bytes: ten two-byte characters just fit.
  if (settings.administratorName.empty() || settings.administratorName.size() > 20) {
    FailOn("管理员用户名须为1到20个字节：", InstallationSettingsPath(exeDir_));
  }
  // Also worked out before the table exists, so a failure here needs no clearing up.
  const std::string hash = StoredPassword(settings.administratorPassword);
  CreateTable(directory, "user", UserTableLayout(settings.userTablePassword));
  // The session must know the password before the cursor opens the protected table. Declared ahead
  // of the cursor, it is destroyed after it and so outlasts the cursor's use of the table.
  SessionPassword password(settings.userTablePassword);
  korvel::TDataCursor cursor(directory);
  cursor.SetTableName("user");
  cursor.SetExclusive(true);
  try {
    cursor.Open();
    std::vector<uint8_t> record(cursor.RecordBufferSize(), 0);
    // The record is initialised before the fields are set; the other way round could wipe them.
    cursor.InitRecord(record.data());
    SetText(cursor, record, kUserNameField, settings.administratorName);
    SetText(cursor, record, kUserPasswordField, hash);
    SetSmallInt(cursor, record, kUserLevelField, 3);
    cursor.AppendRecord(record.data(), false);
    cursor.Close();
  } catch (...) {
    // A user table without its administrator would lock everyone out and would not
    // be made again by the next run: it goes.
    cursor.Close();
    cursor.DeleteTable();
    // Passed on so that the run fails and MakeTables does not report the table as made.
    throw;
  }
}

}  // namespace stats
