#pragma once
// The installation's own settings of the information-management program, in
// <exeDir>config\Tovu2015.ini:
//   [Login]  SAPassword   the super user SA's first password, read only when the set-up
//                         step makes the system database; empty: a random one is made
//                         and shown once
//   [Digest] DigestSalt   the salt of the login's password digest ("708395")
// A missing key has its default.

#include <string>

namespace shell {

struct ShellSettings {
  std::string saPassword;
  std::string digestSalt;
};

// <exeDir>config\Tovu2015.ini
std::string ShellSettingsPath(const std::string& exeDir);

// The settings, defaults for what the file lacks. Throws std::runtime_error (GBK
// message) when the file exists but cannot be read.
ShellSettings LoadShellSettings(const std::string& exeDir);

// Adds the keys the file lacks, with their defaults, and leaves the file untouched when
// it has them all; true when it wrote the file. Throws std::runtime_error (GBK message)
// when the file cannot be read or written; a failed write keeps the old file.
bool CompleteShellSettings(const std::string& exeDir);

}  // namespace shell
