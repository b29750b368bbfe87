#pragma once
// WorkbookOutput: the tool's templates filled from the working file, without a window:
// the print workbook (the cover, or both registers), the address book of the received
// covers and the register workbooks of 另存为Xls. Cells are named as the tool names them
// ("F9"); data rows beyond a template's designed ones are inserted as copies of the row
// above, so every row keeps the designed format. A statement that cannot be opened has
// shown the error box; the fill then stops with what it wrote so far and says so.

#include <functional>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/documents/Workbook.h"
#include "tools/cover_register/VkqSchema.h"

namespace tools::cover_register {

class WorkbookOutput {
 public:
  // `step` runs before each cell written (the main window's progress bar).
  WorkbookOutput(platform::access::TADOConnection* connection, std::function<void()> step = {});

  // The cover edits that the print reads (GBK).
  struct CoverEdits {
    std::string year, unitName;
  };

  // The print workbook in cover mode: 封面 filled from the edits and the own cover row,
  // the register sheets hidden.
  bool FillCoverPrint(platform::Workbook& book, const CoverEdits& cover);
  // The print workbook in register mode: both register sheets filled, 封面 hidden.
  bool FillRegisterPrint(platform::Workbook& book, const CoverEdits& cover);
  // The address book: one row per received cover with a report-set number.
  bool FillAddressBook(platform::Workbook& book);
  // A register workbook of 另存为Xls: the rows matching `command` (a where condition,
  // empty for all) in 序号 order, dated with `currentYear`.
  bool FillRegisterWorkbook(platform::Workbook& book, RegisterKind kind, const std::string& unitName,
                            const std::string& currentYear, const std::string& command);

  // F12's text of a stored 报出时间 ("20150301" gives "2015年03月01日").
  static std::string SendingDateText(const std::string& stored);
  // A5's text of a cover year ("2014" gives "2 0 1 4 年离（退）休干部统计表").
  static std::string CoverTitleText(const std::string& year);

 private:
  struct RowsLayout;
  bool FillRows(platform::Sheet& sheet, const RowsLayout& layout, const std::string& sql);
  void Put(platform::Sheet& sheet, const std::string& address, const std::string& text);
  void Put(platform::Sheet& sheet, int row, const std::string& columnLetters, const std::string& text);

  platform::access::TADOConnection* connection_;
  std::function<void()> step_;
};

// The sheet of `book` named `name` (GBK); throws std::runtime_error (GBK message) when
// the template has no such sheet.
platform::Sheet& SheetNamed(platform::Workbook& book, const std::string& name);

}  // namespace tools::cover_register
