// setup-installation FOLDER: completes an installation folder of the suite with what
// its programs expect to find (made only where missing) and names what it made. First
// the Windows Access (Jet) databases a Windows installation left in the data folder
// are converted, once, into the suite's Access files (each original kept beside it as
// <name>.jet; one that cannot be converted is named and left as it was); then
// the statistics program's part, then the cover and register tool's working files,
// then the information-management program's, whose databases sit beside the
// statistics tables in the same data folder. Status 1 when
// anything could not be made or was found unusable (reported on the error stream).

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/storage/TDataSession.h"
#include "platform/access/JetConversion.h"
#include "platform/text/Gbk.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "shell/installation/InitialPassword.h"
#include "shell/installation/ShellInstallation.h"
#include "stats/StatsInstallation.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

// The names are inside the installation folder, in the programs' inner form
// ("data\TOVU_SYS.mdb"); they are shown as the user finds them here ("data/TOVU_SYS.mdb").
// Turned to UTF-8 first: a GBK character's second byte can be the backslash's.
void ListMade(const std::vector<std::string>& made) {
  for (const std::string& name : made) {
    std::string shown = platform::GbkToUtf8(name);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    std::cout << "made " << shown << '\n';
  }
}

void Report(const std::string& problem) {
  std::cerr << "setup-installation: " << platform::GbkToUtf8(problem) << '\n';
}

// The Jet databases of the data folder; false when one could not be converted.
bool ConvertJetDatabases(const std::string& folder) {
  bool whole = true;
  for (const auto& outcome : platform::access::ConvertJetFilesOfDataFolder(platform::JoinWinPath(folder, "data"))) {
    for (const std::string& note : outcome.notes) Report(note);
    if (!outcome.problem.empty()) {
      Report(outcome.problem);
      whole = false;
      continue;
    }
    std::cout << "converted " << platform::GbkToUtf8(platform::ShownPath(outcome.file))
              << " (the Windows original kept as " << platform::GbkToUtf8(platform::ShownPath(outcome.keptAs)) << ")\n";
  }
  return whole;
}

// The information-management program's part; false when something was reported.
bool CompleteShell(const std::string& folder) {
  shell::ShellInstallation installation(folder);
  ListMade(installation.Complete());
  // Shown once: only its hash is kept.
  if (!installation.InitialSaPassword().empty()) {
    std::cout << platform::GbkToUtf8(shell::InitialPasswordNotice(installation.InitialSaPassword())) << '\n';
  }
  for (const std::string& problem : installation.Problems()) Report(problem);
  return installation.Problems().empty();
}

// Runs one part of the set-up; false when it failed (named on the error stream).
bool RunPart(const std::function<bool()>& part) {
  try {
    return part();
  } catch (const std::exception& error) {
    Report(platform::ErrorReportText(error));
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::cerr << "usage: setup-installation FOLDER\n";
    return 2;
  }
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeEngine();
  int status = 0;
  try {
    const std::string folder = platform::LinuxPathToWin(std::filesystem::absolute(argv[1]).string());
    const std::function<bool()> parts[] = {
        [&] { return ConvertJetDatabases(folder); },
        [&] {
          ListMade(stats::StatsInstallation(folder).Complete());
          return true;
        },
        [&] {
          ListMade(tools::cover_register::ToolsInstallation(folder).Complete());
          return true;
        },
        [&] { return CompleteShell(folder); }};
    for (const auto& part : parts)
      if (!RunPart(part)) status = 1;
  } catch (const std::exception& error) {
    Report(error.what());
    status = 1;
  }
  korvel::FinalizeEngine();
  return status;
}
