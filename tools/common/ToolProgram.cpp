#include "tools/common/ToolProgram.h"

#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "platform/files/WinPath.h"
#include "platform/system/InstanceLock.h"
#include "platform/text/Gbk.h"
#include "tools/common/CWindowOperator.h"

namespace tools {
namespace {

// The engine at the tools' release for the length of a run.
class ToolEngine {
 public:
  ToolEngine() {
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
    korvel::InitializeKORVELTb();
  }
  ~ToolEngine() { korvel::FinalizeKORVELTb(); }
  ToolEngine(const ToolEngine&) = delete;
  ToolEngine& operator=(const ToolEngine&) = delete;
};

}  // namespace

int RunToolWithHandover(int argc, char** argv, const std::function<int(const std::string& exeDir)>& run) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToGbk(argv[i]));
  const StatisticsProgramHandover handover(arguments);
  // The statistics program is asked to close before anything of this one starts.
  handover.AtStart();
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  int status = 0;
  {
    const ToolEngine engine;
    status = run(exeDir);
  }
  handover.AtEnd(exeDir);
  return status;
}

}  // namespace tools
