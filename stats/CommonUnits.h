#pragma once
// CommonUnits: the work of the common-unit form ("系统公用单位维护") without the
// window, on the main window's `alldw`, the list of reporting units all report sets
// share: deleting one, clearing the list after its question, and importing unit
// names from the first sheet of an Excel workbook.

#include <functional>
#include <string>
#include <vector>

#include "platform/documents/XlsWorkbook.h"

namespace stats {

class TmainData;

class CommonUnits {
 public:
  explicit CommonUnits(TmainData& main);

  // The form shows: opens `alldw`.
  void Show();
  // Whether a unit is being entered or changed and not saved yet.
  bool Editing() const;
  // The form closes: `alldw` goes to its first unit.
  void Close();
  // The navigator's delete: the current unit goes at once.
  void DeleteCurrent();
  // 清空: after the operator confirms, every unit goes. False when not confirmed.
  bool ClearAll();
  // Excel导入: asks for a workbook and imports it; `beforeReading` runs once one is
  // chosen (the form repaints). False when none was chosen or it cannot be read;
  // `alldw` then stays as it was.
  bool ImportWorkbook(const std::function<void()>& beforeReading = {});
  // Imports the first sheet of the workbook at `winPath`.
  bool ImportWorkbookFile(const std::string& winPath);
  // Imports the rows of a sheet: with two or more columns the first holds the number
  // and the last the name; a single column holds names numbered 1, 2, … in the order
  // of the rows that give one. Rows without a number from 1 to 65535, without a name
  // or named "统计汇总" are skipped; a known number gets the new name, an unknown one
  // a new unit. A name longer than the list's 单位 holds is not cut: its row is left
  // out, and one message afterwards names the field's width and every such unit.
  void ImportSheet(const platform::XlsSheet& sheet);

 private:
  // Sets the name of unit `number`, appending the unit when `alldw` has none.
  void StoreUnit(int number, const std::string& name);
  static void TellNamesTooLong(const std::vector<std::string>& units, size_t width);

  TmainData& main_;
};

}  // namespace stats
