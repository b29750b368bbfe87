#pragma once
// The information backup: writes a backup of the current subsystem's database into a
// folder named by the day (or one the user names or picks), records a named backup in
// BackupRcd and logs it. A backup never rewrites an earlier one in place: the new
// copy is written beside it and renamed over it, so a failure keeps the old backup.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/maintenance/DateFolderChoice.h"

namespace shell {

class InfoBackup {
 public:
  // The kinds, in the order the dialog runs the first one selected.
  enum class Kind { SubSys, SubSysData, Stan, Dz };

  // The folder-name dialog, given the default name and the base folder: what the
  // user chose, or nothing when cancelled.
  using FolderDialog =
      std::function<std::optional<DateFolderChoice>(const std::string& name, const std::string& baseFolder)>;
  // Shows (true) or hides (false) the dialog's progress panel.
  using PanelSwitch = std::function<void(bool shown)>;

  // The day (year, month, day) gives the default folder name.
  InfoBackup(FolderDialog folderDialog, PanelSwitch panel, int year, int month, int day);

  // The base folder of a kind: below the program folder's Backup folder.
  static std::string BaseFolder(Kind kind);

  // Runs the kind with the base folder the dialog holds.
  void Run(Kind kind, const std::string& baseFolder);

  // A copy of the current subsystem's database as TOVU_DAT.BAK.
  void BackupSubSys(const std::string& baseFolder);
  // The information architecture as the Paradox table STAN, in the base folder itself.
  void BackupStan(const std::string& baseFolder);
  // The code library: a copy of TOVU_DZ.mdb and the Paradox table DZLIST. Either both
  // parts are stored and recorded, or "备份失败！" and the earlier backup stays.
  void BackupDz(const std::string& baseFolder);
  // The data of every information set as Paradox tables, with the progress in rows.
  void BackupSubSysData(const std::string& baseFolder);

  // The progress of a long backup: the total first, then each position up to it: the
  // rows of the set data, the megabytes of a subsystem's database.
  std::function<void(int total)> StartProgress;
  std::function<void(int position)> Progress;

 private:
  struct Target {
    std::string name;    // the folder name of the BackupRcd row
    std::string folder;  // the backup folder, without a trailing "\"
    bool browsed = false;
  };
  // Asks for the folder and makes it; nothing when cancelled or not made (after the
  // message). `folderOf` builds the backup folder from the base folder and the name.
  std::optional<Target> ChooseFolder(const std::string& baseFolder,
                                     const std::function<std::string(const std::string& base, const std::string& name)>& folderOf);
  // Ends a backup that stored nothing: the panel goes, the error's text (if any) and
  // "备份失败！" are shown.
  void Fail(const std::string& error = {});
  // The progress of a database copy after its piece from byte `from` to `done` of `size`.
  void ShowCopied(int64_t from, int64_t done, int64_t size);
  void ShowPanel(bool shown) {
    if (panel_) panel_(shown);
  }

  FolderDialog folderDialog_;
  PanelSwitch panel_;
  std::string defaultName_;
};

}  // namespace shell
