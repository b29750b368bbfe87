#pragma once
// Tfrm_SelectTBUnit (选择单位): the statistics program's report sets and, for the current
// set, its reporting units, from which the consistency check takes the set and unit
// to compare with.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <optional>
#include <string>
#include <vector>

#include "tools/cover_register/SelectionLists.h"
#include "tools/cover_register/StatisticsCheck.h"

namespace tools::cover_register {

class Tfrm_SelectTBUnit : public QDialog {
 public:
  // Reading the sets raises the engine's error, and the dialog is then not made.
  Tfrm_SelectTBUnit(QWidget* owner, std::string exeDir);

  // The chosen set's folder and unit, nothing when either list is empty.
  std::optional<StatisticsChoice> Choice() const;
  // Shows the dialog; the choice, or nothing when cancelled or there is none.
  static std::optional<StatisticsChoice> Choose(QWidget* owner, const std::string& exeDir);

  QLabel *pnl_TitleLine1, *Label1, *Label2;
  QTableWidget *wwDBGrid1, *wwDBGrid2;
  QPushButton *btn_OK, *btn_Cancel;

 private:
  // The units of the current set (ClientDataSet_TBAfterScroll).
  void ShowUnits();

  std::string exeDir_;
  std::vector<ReportSetItem> sets_;
  std::vector<ReportUnitItem> units_;
};

}  // namespace tools::cover_register
