#pragma once
// CWindowOperator: how the tools hand the screen over with the statistics program.
// A tool started by hand closes the statistics program's main window first (its user
// confirms that program's exit) and starts it again through its launcher when the
// tool ends; a tool that the statistics program started leaves it running.

#include <string>
#include <vector>

namespace tools {

class CWindowOperator {
 public:
  CWindowOperator() = delete;

  // Whether a window of that class and caption is there; either name may be empty
  // (any), both empty finds nothing without looking.
  static bool FindWindowByName(const std::string& windowClass, const std::string& caption);
  // Asks the statistics program's main window to close and waits until its user has
  // answered; nothing happens when it is not running.
  static void CloseStatisticsProgram();
  // Starts the statistics program's launcher from the program folder `exeDir`
  // (Windows form, trailing "\"); a launcher that cannot start is not reported.
  static void StartStatisticsProgram(const std::string& exeDir);
};

// A tool's start and end around its window: the hand-over switch is set when the
// command line (the arguments after the program name) is exactly one argument that
// reads "dontclosezur" in small letters. Without it the tool closes the statistics
// program before anything else starts and starts its launcher after the tool's window
// has really closed.
class StatisticsProgramHandover {
 public:
  explicit StatisticsProgramHandover(const std::vector<std::string>& arguments);

  bool StartedByStatisticsProgram() const { return startedByStatisticsProgram_; }
  void AtStart() const;
  void AtEnd(const std::string& exeDir) const;

 private:
  bool startedByStatisticsProgram_;
};

}  // namespace tools
