#pragma once
// Tlists1: the unit selection of the cover print ("封面打印"): a tick list of the
// set's units, 全选/撤选, a keyword search through Tdhk, and 确定, which leaves the
// data table filtered on the ticked units. Nothing ticked: 确定 does nothing.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace stats {

class Tdhk;
class TmainData;

class Tlists1 : public QDialog {
 public:
  Tlists1(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  QPushButton* Button1 = nullptr;  // &Y.确定
  QPushButton* Button2 = nullptr;  // &A.全选 / &A.撤选
  QPushButton* Button3 = nullptr;  // &S.检索
  QPushButton* Button4 = nullptr;  // &N.取消

  void Button1Click();
  void Button2Click();
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowItems(const std::vector<std::string>& items);

  TmainData& main_;
  Tdhk& dhk_;
  std::vector<std::string> all_;    // every unit's item
  std::vector<std::string> shown_;  // the listed ones, in list order
};

}  // namespace stats
