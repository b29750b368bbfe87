#include "platform/system/DesktopLauncher.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

// A string value of a desktop entry: backslashes and line breaks escaped.
std::string StringValue(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == ' ' && i == 0) out += "\\s";
    else out += c;
  }
  return out;
}

// One argument of the Exec key: in double quotes, with '"', '`', '$' and '\' escaped
// inside them and '%' doubled (a field code otherwise), then escaped as a string.
std::string ExecArgument(std::string_view utf8) {
  std::string quoted = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  return StringValue(quoted + "\"");
}

// The program's icon beside it in the installation folder, when there is one.
std::string IconOf(const std::string& programLinux) {
  for (const char* extension : {".png", ".svg", ".xpm"}) {
    const std::string icon = programLinux + extension;
    std::error_code error;
    if (std::filesystem::is_regular_file(icon, error)) return icon;
  }
  return "";
}

bool ReplaceAsExecutable(std::string_view winPath, const std::string& text) {
  if (!ReplaceWholeFile(winPath, text)) return false;
  return ::chmod(WinPathToLinux(winPath).c_str(), 0755) == 0;
}

}  // namespace

std::string DesktopEntryText(const DesktopLauncher& launcher) {
  const std::string program = WinPathToLinux(launcher.program);
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + StringValue(GbkToUtf8(launcher.name)) + "\n";
  text += "Exec=" + ExecArgument(program) + "\n";
  text += "TryExec=" + StringValue(program) + "\n";
  text += "Path=" + StringValue(WinPathToLinux(launcher.workingFolder)) + "\n";
  if (const std::string icon = IconOf(program); !icon.empty()) text += "Icon=" + StringValue(icon) + "\n";
  text += "Terminal=false\n";
  if (!launcher.category.empty()) text += "Categories=Office;" + launcher.category + ";\n";
  return text;
}

bool SaveDesktopLauncher(std::string_view fileWinPath, const DesktopLauncher& launcher) {
  return ReplaceAsExecutable(fileWinPath, DesktopEntryText(launcher));
}

bool SaveMenuFolder(std::string_view menuFileWinPath, std::string_view directoryFileWinPath,
                    const std::string& groupName, const std::string& category) {
  const std::string name = GbkToUtf8(groupName);
  const std::string directoryFile = GbkToUtf8(ExtractFileName(directoryFileWinPath));
  const std::string directory = "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + StringValue(name) + "\n";
  // Menu files are XML: the names here come from the suite's own texts, with no markup.
  const std::string menu =
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + name + "</Name>\n    <Directory>" +
      directoryFile + "</Directory>\n    <Include>\n      <Category>" + category +
      "</Category>\n    </Include>\n  </Menu>\n</Menu>\n";
  return ReplaceWholeFile(directoryFileWinPath, directory) && ReplaceWholeFile(menuFileWinPath, menu);
}

}  // namespace platform
