/*
 * Turns Windows-form GBK paths into Linux UTF-8 paths and back, and takes paths apart as text.
 * WinPathToLinux picks a starting folder (a drive's root, "/" or the current folder) and then
 * resolves component by component, looking each name up on disk in the folder reached so far. The
 * Extract and Change functions never touch the disk; they rest on NameStart, which knows two-byte
 * characters. The way back only compares the path's text with the drive folders. The drive map is
 * the one shared state, and it may be touched only with DriveMutex held.
 */
#include "platform/files/WinPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/text/Gbk.h"

namespace platform {
namespace {

std::mutex& DriveMutex() {
  static std::mutex m;
  return m;
}
std::map<char, std::string>& DriveMap() {
  static std::map<char, std::string> m;
  return m;
}

// The cast to unsigned char is needed because toupper is undefined for a negative char; "d" and
// "D" share one setting.
char DriveKey(char letter) { return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))); }

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const std::string& linuxPath) {
  struct stat st;
  return ::lstat(linuxPath.c_str(), &st) == 0;
}

// The entry of `folder` whose name matches `gbkName` without regard to ASCII case, or
// the name as given (in UTF-8) when nothing matches.
std::string MatchComponent(const std::string& folder, std::string_view gbkName) {
  std::string asGiven = GbkToUtf8(gbkName);
  std::string exact = folder.empty() ? asGiven : (folder == "/" ? "/" + asGiven : folder + "/" + asGiven);
  // Trying the exact name first spares the folder scan, and it decides when TB.DAT and tb.dat both
  // exist: the spelling asked for wins. Without an exact match, the first match in readdir's order
  // is taken.
  if (Exists(exact)) return asGiven;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return asGiven;
  std::string found = asGiven;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (GbkSameTextIgnoreAsciiCase(Utf8ToGbk(name), gbkName)) {
      // The name is copied because the entry's memory lasts only until the next readdir or
      // closedir.
      found = std::string(name);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Splits on separators; a "\" that is the trail byte of a GBK character is not one.
std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The loop runs one step past the end so that the last component is stored too; empty
  // components, as in "a\\\\b", are dropped.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && IsGbkLeadPairAt(path, i)) {
      ++i;
      continue;
    }
    if (i == path.size() || IsPathDelimiter(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Index after the last separator, honouring GBK: a trail byte 0x5C ("\") inside a
// two-byte character is not a separator.
size_t NameStart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsGbkLeadPairAt(path, i)) {
      ++i;
      continue;
    }
    // For "C:\a\b.dat" the start moves to 2, 3 and then 5, which leaves "b.dat"; "C:x" gives 2. A
    // result equal to the path's length means that no name follows the last separator or drive
    // colon.
    if (IsPathDelimiter(path[i]) || (i == 1 && path[i] == ':')) start = i + 1;
  }
  return start;
}

}  // namespace

void SetDriveRoot(char letter, std::string_view linuxFolder) {
  std::lock_guard<std::mutex> guard(DriveMutex());
  DriveMap()[DriveKey(letter)] = std::string(linuxFolder);
}

void ClearDriveRoots() {
  std::lock_guard<std::mutex> guard(DriveMutex());
  DriveMap().clear();
}

std::string DriveRoot(char letter) {
  {
    // The inner scope frees the lock before the environment is read. An environment variable that
    // is set but empty counts as unset.
    std::lock_guard<std::mutex> guard(DriveMutex());
    auto it = DriveMap().find(DriveKey(letter));
    if (it != DriveMap().end()) return it->second;
  }
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return base + "/retiree-suite/drive_" +
         static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string s(path);
  // An empty path becomes "\", while a bare "C:" counts as ended already and stays as it is.
  if (s.empty() || NameStart(s) != s.size()) s.push_back('\\');
  return s;
}

std::string ExcludeTrailingBackslash(std::string_view path) {
  std::string s(path);
  // NameStart tells a real separator from a trail byte 0x5C. A lone "\" is kept, but "C:\" becomes
  // "C:".
  while (!s.empty() && IsPathDelimiter(s.back()) && NameStart(s) == s.size() && s.size() > 1) {
    s.pop_back();
  }
  return s;
}

