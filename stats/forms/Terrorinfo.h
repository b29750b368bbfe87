#pragma once
// Terrorinfo: the report window ("校核信息"): the report of the entry form's check, of
// the check of all tables, or of the calculation (shown under "计算信息"), in a
// read-only text box with its first line in red.

#include <QDialog>

#include <string>

class QTextEdit;

namespace stats {

class Terrorinfo : public QDialog {
 public:
  explicit Terrorinfo(QWidget* parent = nullptr);

  QTextEdit* RichEdit1 = nullptr;
  // The report shown (GBK, lines ended by CR LF); kept until the next report.
  std::string reportText;

  // Shows reportText modally.
  void showerrinfo();
  // Fills the text box: the first line of reportText in red, the rest in black, the
  // caret at the start.
  void FillReport();
};

}  // namespace stats
