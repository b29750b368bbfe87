#pragma once
// Tlist: the choice of units and sub-tables before the entry grid, the queries,
// the check of all tables, the formula run, the preview and the clearing of
// sub-table data. The caller sets the caption to the function's name and shows
// the form; OK means the set's data table and, for a partial sub-table choice,
// zb are filtered on the chosen rows and stand on their first records. The
// lists and their rules live in SelectionLists; the selection forms of the
// summing and of printing derive from this.

#include <QDialog>

#include "stats/SelectionLists.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace stats {

class Tdhk;
class TmainData;

class Tlist : public QDialog {
 public:
  Tlist(TmainData &main, Tdhk &dhk, QWidget *parent = nullptr);
  ~Tlist() override = default;

  QLabel *Label1 = nullptr;              // 单位选择列表
  QLabel *Label2 = nullptr;              // 子表选择列表
  QListWidget *CheckListBox1 = nullptr;  // units
  QListWidget *CheckListBox2 = nullptr;  // sub-tables
  QPushButton *Button1 = nullptr;        // &Y.确定
  QPushButton *Button2 = nullptr;        // &A.单位全选 / &A.单位撤选
  QPushButton *Button3 = nullptr;        // &S.单位检索
  QPushButton *Button4 = nullptr;        // &N.取消
  QPushButton *Button5 = nullptr;        // &R.子表全选 / &R.子表撤选

  virtual void Button1Click();
  virtual void Button2Click();
  void Button3Click();
  void Button5Click();
  virtual void CheckListBox1Click(QListWidgetItem *item);
  void Width_Init();

  SelectionLists lists;

 protected:
  void showEvent(QShowEvent *event) override;
  // Resets the flags and fills both lists; descendants add their own steps
  // after it.
  virtual void FormShow();
  // The tick boxes into `lists`, and `lists` onto the widgets.
  void ReadTicks();
  void ShowLists();

 private:
  Tdhk &dhk_;
};

}  // namespace stats
