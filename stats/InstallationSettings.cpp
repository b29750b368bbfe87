/*
 * Reads and completes the login settings of the installation's ini file. One table of keys,
 * defaults and target fields drives both loading and completing, so the two agree on every
 * default. Both start from a freshly loaded file and throw when loading fails. The drive functions
 * just pass the folder on to the platform.
 */
#include "stats/InstallationSettings.h"

#include <stdexcept>

#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/settings/DriveSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/text/Gbk.h"

namespace stats {
namespace {

constexpr const char* kSection = "Login";

struct SettingKey {
  const char* key;
  const char* fallback;
  // The member pointer lets one loop fill every field; a new setting needs a field and a row in
  // the table.
  std::string InstallationSettings::*field;
};

const SettingKey kKeys[] = {
    {"UserTablePassword", "k4Tq9Wm2Hsd~PJ", &InstallationSettings::userTablePassword},
    {"AdministratorName", "ccc", &InstallationSettings::administratorName},
    {"AdministratorPassword", "846", &InstallationSettings::administratorPassword},
};

platform::IniFile LoadedFile(const std::string& exeDir) {
  static const std::string kUnreadable = platform::Gbk("安装设置文件无法读取：");
  platform::IniFile ini(InstallationSettingsPath(exeDir));
  if (!ini.Load()) throw std::runtime_error(kUnreadable + platform::ShownPath(ini.Path()));
  return ini;
}

}  // namespace

// The folder must end in a backslash, as the rest is appended directly.
std::string InstallationSettingsPath(const std::string& exeDir) { return exeDir + "config\\Winzur20.ini"; }

InstallationSettings LoadInstallationSettings(const std::string& exeDir) {
  const platform::IniFile ini = LoadedFile(exeDir);
  InstallationSettings settings;
  // Defaults fill the returned struct only; the file is not changed here.
  for (const SettingKey& k : kKeys) settings.*k.field = ini.ReadString(kSection, k.key, k.fallback);
  return settings;
}

// The drive settings are the installation's, shared by every program in it.
std::map<char, std::string> LoadDriveSettings(const std::string& exeDir) { return platform::LoadDriveSettings(exeDir); }

void ApplyDriveSettings(const std::string& exeDir) { platform::ApplyDriveSettings(exeDir); }

bool CompleteInstallationSettings(const std::string& exeDir) {
  static const std::string kUnwritable = platform::Gbk("安装设置文件未能保存：");
  platform::IniFile ini = LoadedFile(exeDir);
  for (const SettingKey& k : kKeys) {
    // Tests for the key, not its value, so an existing entry is never replaced by the default.
    if (!ini.ValueExists(kSection, k.key)) ini.WriteString(kSection, k.key, k.fallback);
  }
  // With no key added there is nothing to save, and the file is not rewritten.
  if (!ini.Modified()) return false;
  if (!ini.Save()) throw std::runtime_error(kUnwritable + platform::ShownPath(ini.Path()));
  return true;
}

}  // namespace stats
