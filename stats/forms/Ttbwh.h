#pragma once
// Ttbwh: the catalogue's maintenance ("套表维护"): with 维护系统 checked the grid shows
// the systems, otherwise the sets of the system chosen in the list. 添加 appends a
// row the user fills in the grid, 删除 deletes one after its question (a system with
// its sets), 返回 closes. The grid never appends a row by the arrow keys and takes no
// Insert or Delete key; Tab moves to the next column.

#include <QDialog>

#include "stats/TbCatalogue.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace platform {
class DataSetGrid;
class DataSetModel;
}

namespace stats {

class TmainData;

class Ttbwh : public QDialog {
 public:
  // `catalogue`: the switch form's, whose system numbers both forms share.
  Ttbwh(TmainData& main, TbCatalogue& catalogue, QWidget* parent = nullptr);
  ~Ttbwh() override;

  QCheckBox* CheckBox1 = nullptr;  // 维护系统
  QPushButton* btn1 = nullptr;     // 添加(&A)
  QPushButton* btn2 = nullptr;     // 删除(&D)
  QPushButton* btn3 = nullptr;     // 返回(&X)
  QListWidget* ListBox1 = nullptr;
  platform::DataSetGrid* DBGrid1 = nullptr;

  void ListBox1Click();
  void CheckBox1Click();
  void btn1Click();
  void btn2Click();
  // A grid key: true when it is swallowed.
  bool DBGrid1KeyDown(int key);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool SystemsMode() const;
  // The selected system's sets, a row added when it has none.
  void ShowSets();
  void ShowSystems();

  TmainData& main_;
  TbCatalogue& catalogue_;
  platform::DataSetModel* model_ = nullptr;
  ListChoice systems_;
};

}  // namespace stats
