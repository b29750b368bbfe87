#pragma once
// WorkbookJobs: the tool's workbook buttons without their window. A template is saved
// from WebPumpOut into its working file (temp.xlsx), read, filled by WorkbookOutput
// and written back. Printing hands the filled workbook to the window's preview; the
// address book and 另存为Xls open their file with the desktop's workbook program.
// Messages go through the dialog service: "没有安装Excel" when no program is registered
// for workbooks (where a workbook is opened), "读取文件失败" when the template cannot
// be read or the file not written or opened.

#include <functional>
#include <optional>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/documents/Workbook.h"
#include "tools/cover_register/WorkbookOutput.h"

namespace tools::cover_register {

class WorkbookJobs {
 public:
  // `exeDir`: the program folder with its trailing backslash. `step` runs after each
  // preparatory step and before each cell written.
  WorkbookJobs(std::string exeDir, platform::access::TADOConnection* shared, std::function<void()> step = {});

  // The working file of printing and the address book: temp.xlsx in the temporary folder.
  static std::string TemporaryWorkbookPath();
  // The working file of 另存为Xls: temp.xlsx in the program folder.
  std::string RegisterWorkbookPath() const { return exeDir_ + "temp.xlsx"; }

  // 打印: the print workbook filled for the mode and written to TemporaryWorkbookPath();
  // nothing when a step failed (after its message).
  std::optional<platform::Workbook> PreparePrint(bool registerMode, const WorkbookOutput::CoverEdits& cover);
  // 打印通讯录: the address book from the blank's template, opened; false when it stopped.
  bool ShowAddressBook();
  // 另存为Xls: the register rows matching `command`, dated this year, opened.
  bool SaveRegisterAsXls(RegisterKind kind, const std::string& unitName, const std::string& command);

 private:
  bool WorkbookProgramThere();
  std::optional<platform::Workbook> LoadTemplate(platform::access::TADOConnection& connection, int id,
                                                 const std::string& path);
  bool Save(const platform::Workbook& book, const std::string& path);
  bool Open(const std::string& path);
  void Step() {
    if (step_) step_();
  }

  std::string exeDir_;
  platform::access::TADOConnection* shared_;
  std::function<void()> step_;
};

}  // namespace tools::cover_register
