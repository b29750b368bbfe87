#include "platform/settings/DriveSettings.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/settings/IniFile.h"
#include "platform/text/Gbk.h"

namespace platform {

std::map<char, std::string> LoadDriveSettings(const std::string& exeDir) {
  static constexpr const char* kDrives = "Drives";
  IniFile ini(exeDir + "config\\Winzur20.ini");
  if (!ini.Load()) throw std::runtime_error(Gbk("安装设置文件无法读取：") + ShownPath(ini.Path()));
  std::map<char, std::string> drives;
  for (const std::string& key : ini.ReadSection(kDrives)) {
    const std::string value = ini.ReadString(kDrives, key, "");
    if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])) || value.empty()) continue;
    // Written in Windows form, a folder's "\" is a "/" here (after the conversion, so
    // that no second byte of a GBK character is taken for one).
    std::string folder = GbkToUtf8(value);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.front() != '/') folder = WinPathToLinux(exeDir) + "/" + folder;
    drives[static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])))] = folder;
  }
  return drives;
}

void ApplyDriveSettings(const std::string& exeDir) {
  for (const auto& [letter, folder] : LoadDriveSettings(exeDir)) SetDriveRoot(letter, folder);
}

}  // namespace platform
