#pragma once
// Tfrm_SelectTBDW: the choice of a reporting unit of one set and year, ticked in a
// list of the units (at most one tick); Ctrl+F opens the filter box.

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>

#include <string>
#include <vector>

#include "tools/compare/CompareParameters.h"

namespace tools::compare {

class Tfrm_InputText;

class Tfrm_SelectTBDW : public QDialog {
 public:
  // `number`: the unit number typed so far; its row starts ticked.
  Tfrm_SelectTBDW(QWidget* owner, platform::access::TADOConnection* connection, const std::string& number,
                  std::string set, std::string year);

  // After result 1: the ticked unit.
  std::string UnitNumber() const;
  std::string UnitName() const;

  // Ticks `row` alone (wwDBGrid1MultiSelectRecord); -1 unticks every row.
  void TickRow(int row);
  int TickedRow() const { return ticked_; }
  void btn_OkClick();
  void wwDBGrid1DblClick(int row);
  // Opens the filter box (act_Ctrl_F); the box it opened.
  Tfrm_InputText* act_Ctrl_FExecute();
  // Refills the list with the units that match `filter`.
  void FilterUnits(const std::string& filter);

  QTableWidget* wwDBGrid1;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;
  QAction* act_Ctrl_F;

 private:
  struct Unit {
    std::string number, name;
  };

  platform::access::TADOConnection* connection_;
  std::string set_, year_;
  std::string filter_;
  std::vector<Unit> units_;
  int ticked_ = -1;
};

}  // namespace tools::compare
