#pragma once
// Tfrm_CheckData: the consistency check's dialog. The export creates it, runs the
// check and shows it only when a count differs, with the report in its memo.

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <string>

#include "platform/dataset/TClientDataSet.h"
#include "tools/cover_register/StatisticsCheck.h"

namespace tools::cover_register {

class Tfrm_CheckData : public QDialog {
 public:
  // `exeDir`: the program folder (Windows form, trailing "\").
  Tfrm_CheckData(std::string exeDir, QWidget* owner);

  // -1, 0 or 1 as the check gives; the report goes into the memo.
  int CompareWithStatistics(const std::string& year, platform::TClientDataSet& lx, platform::TClientDataSet& tx);

  QLabel* pnl_Title;
  QPlainTextEdit* Memo1;
  QStatusBar* StatusBar1;

 private:
  std::string exeDir_;
};

}  // namespace tools::cover_register
