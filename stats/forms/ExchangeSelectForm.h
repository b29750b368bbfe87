#pragma once
// ExchangeSelectForm: the layout the selection forms of the exchange functions share:
// two tick lists (units and report sets, or report sets and sub-tables), the medium's
// information panel (填报单位, 填 表 人, 联系电话), the DOS label, an invisible text
// that loads the manifest, and the buttons 确定, 单位全选 (where a form has it), 单位检索,
// 取消 and the select-all of the second list. The items keep their GBK texts beside
// the widgets, which only show them.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "stats/ExchangeNames.h"
#include "stats/SelectionLists.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;

namespace stats {

class Tdhk;
class TmainData;
struct SubmissionManifest;

class ExchangeSelectForm : public QDialog {
 public:
  // `caption`, `unitsHeading`, `secondHeading`, `secondAll`: UTF-8 sources of the
  // form's texts; `singleUnit`: checking a unit unchecks the others.
  ExchangeSelectForm(TmainData& main, Tdhk& dhk, const char* objectName, const char* caption,
                     const char* unitsHeading, const char* secondHeading, const char* secondAll, bool singleUnit,
                     QWidget* parent);

  QLabel* Label1 = nullptr;  // heading of the first list
  QLabel* Label2 = nullptr;  // heading of the second list
  QLabel* Label4 = nullptr;  // 填报单位
  QLabel* Label5 = nullptr;  // 填 表 人
  QLabel* Label6 = nullptr;  // 联系电话
  QLabel* Label7 = nullptr;  // DOS版干部统计上报盘 (hidden unless DOS)
  QListWidget* CheckListBox1 = nullptr;
  QListWidget* CheckListBox2 = nullptr;
  QTextEdit* RichEdit1 = nullptr;  // invisible
  QPushButton* Button1 = nullptr;  // &Y.确定
  QPushButton* Button2 = nullptr;  // &A.单位全选 (hidden unless the form has it)
  QPushButton* Button3 = nullptr;  // &S.单位检索
  QPushButton* Button4 = nullptr;  // &N.取消
  QPushButton* Button5 = nullptr;  // the second list's select-all

  // The names of the medium's files, set by the caller before showing.
  std::optional<ExchangeNames> names;

  std::vector<CheckItem> units, second;
  // The texts of the checked items of each list, in list order.
  std::vector<std::string> CheckedUnits();
  std::vector<std::string> CheckedSecond();
  // The value labels' texts (GBK) as the manifest gave them.
  std::string reporter, phone;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button5Click();

 protected:
  void showEvent(QShowEvent* event) override;
  // Fills the lists; the caption of the second select-all is reset before.
  virtual void FormShow() = 0;
  // OK: closes the form with OK when the choice is complete.
  virtual void Confirm() = 0;
  // The unit search's new list (the default: every unit of the set's data table whose
  // item contains the keyword, unchecked).
  virtual void SearchUnits(const std::string& keyword);
  // A click on an item of the second list.
  virtual void SecondClicked(int /*row*/) {}

  // Shows the lists as `units` and `second` hold them, with their scroll extents.
  void ShowLists();
  // Shows the second list anew and the first list's ticks in place (inside a click on
  // the first list, whose items must stay).
  void ShowSecondList();
  void ReadTicks();
  // Shows the manifest's first three lines beside their labels and loads its text.
  void ShowManifest(const SubmissionManifest& manifest);
  void ClearInformation();
  static std::vector<CheckItem> Items(const std::vector<std::string>& texts, bool checked);

  TmainData& main_;
  Tdhk& dhk_;
  std::string secondAll_, secondNone_;
  std::string unitAllCaption_;

 private:
  void UnitClicked(QListWidgetItem* item);
  bool singleUnit_;
};

}  // namespace stats