std::string JoinWinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string s = IncludeTrailingBackslash(dir);
  while (!name.empty() && IsPathDelimiter(name.front())) name.remove_prefix(1);
  return s + std::string(name);
}

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileDir(std::string_view path) {
  std::string dir = ExtractFilePath(path);
  // The root forms "\" and "C:\" keep their separator, since without it they would no longer name
  // a root.
  if (dir.size() > 1 && IsPathDelimiter(dir.back()) && !(dir.size() == 3 && dir[1] == ':')) dir.pop_back();
  return dir;
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  // A plain byte search is enough here: "." (0x2E) lies below the range of GBK trail bytes.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t start = NameStart(path);
  std::string_view name = path.substr(start);
  // Only the name is searched, so a dot in a folder is left alone: "C:\a.b\c" with ".txt" gives
  // "C:\a.b\c.txt".
  size_t dot = name.rfind('.');
  std::string stem(path.substr(0, dot == std::string_view::npos ? path.size() : start + dot));
  return stem + std::string(ext);
}

std::string WinPathToLinux(std::string_view winPath) {
  std::string current;  // Linux folder reached so far; "" means the process's current folder
  std::string_view rest = winPath;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    current = DriveRoot(rest[0]);
    // Whatever follows the colon is taken from the drive's root, so "C:x" and "C:\x" give the same
    // path.
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsPathDelimiter(rest.front())) {
    current = "/";
  }
  for (std::string_view part : SplitComponents(rest)) {
    // "." and ".." are passed on for the system to resolve. Once a component is missing, the
    // folder scans below it fail and the remaining names stay as given.
    std::string name = (part == "." || part == "..") ? std::string(part) : MatchComponent(current, part);
    if (current.empty()) {
      current = name;
    } else if (current == "/") {
      current += name;
    } else {
      current += "/" + name;
    }
  }
  if (current.empty()) current = ".";
  return current;
}

std::string LinuxPathToWin(std::string_view linuxPath) {
  std::string gbk = Utf8ToGbk(linuxPath);
  for (char& c : gbk) {
    if (c == '/') c = '\\';
  }
  return gbk;
}

namespace {

// The drive form of `linuxPath` by the deepest of `roots` that holds it, "" when none.
std::string NamedByDeepestDrive(std::string_view linuxPath, const std::map<char, std::string>& roots) {
  char drive = 0;
  size_t rootLength = 0;
  for (const auto& [letter, folder] : roots) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Only a strictly longer root replaces the one found, so of two drives on the same folder the
    // first letter wins.
    if (root.empty() || root.size() <= rootLength || !linuxPath.starts_with(root)) continue;
    // The match must end at a component's edge: "/srv/d" does not hold "/srv/data". The root "/"
    // is exempt because its own slash is that edge.
    if (linuxPath.size() > root.size() && linuxPath[root.size()] != '/' && root != "/") continue;
    drive = letter;
    rootLength = root.size();
  }
  if (drive == 0) return {};
  std::string_view rest = linuxPath.substr(rootLength);
  if (rest.empty() || rest == "/") return std::string(1, drive) + ":\\";
  // Under the root "/" the rest of "/tmp/x" is "tmp/x", without a leading slash, so the separator
  // is added here.
  return std::string(1, drive) + ":" + (rest.front() == '/' ? "" : "\\") + LinuxPathToWin(rest);
}

}  // namespace

std::string LinuxPathToDriveWin(std::string_view linuxPath) {
  std::map<char, std::string> roots;
  // DriveRoot also answers for letters without a setting, so the default folders take part in the
  // comparison.
  for (char letter = 'A'; letter <= 'Z'; ++letter) roots[letter] = DriveRoot(letter);
  std::string named = NamedByDeepestDrive(linuxPath, roots);
  return named.empty() ? LinuxPathToWin(linuxPath) : named;
}

std::map<char, std::string> SetDriveRoots() {
  std::lock_guard<std::mutex> guard(DriveMutex());
  return DriveMap();
}

std::string LinuxPathToSetDriveWin(std::string_view linuxPath) {
  return NamedByDeepestDrive(linuxPath, SetDriveRoots());
}

}  // namespace platform
