#pragma once
// What the two selection dialogs list, without their windows: the subsystems of the
// information-management program (选择子系统, one of them ticked) and the report sets of
// the statistics program with the reporting units of a set (选择单位).

#include <string>
#include <vector>

#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TDataSetProvider.h"

namespace tools::cover_register {

// 选择子系统's list: every row of TOVU_SysName in <exeDir>Data\Tovu_SYS.mdb by ANO, with a
// calculated tick field Selected of which at most one row is ticked. `mode` is
// "离休子系统", "退休子系统" or another text (GBK): the first two accept only a subsystem
// whose database holds the information set the import reads (A51, A61).
class SubsystemList {
 public:
  SubsystemList(std::string exeDir, std::string mode);

  // Reads the list; the database layer's error reaches the caller.
  void Load();
  platform::TClientDataSet& DataSet() { return list_; }

  // Ticks the current row, unticking any other, or unticks it when it is the ticked one.
  void ToggleCurrent();
  bool AnyTicked() const { return !tickedAno_.empty(); }

  // 确定: makes the ticked row the current one and checks its database; "" when it is
  // accepted, else the message to show (GBK). A database that cannot be opened raises
  // the layer's error.
  std::string Confirm();
  // The accepted subsystem's number and database path.
  const std::string& ChosenAno() const { return tickedAno_; }
  std::string DatabasePath(const std::string& ano) const;

 private:
  std::string CurrentAno() const;

  std::string exeDir_, mode_;
  platform::TClientDataSet list_;
  std::string tickedAno_;
};

// A report set of the statistics program as 选择单位 lists it.
struct ReportSetItem {
  int number = 0;
  std::string caption;  // "编号. 名称" (GBK)
};
// A reporting unit of a set.
struct ReportUnitItem {
  int number = 0;
  std::string name;
};

// The report sets (systems left out) of the engine table tb in <exeDir>public, by
// number. Engine errors reach the caller.
std::vector<ReportSetItem> ReadReportSets(const std::string& exeDir);
// The units of set `set` from the engine table data in <exeDir>data\<set>, by number.
std::vector<ReportUnitItem> ReadReportSetUnits(const std::string& exeDir, int set);

}  // namespace tools::cover_register
