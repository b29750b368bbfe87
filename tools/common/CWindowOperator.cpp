/*
 * Asks the statistics program to close before a tool runs and launches it again afterwards,
 * through the platform layer's window and process calls. The constructor judges the command line
 * once, and that stored answer steers both AtStart and AtEnd, so the two ends of a run agree.
 */
#include "tools/common/CWindowOperator.h"

#include "platform/system/CloseRequest.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"

namespace tools {

namespace {
// The statistics program's main window (its class and caption).
constexpr char kStatisticsClass[] = "Tmain";
constexpr char kStatisticsCaption[] = "Zursys";
}  // namespace

bool CWindowOperator::FindWindowByName(const std::string& windowClass, const std::string& caption) {
  if (windowClass.empty() && caption.empty()) return false;
  return platform::WindowExists(windowClass, caption);
}

void CWindowOperator::CloseStatisticsProgram() {
  platform::SendCloseRequest(kStatisticsClass, kStatisticsCaption);
}

void CWindowOperator::StartStatisticsProgram(const std::string& exeDir) {
  platform::StartProgram(exeDir + "WinZUR.exe", {});
}

// The size is tested first, so arguments[0] is not read from an empty list.
StatisticsProgramHandover::StatisticsProgramHandover(const std::vector<std::string>& arguments)
    : startedByStatisticsProgram_(arguments.size() == 1 && platform::GbkLowerAscii(arguments[0]) == "dontclosezur") {}

void StatisticsProgramHandover::AtStart() const {
  if (!startedByStatisticsProgram_) CWindowOperator::CloseStatisticsProgram();
}

void StatisticsProgramHandover::AtEnd(const std::string& exeDir) const {
  if (!startedByStatisticsProgram_) CWindowOperator::StartStatisticsProgram(exeDir);
}

}  // namespace tools
