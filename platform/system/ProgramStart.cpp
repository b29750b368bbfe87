/*
 * Starts the suite's programs and the desktop's document opener as child processes, and asks the
 * desktop whether a media type has a program. To start a program, the file name in its Windows
 * path is looked up in a table, and the resulting path is converted to a Linux one and spawned;
 * documents skip the table. Two replaceable callbacks, kept for the whole process, take the place
 * of the desktop when set.
 */
#include "platform/system/ProgramStart.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <thread>
#include <utility>

#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

extern char** environ;

namespace platform {
namespace {

// Spawns `argv[0]` (searched in PATH when `searchPath`) and reaps it in the
// background once it ends.
bool Spawn(std::vector<std::string> argv, bool searchPath) {
  // The spawn call needs a null-terminated array of writable pointers. These point into the
  // strings of argv, which must therefore stay unchanged until the call returns.
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int result = searchPath ? ::posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ)
                                : ::posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
  if (result != 0) return false;
  // Waits for this one pid, so the exit statuses of other children stay available to whoever
  // started them.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

DocumentOpener& Opener() {
  static DocumentOpener opener;
  return opener;
}

DocumentProgramCheck& ProgramCheck() {
  static DocumentProgramCheck check;
  return check;
}

// The first line xdg-mime gives for the media type's default program, or "".
std::string DefaultProgramOf(const std::string& mediaType) {
  // The shell sees the media type between single quotes, so the caller must have ruled out a quote
  // inside it.
  const std::string command = "xdg-mime query default '" + mediaType + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string line;
  char buffer[256];
  // fgets keeps the newline; the trimming below makes an answer of just a newline count as no
  // program.
  if (std::fgets(buffer, sizeof buffer, pipe)) line = buffer;
  ::pclose(pipe);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

struct ProgramName {
  const char* windowsName;  // UTF-8 source of the GBK name
  const char* installedName;
};

constexpr ProgramName kProgramNames[] = {
    {"Brelon.dll", "Brelon"},
    {"Tarnel.dll", "Tarnel"},
    {"Duvex.dll", "Duvex"},
    {"WinZUR.exe", "WinZUR"},
    {"Winzur20(用户名ccc,密码846).exe", "Winzur20"},
    {"Tovu2015.exe", "Tovu2015"},
};

}  // namespace

std::string InstalledProgramName(const std::string& windowsFileName) {
  for (const ProgramName& name : kProgramNames) {
    // For example, "duvex.DLL" gives "Duvex".
    if (GbkSameTextIgnoreAsciiCase(windowsFileName, Gbk(name.windowsName))) return name.installedName;
  }
  return windowsFileName;
}

std::string InstalledProgramPath(const std::string& winPath) {
  // The two parts are joined without a separator, so the folder part has to bring its own trailing
  // one.
  return ExtractFilePath(winPath) + InstalledProgramName(ExtractFileName(winPath));
}

bool StartProgram(const std::string& winPath, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{WinPathToLinux(InstalledProgramPath(winPath))};
  for (const std::string& argument : arguments) argv.push_back(GbkToUtf8(argument));
  return Spawn(std::move(argv), false);
}

bool OpenDocument(const std::string& winPath) {
  if (Opener()) return Opener()(winPath);
  return Spawn({"xdg-open", WinPathToLinux(winPath)}, true);
}

DocumentOpener SetDocumentOpener(DocumentOpener opener) { return std::exchange(Opener(), std::move(opener)); }

bool HasDocumentProgram(const std::string& mediaType) {
  if (ProgramCheck()) return ProgramCheck()(mediaType);
  // Media types name no quote, so the command line above stays one argument.
  if (mediaType.find('\'') != std::string::npos) return false;
  return !DefaultProgramOf(mediaType).empty();
}

DocumentProgramCheck SetDocumentProgramCheck(DocumentProgramCheck check) {
  return std::exchange(ProgramCheck(), std::move(check));
}

}  // namespace platform
