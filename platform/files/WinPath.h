#pragma once
// Windows-form paths. Inside the programs a path keeps its Windows form: "\" as the
// separator, drive letters where the programs use them, GBK names. Only at the
// file-system edge does WinPathToLinux turn it into a Linux path: separators become
// "/", each existing component is matched without regard to ASCII case (so TB.DAT,
// tb.dat and Tb.Dat are one file), GBK names become UTF-8 and a drive letter maps to
// a folder taken from the drive settings. A component that does not exist yet keeps
// the case it was given, so creating a file keeps its name as written.

#include <map>
#include <string>
#include <string_view>

namespace platform {

// Drive settings: the Linux folder that stands for drive `letter` ("A:" is the
// removable medium folder). A drive without a setting maps to
// $XDG_DATA_HOME/retiree-suite/drive_<letter> (or ~/.local/share/...).
void SetDriveRoot(char letter, std::string_view linuxFolder);
void ClearDriveRoots();
std::string DriveRoot(char letter);
// The drives set by SetDriveRoot (the drive settings), with their folders; the
// defaults of drives without a setting are not among them.
std::map<char, std::string> SetDriveRoots();

bool IsPathDelimiter(char c);  // "\" or "/"
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);
// dir + "\" + name, without doubling a separator; an empty dir gives the name.
std::string JoinWinPath(std::string_view dir, std::string_view name);
// The folder part without its trailing "\" ("C:\a\b.dat" -> "C:\a"); "" when none.
std::string ExtractFileDir(std::string_view path);
// The folder part with its trailing "\" ("C:\a\b.dat" -> "C:\a\").
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileName(std::string_view path);
// The extension with its dot (".dat"), "" when the name has none.
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// Windows form -> Linux path (see above). Never fails: what does not exist is kept.
std::string WinPathToLinux(std::string_view winPath);
// Linux path -> Windows form ("/" -> "\", UTF-8 names -> GBK); an absolute Linux path
// becomes a rooted path without a drive ("\tmp\x").
std::string LinuxPathToWin(std::string_view linuxPath);
// Linux path -> Windows form named by the drive whose folder holds it ("D:\x" for a
// path inside the folder drive D stands for; the deepest such folder wins), so that a
// folder chosen in a file dialog reads as the user types it; a path on no drive is
// LinuxPathToWin's rooted path.
std::string LinuxPathToDriveWin(std::string_view linuxPath);
// As LinuxPathToDriveWin, counting only the drives a setting maps (SetDriveRoots);
// "" for a path on none of them.
std::string LinuxPathToSetDriveWin(std::string_view linuxPath);

}  // namespace platform
