// setup-installation FOLDER: completes an installation folder of the suite with what
// its programs expect to find (made only where missing) and names what it made.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/base/EngineRelease.h"
#include "engine/storage/TDataSession.h"
#include "platform/Gbk.h"
#include "platform/WinPath.h"
#include "stats/StatsInstallation.h"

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
    for (const std::string& made : stats::StatsInstallation(folder).Complete()) {
      std::cout << "made " << platform::GbkToUtf8(made) << '\n';
    }
  } catch (const std::exception& error) {
    std::cerr << "setup-installation: " << platform::GbkToUtf8(error.what()) << '\n';
    status = 1;
  }
  korvel::FinalizeEngine();
  return status;
}
