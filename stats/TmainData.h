#pragma once
// TmainData: the state the main window owns, without the window: the program folder,
// the settings of public\data.dat, the user's rights, the current report set and the
// state of every menu item and tool button that depends on them, and the status text
// of the current set, and the tables every form of the program works on.
//
// The current set's folder is <exeDir>data\<setNo>\; a set number that is not all
// decimal digits names no set (it would name a folder elsewhere), and neither does an
// empty one.

#include <functional>
#include <string>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/settings/SettingsFile.h"
#include "stats/BackgroundPage.h"
#include "stats/MainItems.h"

namespace stats {

class TmainData {
 public:
  // `exeDir`: the program folder (Windows form, trailing "\"); `level`: the 级别 the
  // login found.
  TmainData(std::string exeDir, int level);
  ~TmainData();

  const std::string& exeDir() const { return exeDir_; }
  const UserRights& Rights() const { return rights_; }
  bool dataRight() const { return rights_.dataRight; }
  bool adminRight() const { return rights_.adminRight; }

  // The settings (lines of data.dat); the settings dialog and the cover form change
  // them and then call RewriteSettings.
  platform::Settings& settings() { return settings_; }
  const platform::Settings& settings() const { return settings_; }
  const std::string& setCaption() const { return settings_.setCaption; }
  const std::string& setNo() const { return settings_.setNo; }
  const std::string& systemName() const { return systemName_; }

  // Reads public\data.dat (a missing one from its template) and makes its caption
  // current. A bad line reports its error and leaves the program without a set.
  void ReadSettings();
  // Makes the set of the switch form's items current (system name; set number, ".",
  // set name) and rewrites the file's current-set lines. False when the file could not
  // be rewritten (reported).
  bool SwitchSet(const std::string& systemItem, const std::string& setItem);
  // Rewrites the file's lines of `part` from the settings; the other lines stay as
  // the file holds them. A failure keeps the old file, is reported and gives false.
  bool RewriteSettings(platform::SettingsPart part);

  // Makes `caption` the current set's caption (the caller has set setNo) and applies
  // the rights to the items.
  void syswrite(const std::string& caption);
  // Re-applies the rights and the availability of the set's tables.
  void star_bb();

  // <exeDir>data\<setNo>\, or empty when setNo names no set.
  std::string SetFolder() const;
  // Whether the current set has its sub-table definitions and its data table.
  bool SetTablesPresent() const;

  const MainItemStates& ItemStates() const { return itemStates_; }
  // Status panel 0: " 当前套表:" and the caption, empty while the set has no tables.
  const std::string& SetStatusText() const { return setStatusText_; }

  // Closes every table the main window owns, writing what they hold: the program
  // ends after it.
  void CloseTables();
  // The number of the current system (the catalogue's row of the system name with
  // 归口 0) as text, "9" for a number below 1; `number` is left as it is when the
  // catalogue has no such row. The catalogue's filter stays set.
  void tbbh(std::string& number);

  // The background page of the settings.
  BackgroundPage websetup() const;

  // Copies `source` over `target`, making an existing target writable first; true
  // when the copy succeeded.
  static bool mycp(const std::string& source, const std::string& target);
  // "1" when the drive's root can be read (its folder answers statvfs), else "0".
  static std::string VolumeID(char driveLetter);

  // Told after every change of the items' states or of the status text.
  std::function<void()> OnStateChanged;

  // The tables every form of the program works on: in public\ the catalogue of
  // systems and sets, the common units and the mapping of a provincial edition; in
  // the current set's folder its sub-table definitions, its data table and the old
  // data table of a rebuild.
  korvel::TKORVELTable tb, alldw, dornelintf, zb, data, tmp;
  platform::TDataSource tbSource, zbSource, DataSource, alldwsource;

 private:
  void Changed();

  std::string exeDir_;
  UserRights rights_;
  platform::Settings settings_;
  std::string systemName_;
  MainItemStates itemStates_{};
  std::string setStatusText_;
};

// Whether a set number names a set folder: one or more decimal digits.
bool IsSetNumber(const std::string& setNo);

}  // namespace stats
