/*
 * Reads and completes the settings file from one table of keys. Both public operations load the
 * file through LoadedFile and walk kKeys, so a new setting needs a field in ShellSettings and a
 * row in kKeys, and no further code.
 */
#include "shell/installation/ShellSettings.h"

#include <stdexcept>

#include "platform/files/ShownPath.h"
#include "platform/settings/IniFile.h"
#include "platform/text/Gbk.h"

namespace shell {
namespace {

struct SettingKey {
  const char* section;
  const char* key;
  const char* fallback;
  // A pointer to the member that receives the value, which lets one loop fill different fields.
  std::string ShellSettings::*field;
};

const SettingKey kKeys[] = {
    {"Login", "SAPassword", "", &ShellSettings::saPassword},
    {"Digest", "DigestSalt", "708395", &ShellSettings::digestSalt},
};

platform::IniFile LoadedFile(const std::string& exeDir) {
  static const std::string kUnreadable = platform::Gbk("安装设置文件无法读取：");
  platform::IniFile ini(ShellSettingsPath(exeDir));
  if (!ini.Load()) throw std::runtime_error(kUnreadable + platform::ShownPath(ini.Path()));
  return ini;
}

}  // namespace

// exeDir must end in a backslash, since nothing is put between: "C:\App\" gives
// "C:\App\config\Tovu2015.ini".
std::string ShellSettingsPath(const std::string& exeDir) { return exeDir + "config\\Tovu2015.ini"; }

ShellSettings LoadShellSettings(const std::string& exeDir) {
  const platform::IniFile ini = LoadedFile(exeDir);
  ShellSettings settings;
  for (const SettingKey& k : kKeys) settings.*k.field = ini.ReadString(k.section, k.key, k.fallback);
  return settings;
}

bool CompleteShellSettings(const std::string& exeDir) {
  static const std::string kUnwritable = platform::Gbk("安装设置文件未能保存：");
  platform::IniFile ini = LoadedFile(exeDir);
  for (const SettingKey& k : kKeys) {
    // Only absent keys are written, so a value the user has set survives.
    if (!ini.ValueExists(k.section, k.key)) ini.WriteString(k.section, k.key, k.fallback);
  }
  if (!ini.Modified()) return false;
  if (!ini.Save()) throw std::runtime_error(kUnwritable + platform::ShownPath(ini.Path()));
  return true;
}

}  // namespace shell
