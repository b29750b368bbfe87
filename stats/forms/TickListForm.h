#pragma once
// TickListForm: a heading over a tick list of items, with 确定, 全选/撤选, 检索 and
// 取消. 全选 ticks every item and becomes 撤选, which unticks them; 检索 asks Tdhk for
// a keyword and lists the items of the full list that contain it (all of them for an
// empty keyword), ticks lost. Each show starts from the full list that LoadItems
// gives; what 确定 does is the form's own.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace stats {

class Tdhk;

class TickListForm : public QDialog {
 public:
  // `caption` and `heading`: UTF-8 sources of the GBK texts.
  TickListForm(Tdhk& dhk, const char* caption, const char* heading, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  QPushButton* Button1 = nullptr;  // &Y.确定
  QPushButton* Button2 = nullptr;  // &A.全选 / &A.撤选
  QPushButton* Button3 = nullptr;  // &S.检索
  QPushButton* Button4 = nullptr;  // &N.取消

  // The ticked items, in list order.
  std::vector<std::string> CheckedItems() const;

  virtual void Button1Click() = 0;
  void Button2Click();
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  // The full list of this show; an error is the caller's to report.
  virtual std::vector<std::string> LoadItems() = 0;

 private:
  void ShowItems(const std::vector<std::string>& items);

  Tdhk& dhk_;
  std::vector<std::string> all_;  // the full list while the form is shown
};

}  // namespace stats
