#pragma once
// Tlist5: the choice before "报表存为Excel": one unit (ticking a unit clears the
// other ticks) and any sub-tables. The unit search keeps the units whose item holds
// the keyword. 确定 with exactly one unit and at least one sub-table leaves the data
// table filtered on that unit (and zb on the ticked sub-tables when not all are).

#include "stats/forms/Tlist.h"

namespace stats {

class Tlist5 : public Tlist {
 public:
  Tlist5(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  void Button4Click();  // &Y.确定
  void button2Click();  // &S.单位检索
  void button3Click();  // &R.子表全选 / &R.子表撤选
  void CheckListBox1Click(QListWidgetItem* item) override;

 private:
  TmainData& main_;
  Tdhk& search_;
};

}  // namespace stats
