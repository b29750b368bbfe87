/*
 * Completes an installation folder by creating or topping up the blank database and the working
 * file, and returns a list of what it made. The blank comes first because a missing working file
 * is copied from it. A new file is built under a ".part" name beside its target and moved into
 * place once finished, so an interrupted run does not leave a half-built file under the final
 * name. Tables and indexes are then completed in the working file on every run, whether it is new
 * or old.
 */
#include "tools/cover_register/ToolsInstallation.h"

#include <filesystem>
#include <stdexcept>

#include "platform/access/AccessFile.h"
#include "platform/access/ConnectionString.h"
#include "platform/access/TADOConnection.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "tools/cover_register/BigTableSchema.h"
#include "tools/cover_register/RegisterKeyIndex.h"
#include "tools/cover_register/TemplateTable.h"
#include "tools/cover_register/VkqSchema.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// -1 is the Windows result for attributes that cannot be read. A folder of that name counts as
// existing too.
bool Exists(const std::string& path) { return platform::WinGetFileAttributes(path) != -1; }

// Removes what an earlier run cut short may have left beside `path`.
std::string FreshAside(const std::string& path) {
  // Both the ".part" file and its "-journal" companion have to be gone before a new build starts;
  // if either cannot be deleted, the run stops here.
  const std::string aside = path + ".part";
  for (const std::string& leftover : {aside, aside + "-journal"}) {
    if (Exists(leftover) && !platform::WinDeleteFile(leftover))
      throw std::runtime_error(Gbk("无法删除文件：") + platform::ShownPath(leftover));
  }
  return aside;
}

// When the move fails, the aside file is deleted first, and the error then names the final path,
// not the ".part" one.
void MoveInto(const std::string& aside, const std::string& path) {
  if (!platform::WinMoveFile(aside, path)) {
    platform::WinDeleteFile(aside);
    throw std::runtime_error(Gbk("无法建立文件：") + platform::ShownPath(path));
  }
}

// Sets the connection up and hands the same object back, so a call can be nested in the next one.
// The caller keeps ownership and closes it.
platform::access::TADOConnection& ConnectInstalledFile(platform::access::TADOConnection& connection, const std::string& path) {
  connection.SetLoginPrompt(false);
  connection.SetConnectionString("Data Source=" + platform::access::QuotedConnectionStringValue(path) + ";");
  return connection;
}

void AddIndexes(const std::string& working) {
  platform::access::TADOConnection connection;
  AddRegisterIndexes(ConnectInstalledFile(connection, working));
  connection.Close();
}

}  // namespace

// The folder gets its trailing backslash here, so file names can be appended directly.
ToolsInstallation::ToolsInstallation(const std::string& folder)
    : exeDir_(platform::IncludeTrailingBackslash(folder)) {}

std::vector<std::string> ToolsInstallation::Complete() {
  std::vector<std::string> made;
  const std::string blank = exeDir_ + "vkqblank.dll";
  if (!Exists(blank)) {
    MakeBlank(blank);
    made.push_back("vkqblank.dll");
  } else if (CompleteTemplates(blank)) {
    made.push_back("vkqblank.dll: WebPumpOut");
  }
  const std::string working = exeDir_ + "data\\vkq.dat";
  if (!Exists(working)) {
    CopyBlank(blank, working);
    made.push_back("data\\vkq.dat");
  } else if (CompleteTemplates(working)) {
    made.push_back("data\\vkq.dat: WebPumpOut");
  }
  // These two steps also run on a file that was already complete, and what they add does not
  // appear in the returned list.
  AddYearDataTables(working);
  AddIndexes(working);
  return made;
}

void ToolsInstallation::AddYearDataTables(const std::string& working) {
  platform::access::TADOConnection connection;
  // The table names are read once, before anything is created. Both loops below test against this
  // list, ignoring ASCII case.
  const std::vector<std::string> present = ConnectInstalledFile(connection, working).GetTableNames();
  for (const std::string& set : YearDataSets()) {
    const std::string table = YearDataTableName(set);
    bool found = false;
    for (const std::string& name : present) found = found || platform::GbkSameTextIgnoreAsciiCase(name, table);
    if (found)
      AddYearDataIndex(connection, set);
    else
      CreateYearDataTable(connection, set);
  }
  // A register table that is already present is left as it is; only a missing one is created.
  for (BigTableKind kind : {BigTableKind::LX, BigTableKind::TX}) {
    bool found = false;
    for (const std::string& name : present) found = found || platform::GbkSameTextIgnoreAsciiCase(name, BigTableName(kind));
    if (!found) CreateBigTable(connection, kind);
  }
  connection.Close();
}

// The connection lives inside the try block, so it is closed before the move, and on an error it
// is destroyed before the handler deletes the aside file.
void ToolsInstallation::MakeBlank(const std::string& path) {
  const std::string aside = FreshAside(path);
  platform::access::CreateAccessDatabase(aside);
  try {
    platform::access::TADOConnection connection;
    CreateVkqTables(ConnectInstalledFile(connection, aside));
    CompleteTemplateTable(connection);
    connection.Close();
  } catch (...) {
    platform::WinDeleteFile(aside);
    throw;
  }
  MoveInto(aside, path);
}

bool ToolsInstallation::CompleteTemplates(const std::string& path) {
  // An installation made before a template was designed gets it; nothing else changes.
  platform::access::CheckAccessFile(platform::WinPathToLinux(path), path);
  platform::access::TADOConnection connection;
  // An empty list means no row was written, and Complete then reports nothing for this file.
  const bool wrote = !CompleteTemplateTable(ConnectInstalledFile(connection, path)).empty();
  connection.Close();
  return wrote;
}

void ToolsInstallation::CopyBlank(const std::string& blank, const std::string& path) {
  // The blank is checked as an Access file first, so a damaged one is not spread.
  platform::access::CheckAccessFile(platform::WinPathToLinux(blank), blank);
  const std::string folder = platform::WinPathToLinux(platform::ExtractFileDir(path));
  std::error_code error;
  // The error code form does not throw. Its outcome is judged by the directory test that follows,
  // because a folder that already exists is as good as a new one.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder))
    throw std::runtime_error(Gbk("无法建立文件夹：") + platform::ShownPath(platform::ExtractFileDir(path)));
  const std::string aside = FreshAside(path);
  // As with the Windows CopyFile, true refuses to overwrite an existing target; FreshAside has
  // just cleared that name.
  if (!platform::WinCopyFile(blank, aside, true)) throw std::runtime_error(Gbk("无法建立文件：") + platform::ShownPath(path));
  MoveInto(aside, path);
}

}  // namespace tools::cover_register
