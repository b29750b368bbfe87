#pragma once
// The calculation run: every chosen sub-table of every chosen unit (the main window's
// filtered data and zb) computed from its formula text and saved, with the report of
// the lines that failed. The window that shows it passes the clock, the progress and
// the cancel in.

#include <ctime>
#include <functional>
#include <string>

namespace stats {

class CalcCache;
class CalcEngine;
class TmainData;
struct SubTableGrids;

struct FormulaRunHooks {
  std::function<std::tm()> now;                       // the local time of the report's date line
  std::function<void(int steps)> start;               // the progress range: units × sub-tables
  std::function<void(const std::string& label)> step; // one sub-table begins: show it, advance
  std::function<bool()> cancelled;                    // the operator asked to stop
};

// `head`, two blanks, the date and the 12-hour time, and two line breaks:
// "计算时间  2026年12月14日,01:07 PM\r\n\r\n".
std::string DatedRunHead(const std::string& head, const std::tm& time);
// The head of the calculation report (计算时间).
std::string RunDateLine(const std::tm& time);

class FormulaRun {
 public:
  FormulaRun(TmainData& main, CalcEngine& engine, CalcCache& cache, SubTableGrids& grids)
      : main_(main), engine_(engine), cache_(cache), grids_(grids) {}

  // Runs from the current unit to the last; false when cancelled. The sub-tables
  // finished before a cancel stay saved; one cancelled inside its formulas is not.
  bool Run(const FormulaRunHooks& hooks);
  const std::string& report() const { return report_; }

 private:
  // Computes and saves the current sub-table of the current unit; false when
  // cancelled inside it. Appends its failed lines to the report.
  bool RunSubTable(bool& clean);

  TmainData& main_;
  CalcEngine& engine_;
  CalcCache& cache_;
  SubTableGrids& grids_;
  std::string report_;
};

}  // namespace stats
