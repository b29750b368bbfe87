#pragma once
// The installation's own settings of the statistics program, in
// <exeDir>config\Winzur20.ini, section [Login]:
//   UserTablePassword      the table password of public\user, handed to the engine
//                          whenever it asks; never shown
//   AdministratorName      the first administrator, made by the set-up step
//   AdministratorPassword  that administrator's first password
// A missing key has its default: the built-in table password, "ccc" and "846".
// Section [Drives]: a key of one letter names the folder that drive stands for, "A"
// the removable medium where submissions are written and read (A=/media/usb). A
// relative folder lies in the installation folder. A drive without a key keeps its
// default, $XDG_DATA_HOME/retiree-suite/drive_<letter>.

#include <map>
#include <string>

namespace stats {

struct InstallationSettings {
  std::string userTablePassword;
  std::string administratorName;
  std::string administratorPassword;
};

// <exeDir>config\Winzur20.ini
std::string InstallationSettingsPath(const std::string& exeDir);

// The settings of the installation, defaults for what the file lacks. Throws
// std::runtime_error (GBK message) when the file exists but cannot be read.
InstallationSettings LoadInstallationSettings(const std::string& exeDir);

// The drive folders of [Drives] (Linux paths, absolute), by upper-case letter
// (platform/settings/DriveSettings.h). Throws as LoadInstallationSettings does.
std::map<char, std::string> LoadDriveSettings(const std::string& exeDir);
// Makes the drives of [Drives] stand for their folders in every path the program
// resolves from now on.
void ApplyDriveSettings(const std::string& exeDir);

// Adds the keys the file lacks, with their defaults, and leaves the file untouched
// when it has them all; true when it wrote the file. Throws std::runtime_error (GBK
// message) when the file cannot be read or written; a failed write keeps the old file.
bool CompleteInstallationSettings(const std::string& exeDir);

}  // namespace stats
