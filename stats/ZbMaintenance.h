#pragma once
// ZbMaintenance: the work of the sub-table form without the window, on the main
// window's `zb` of the current set: importing a .BDY definition into the current row
// (from a file, from the editor's text, or every file of a folder), the written form
// the editor starts from, the titles of an Excel workbook, and deleting a row after
// its question. Questions and messages go through the dialog service.

#include <string>
#include <vector>

namespace stats {

class TmainData;

class ZbMaintenance {
 public:
  explicit ZbMaintenance(TmainData& main);

  // The form shows: creates the set's `zb` when it has none; opens it unfiltered.
  // False (said) when the current set number names no set folder.
  bool Show();
  // The form closes: `zb` goes to its first row. True when the set now has definitions
  // but no data table, which the form then builds.
  bool Close();

  // 导入: asks for a file and imports it into the current row. False when nothing
  // was imported.
  bool Import();
  // Imports the file at `winPath` (".BDY" added to a name without "."); a missing
  // file is no error and imports nothing.
  bool ImportFile(std::string winPath);
  // The written form of the current row, for the editor.
  std::vector<std::string> EditText();
  // After the editor closed with `lines`: asks whether to save, and imports them.
  bool ImportEdited(const std::vector<std::string>& lines);
  // 批量导入: asks for a folder and replaces every row by the .bdy files in it.
  void BatchImport();
  // XLS导入: asks, reads a workbook's titles, then replaces every row by them.
  void ExcelImport();
  // The navigator's delete: asks and deletes the current row on OK.
  bool DeleteCurrent();

  // The file the batch import is handing to the import; empty otherwise.
  const std::string& bdyBatchFile() const { return bdyBatchFile_; }

 private:
  // The current row's 编号 is set; says so when not.
  bool HasNumber();
  // Imports the definition in `lines`; `fromFile` appends a row to an empty table.
  bool ImportLines(const std::vector<std::string>& lines, bool fromFile);
  void DeleteAllRows();

  TmainData& main_;
  std::string bdyBatchFile_;
};

}  // namespace stats
