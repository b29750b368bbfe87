#pragma once
// Tlist1: the choice before the summing (报表汇总): the units to add, the sub-tables,
// and in the combo box the unit that receives the sums ("编号.单位", the summary unit
// first). "汇总结果->" makes the highlighted unit the target; selecting all units
// leaves the summary unit out, so that it is not its own source. OK needs a target.

#include "stats/forms/Tlist.h"

class QComboBox;

namespace stats {

class Tlist1 : public Tlist {
 public:
  Tlist1(TmainData &main, Tdhk &dhk, QWidget *parent = nullptr);

  QPushButton *Button6 = nullptr;  // 汇总结果->
  QComboBox *Edit1 = nullptr;      // the target unit

  void Button1Click() override;
  void Button2Click() override;
  void Button6Click();
  // Clicking a unit shows nothing in this form's caption.
  void CheckListBox1Click(QListWidgetItem *) override {}

 protected:
  void FormShow() override;
};

}  // namespace stats
