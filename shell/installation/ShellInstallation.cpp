/*
 * Completes an installation folder in one pass: first the settings file, then each database in the
 * order of InstalledDatabases. A database whose file is present goes to CheckDatabase, a missing
 * one to MakeDatabase, and the failures of both are collected as texts in problems_. MakeDatabase
 * works on a ".part" file and renames it as its last step, so the final name appears only on a
 * filled database. The settings must be loaded before the loop because they decide SA's password.
 */
#include "shell/installation/ShellInstallation.h"

#include <exception>
#include <stdexcept>

#include "platform/access/AccessFile.h"
#include "platform/access/ConnectionString.h"
#include "platform/access/TADOConnection.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"
#include "shell/installation/InitialPassword.h"
#include "shell/installation/ShellSettings.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::access::TADOConnection;

// A connection to the database at a Windows-form path (opened on first use).
void PointAt(TADOConnection& connection, const std::string& path) {
  // The value is quoted because a semicolon ends it in a connection string and a path may contain
  // one.
  connection.SetConnectionString("Data Source=" + platform::access::QuotedConnectionStringValue(path) + ";");
  connection.SetLoginPrompt(false);
}

}  // namespace

// With the trailing backslash ensured here, the other methods append names such as
// "data\\TOVU_SYS.mdb" directly.
ShellInstallation::ShellInstallation(const std::string& folder)
    : exeDir_(platform::IncludeTrailingBackslash(folder)) {}

std::vector<std::string> ShellInstallation::Complete() {
  // The results describe one run, so a second call starts without the first call's names, problems
  // or password.
  made_.clear();
  problems_.clear();
  initialSaPassword_.clear();
  if (CompleteShellSettings(exeDir_)) made_.push_back("config\\Tovu2015.ini");
  const ShellSettings settings = LoadShellSettings(exeDir_);
  for (const InstalledDatabase& database : InstalledDatabases()) {
    const std::string name = std::string("data\\") + database.file;
    if (platform::WinGetFileAttributes(exeDir_ + name) != -1) {
      CheckDatabase(name, database.kind);
      continue;
    }
    // A failure is noted for this database and the loop goes on, so one bad file does not keep the
    // others from being made.
    try {
      MakeDatabase(name, database.kind, settings.saPassword);
      made_.push_back(name);
    } catch (const std::exception& error) {
      problems_.push_back(Shown(name) + Gbk(" 未能建立：") + error.what());
    }
  }
  return made_;
}

void ShellInstallation::MakeDatabase(const std::string& name, DatabaseKind kind,
                                     const std::string& configuredSaPassword) {
  const std::string path = exeDir_ + name;
  const std::string aside = path + ".part";
  // What a run cut short may have left: the side file and its rollback journal, which
  // must not be played back into the new database.
  for (const std::string& leftover : {aside, aside + "-journal"}) {
    if (platform::WinGetFileAttributes(leftover) != -1 && !platform::WinDeleteFile(leftover)) {
      throw std::runtime_error(Gbk("无法删除文件：") + platform::ShownPath(leftover));
    }
  }
  std::string password;
  std::string hash;
  // Only the system database stores a password; the other kinds pass an empty hash on.
  if (kind == DatabaseKind::System) {
    password = configuredSaPassword.empty() ? MakeInitialPassword() : configuredSaPassword;
    hash = platform::HashPassword(password);
  }
  platform::access::CreateAccessDatabase(aside);
  try {
    TADOConnection connection;
    PointAt(connection, aside);
    MakeTablesOf(kind, &connection, hash);
    // Closed before the rename, so that no connection still works under the side name.
    connection.Close();
    if (!platform::WinMoveFile(aside, path)) throw std::runtime_error(Gbk("无法建立文件：") + platform::ShownPath(path));
  } catch (...) {
    // The side file goes before the error travels on to Complete, which turns it into a problem
    // text.
    platform::WinDeleteFile(aside);
    throw;
  }
  // Set only after the rename, so a password is never reported for a database that was not put in
  // place.
  if (kind == DatabaseKind::System && configuredSaPassword.empty()) initialSaPassword_ = password;
}

std::string ShellInstallation::Shown(const std::string& name) const { return platform::ShownPath(exeDir_ + name); }

void ShellInstallation::CheckDatabase(const std::string& name, DatabaseKind kind) {
  static const std::string kKept = Gbk("（文件保留原样，未改动）");
  try {
    TADOConnection connection;
    PointAt(connection, exeDir_ + name);
    // Opened explicitly because an Empty database has no table to look up, and a connection that
    // is never used would not reveal an unusable file.
    connection.Open();
    for (const std::string& table : TablesOf(kind)) {
      if (!TableExists(table, &connection)) problems_.push_back(Shown(name) + Gbk(" 缺少表 ") + table + kKept);
    }
  } catch (const std::exception& error) {
    problems_.push_back(Shown(name) + Gbk(" 不能用作数据库：") + error.what() + kKept);
  }
}

}  // namespace shell
