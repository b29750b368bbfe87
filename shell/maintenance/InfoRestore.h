#pragma once
// The information restore: puts a backup that the information backup wrote back in
// place, chosen from the list of named backups or as a folder. A database file is
// never copied over the live one: the backup's copy is checked beside it and renamed
// over it, and the old file comes back when the program cannot connect to the new
// one (AccessFileRestore.h). The program's connections open again on every path
// that closed them; only a restore that succeeded is logged.

#include <functional>
#include <optional>
#include <string>

namespace shell {

class InfoRestore {
 public:
  enum class Kind { SubSys, Stan, Dz, SubSysData };
  // What the dialog does afterwards.
  enum class Outcome { StayOpen, Close };

  struct Hooks {
    // The backup list of a kind: the chosen backup's folder, nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& kind)> backupList;
    // Shows (true) or hides (false) the progress panel.
    std::function<void(bool shown)> panel;
    // Disables the dialog's three buttons while a restore runs.
    std::function<void()> disableButtons;
    // Waits that many milliseconds for the closed connections to settle.
    std::function<void(int milliseconds)> wait;
    // The row progress of the sets' data: the total first, then each row's position.
    std::function<void(int total)> startProgress;
    std::function<void(int position)> progress;
  };

  explicit InfoRestore(Hooks hooks) : hooks_(std::move(hooks)) {}

  // The default folder of a kind, made when missing; nothing after the message when it
  // cannot be made.
  static std::optional<std::string> DefaultFolder(Kind kind);

  // 确定: the backup from the list. `restoreDir` is the dialog's default folder.
  Outcome RestoreFromList(Kind kind, const std::string& restoreDir);
  // 选择备份文件: the backup in a folder the user picks.
  Outcome RestoreFromFolder(Kind kind);

  // Puts folder\TOVU_DAT.BAK in place of the subsystem database `name` and opens the
  // connections again; the message of the outcome. True when restored.
  bool RestoreSubSys(const std::string& name, const std::string& folder);
  // Replaces the rows of Stan by those of the folder's STAN, read and checked first,
  // in one transaction; the message of the outcome. True when restored.
  bool RestoreStan(const std::string& folder);

 private:
  Outcome SubSysFromList();
  Outcome SubSysFromFolder(const std::string& folder);
  Outcome StanFrom(const std::string& folder);
  Outcome SubSysDataFrom(const std::string& folder);
  // The code library from the folder; `fromList` asks the second question only for a
  // picked folder.
  Outcome DzFrom(const std::string& folder, bool fromList);
  bool BackupFileExists(const std::string& file);
  bool Ask(const char* utf8Question);
  void ShowPanel(bool shown) {
    if (hooks_.panel) hooks_.panel(shown);
  }
  void DisableButtons() {
    if (hooks_.disableButtons) hooks_.disableButtons();
  }
  void Wait(int milliseconds) {
    if (hooks_.wait) hooks_.wait(milliseconds);
  }

  Hooks hooks_;
};

}  // namespace shell
