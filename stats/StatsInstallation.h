#pragma once
// StatsInstallation: the statistics program's part of the set-up step. It completes
// an installation folder with what the program expects to find there and makes only
// what is missing, so running it again on a complete folder changes nothing:
//   public\user   the user table, with the first administrator of the installation
//                 settings (级别 3, the password kept as a hash of its upper-cased
//                 text), encrypted with the installation's table password
//   public\tb, public\alldw   the empty catalogue and common-unit tables
//   public\data.qv            the settings file's template
//   data\, music\, config\    folders; config\Winzur20.ini, the installation settings
// The engine must be started (release 3.24) before Complete runs.

#include <string>
#include <vector>

namespace korvel {
class TDataDirectory;
}

namespace stats {

class StatsInstallation {
 public:
  // `folder`: the installation folder in Windows form.
  explicit StatsInstallation(const std::string& folder);

  // Makes what is missing; the names (inside the folder) of what it made, in order.
  // Throws the engine's error for a table it cannot make and std::runtime_error (GBK
  // message) for a folder or file it cannot make.
  std::vector<std::string> Complete();

 private:
  void MakeFolder(const std::string& name);
  void MakeSettings();
  void MakeSettingsTemplate();
  void MakeTables();
  void MakeUserTable(korvel::TDataDirectory& directory);

  std::string exeDir_;
  std::vector<std::string> made_;
};

}  // namespace stats
