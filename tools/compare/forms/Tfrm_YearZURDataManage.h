#pragma once
// Tfrm_YearZURDataManage: the year manager, the comparison tool's first window. It
// re-imports the cover year from the program's own data folder at its creation, lists
// the imported years with a re-import and a delete link on each, adds years, and
// closes with result 1 when the user goes on to compare two years.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <string>

#include "tools/compare/YearData.h"

namespace tools::compare {

class Tfrm_YearZURDataManage : public QDialog {
 public:
  enum Column { kNumberColumn, kYearColumn, kReimportColumn, kDeleteColumn };

  Tfrm_YearZURDataManage(const YearData& years, QWidget* owner);

  void RefreshYearList();
  // A click on a link of the list (wwDBGrid1URLOpen).
  void OpenLink(int row, int column);
  // The year of the current row; "" when the list is empty.
  std::string CurrentYear() const;

  void btn_AppendYearDataClick();
  // Opens the big-table window of the current year modally.
  void btn_CreateBigTableClick();

  QLabel* pnl_Top;
  QTableWidget* wwDBGrid1;
  QPushButton* btn_AppendYearData;
  QPushButton* btn_CompareTwoYearData;
  QPushButton* btn_CreateBigTable;

 private:
  std::string YearOfRow(int row) const;

  const YearData& years_;
};

}  // namespace tools::compare
