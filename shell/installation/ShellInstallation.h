#pragma once
// ShellInstallation: the information-management program's part of the set-up step. It
// runs after the statistics program's part on the same installation folder (which
// makes data\ and config\) and completes it with what the program expects to find:
//   config\Tovu2015.ini   the installation's settings (ShellSettings.h)
//   data\*.mdb            the Access databases of InstalledDatabases.h
// Only what is missing is made, so a second run changes nothing. A database is built
// under a side name and renamed into place once whole, so a run cut short leaves no
// half-made database behind. A database that is there already is never rewritten: a
// file that is not a database of this suite, and a database lacking one of its
// tables, are reported and left as they are.

#include <string>
#include <vector>

#include "shell/installation/InstalledDatabases.h"

namespace shell {

class ShellInstallation {
 public:
  // `folder`: the installation folder in Windows form.
  explicit ShellInstallation(const std::string& folder);

  // Makes what is missing; the names (inside the folder) of what it made, in order.
  // What it could not make or found unusable is in Problems. Throws std::runtime_error
  // (GBK message) when the settings file cannot be read or written.
  std::vector<std::string> Complete();

  // One GBK text per database that is unusable, lacks a table or could not be made,
  // naming the database as the user knows it (platform::ShownPath).
  const std::vector<std::string>& Problems() const { return problems_; }

  // SA's random first password when this run made the system database without a
  // password in the settings; empty otherwise. It is kept nowhere else.
  const std::string& InitialSaPassword() const { return initialSaPassword_; }

 private:
  void MakeDatabase(const std::string& name, DatabaseKind kind, const std::string& configuredSaPassword);
  void CheckDatabase(const std::string& name, DatabaseKind kind);
  // The file `name` of the folder as a message names it.
  std::string Shown(const std::string& name) const;

  std::string exeDir_;
  std::vector<std::string> made_;
  std::vector<std::string> problems_;
  std::string initialSaPassword_;
};

}  // namespace shell
