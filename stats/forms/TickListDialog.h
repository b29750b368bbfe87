#pragma once
// TickListDialog: a dialog choosing items from a tick list, the common part of the
// unit pick lists: a heading, the list, and the buttons 确定 (default, the form's own
// rule), 全选/撤选 (ticks or unticks every item), 检索 (narrows the list to the items
// holding a keyword typed into the one-line dialog, searching every item the list
// started with) and 取消. Items are GBK texts; the list is as wide as its widest item
// plus 20 pixels.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace stats {

class Tdhk;

class TickListDialog : public QDialog {
 public:
  // `objectName`, `caption` and `heading`: the form's name, its caption and the text
  // above the list (UTF-8 source of GBK texts).
  TickListDialog(Tdhk& dhk, const char* objectName, const char* caption, const char* heading,
                 QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  QPushButton* Button1 = nullptr;  // &Y.确定
  QPushButton* Button2 = nullptr;  // &A.全选 / &A.撤选
  QPushButton* Button3 = nullptr;  // &S.检索
  QPushButton* Button4 = nullptr;  // &N.取消

  // Shows these items (GBK), all unticked.
  void ShowItems(const std::vector<std::string>& items);
  // The ticked items as listed (GBK).
  std::vector<std::string> TickedItems() const;

  virtual void Button1Click() = 0;
  void Button2Click();
  void Button3Click();

 protected:
  // The items the list starts with when shown; the search looks among them. An error
  // is reported and leaves the list empty.
  virtual std::vector<std::string> ItemsOnShow() = 0;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

  // Every item the list started with, while it is shown.
  std::vector<std::string> allItems;

 private:
  void SetExtent();

  Tdhk& dhk_;
};

}  // namespace stats
