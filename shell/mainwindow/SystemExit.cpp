#include "shell/mainwindow/SystemExit.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/dataset/DateTimeForms.h"
#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/settings/IniFile.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"

namespace shell {

namespace {

constexpr const char* kPathSection = "PATH";

platform::MessageAnswer AskWarning(const char* utf8) {
  return platform::Dialogs().MessageBox(platform::Gbk(utf8), platform::Gbk("警告"), platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Warning);
}

// Records the reminder's answer: today's date and the next hint.
// A Tovu.ini that exists but could not be read is not replaced: its other lines would be lost.
void WriteReminder(platform::IniFile& ini, bool loaded, double now, const char* hint) {
  const bool written = loaded && ini.WriteString(kPathSection, "DT_PIRORBACKUP", platform::DateToText(std::floor(now))) &&
                       ini.WriteString(kPathSection, "BACKUPHINT", hint) && ini.Save();
  if (!written) throw std::runtime_error(platform::Gbk("设置文件未能保存：") + platform::ShownPath(ini.Path()));
}

}  // namespace

int WholeDaysBetween(double now, double then) {
  // Half a millisecond of slack, so that a span of exactly N days is not read as N - 1.
  return static_cast<int>(std::floor(std::fabs(now - then) + 0.5 / 86400000.0));
}

bool RunSystemExit(const CGlobalVariant& globals, double now, const std::function<void()>& backup) {
  platform::IniFile ini(globals.ExePath + "Tovu.ini");
  const bool loaded = ini.Load();
  const int days = WholeDaysBetween(now, globals.PriorBackupDate);
  if (globals.BackupHint == "Month" && days >= 30) {
    if (AskWarning("你已超过30天没有对系统数据进行备份,是否需要备份") == platform::MessageAnswer::Yes) {
      backup();
      WriteReminder(ini, loaded, now, "Month");
      return false;
    }
    WriteReminder(ini, loaded, now, "Week");
  } else if (globals.BackupHint == "Week" && days >= 7) {
    if (AskWarning("你已超过7天没有对系统数据进行备份,是否需要备份") == platform::MessageAnswer::Yes) {
      WriteReminder(ini, loaded, now, "Month");
      backup();
      return false;
    }
    WriteReminder(ini, loaded, now, "Week");
  }
  return AskWarning("是否退出本系统？") == platform::MessageAnswer::Yes;
}

}  // namespace shell
