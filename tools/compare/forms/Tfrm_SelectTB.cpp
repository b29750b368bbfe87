/*
 * Reads the whole catalogue of report sets once, into memory, and lets the user pick a system and
 * then one of its sets. Load splits the rows into systems_ and sets_, and ShowSetsOfSystem lists
 * the sets of the current system each time it changes. The getters translate the selected list
 * rows back into numbers and names, so the lists and the vectors behind them must stay in the same
 * order.
 */
#include "tools/compare/forms/Tfrm_SelectTB.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "engine/sql/TKORVELDatabase.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"

namespace tools::compare {

using platform::Gbk;
using platform::Text;

Tfrm_SelectTB::Tfrm_SelectTB(QWidget* owner, const std::string& exeDir, const std::string& currentSet)
    : QDialog(owner) {
  setObjectName("frm_SelectTB");
  setWindowTitle(Text("请选择套表"));
  Label1 = new QLabel(Text("系统切换选择"), this);
  wwDBGrid_Sys = new QListWidget(this);
  wwDBGrid_Sys->setObjectName("wwDBGrid_Sys");
  Label2 = new QLabel(Text("套表切换选择"), this);
  wwDBGrid1 = new QListWidget(this);
  wwDBGrid1->setObjectName("wwDBGrid1");
  btn_Ok = new QPushButton(Text("确定"), this);
  btn_Ok->setDefault(true);
  btn_Cancel = new QPushButton(Text("取消"), this);
  // Closes with 1 even when no set is selected, so the caller can meet an empty SetNumber after
  // result 1.
  connect(btn_Ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { done(2); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(wwDBGrid_Sys, 1);
  layout->addWidget(Label2);
  layout->addWidget(wwDBGrid1, 2);
  layout->addLayout(buttons);
  resize(360, 420);
  Load(exeDir, currentSet);
  // Connected after Load, so selecting the start system there does not list its sets an extra
  // time. When the user changes the system no set is asked for, and the first one gets selected.
  connect(wwDBGrid_Sys, &QListWidget::currentRowChanged, this, [this] { ShowSetsOfSystem(std::string()); });
}

void Tfrm_SelectTB::Load(const std::string& exeDir, const std::string& currentSet) {
  // A failure at any step is reported and the dialog still opens, with whatever was listed until
  // then, possibly nothing.
  try {
    korvel::TKORVELDatabase database(nullptr);
    database.SetDatabaseName("KORVEL" + CDataOperate::NewGuidString());
    database.SetDirectory(exeDir + "public");
    database.SetConnected(true);
    std::string system;
    // The number is put into the SQL text unquoted, so the query is made for digits alone;
    // otherwise system stays empty and no system starts selected.
    if (platform::AllDecimalDigits(currentSet))
      system = CDataOperate::QueryString(&database, Gbk("Select 归口 From TB Where 编号=") + currentSet);
    auto rows = CDataOperate::NewClientDataSet(&database, Gbk("Select * From TB order by 编号"));
    database.SetConnected(false);
    for (rows->First(); !rows->Eof(); rows->Next()) {
      Row row{rows->FieldByName(Gbk("编号"))->AsInteger(), rows->FieldByName(Gbk("名称"))->AsString(),
              rows->FieldByName(Gbk("归口"))->AsInteger()};
      // A row with group 0 is a system and is stored under its plain name before the number is
      // added. A set numbered 6 with group 2 becomes "6.名称" and is listed under system 2.
      if (row.group == 0) systems_.push_back(row);
      row.name = std::to_string(row.number) + "." + row.name;
      sets_.push_back(row);
    }
    for (size_t i = 0; i < systems_.size(); ++i) {
      wwDBGrid_Sys->addItem(platform::ToQString(systems_[i].name));
      if (std::to_string(systems_[i].number) == system) wwDBGrid_Sys->setCurrentRow(static_cast<int>(i));
    }
    ShowSetsOfSystem(currentSet);
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取报表列表"), error);
  }
}

void Tfrm_SelectTB::ShowSetsOfSystem(const std::string& currentSet) {
  wwDBGrid1->clear();
  shownSets_.clear();
  const int system = wwDBGrid_Sys->currentRow();
  if (system < 0) return;
  for (const Row& row : sets_) {
    if (row.group != systems_[static_cast<size_t>(system)].number) continue;
    // Points into sets_, which must not change after Load, and grows in step with the list, so a
    // list row is also an index here.
    shownSets_.push_back(&row);
    wwDBGrid1->addItem(platform::ToQString(row.name));
    // Compared as text, so "6" finds set 6 while "06" does not and leaves the choice to the
    // fallback below.
    if (std::to_string(row.number) == currentSet) wwDBGrid1->setCurrentRow(wwDBGrid1->count() - 1);
  }
  if (wwDBGrid1->currentRow() < 0 && wwDBGrid1->count() > 0) wwDBGrid1->setCurrentRow(0);
}

std::string Tfrm_SelectTB::SetNumber() const {
  const int row = wwDBGrid1->currentRow();
  return row < 0 ? std::string() : std::to_string(shownSets_[static_cast<size_t>(row)]->number);
}

std::string Tfrm_SelectTB::SetName() const {
  const int row = wwDBGrid1->currentRow();
  return row < 0 ? std::string() : shownSets_[static_cast<size_t>(row)]->name;
}

std::string Tfrm_SelectTB::SystemName() const {
  const int row = wwDBGrid_Sys->currentRow();
  return row < 0 ? std::string() : systems_[static_cast<size_t>(row)].name;
}

}  // namespace tools::compare
