#pragma once
// The drive settings of an installation: section [Drives] of its settings file
// <exeDir>config\Winzur20.ini, which every program installed in the folder follows. A
// key of one letter names the folder that drive stands for (A=/media/usb); a relative
// folder lies in the installation folder. A drive without a key keeps its default,
// $XDG_DATA_HOME/retiree-suite/drive_<letter>.

#include <map>
#include <string>

namespace platform {

// The drive folders (Linux paths, absolute), by upper-case letter. Throws
// std::runtime_error (GBK message) when the settings file exists but cannot be read.
std::map<char, std::string> LoadDriveSettings(const std::string& exeDir);

// Makes the drives stand for their folders in every path the program resolves from
// now on. Throws as LoadDriveSettings does.
void ApplyDriveSettings(const std::string& exeDir);

}  // namespace platform
