#pragma once
// Tfrm_YearZURData_Detail: the import of one statistics data folder as a year, in
// mode "append" (a new year, asking before it replaces one that exists) or "edit"
// (the year given, fixed).

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "tools/compare/YearData.h"

namespace tools::compare {

class Tfrm_YearZURData_Detail : public QDialog {
 public:
  Tfrm_YearZURData_Detail(QWidget* owner, std::string mode, const std::string& year, const YearData& years);

  void btn_BrowseClick();
  void ShowFolder(const std::string& folder);
  // Checks the year and the folder, replaces the year and closes with result 1.
  void btn_OkClick();

  QLabel* pnl_Top;
  QLabel* Label1;
  QLineEdit* edt_Year;
  QLabel* Label2;
  QLineEdit* edt_DataPath;
  QPushButton* btn_Browse;
  QLabel* Label3;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

 private:
  std::string mode_;
  const YearData& years_;
};

}  // namespace tools::compare
