/*
 * Lists the reporting units of one set and year and lets the user tick a single one. FilterUnits
 * queries the database and rebuilds units_ and the table together, so a table row is also an index
 * into units_. The choice is held in ticked_, not in the table's highlighted row, and TickRow
 * keeps the check marks in line with it. Ctrl+F opens a box whose text changes run FilterUnits
 * again, which drops the tick.
 */
#include "tools/compare/forms/Tfrm_SelectTBDW.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/forms/Tfrm_InputText.h"

namespace tools::compare {

using platform::Gbk;
using platform::Text;

Tfrm_SelectTBDW::Tfrm_SelectTBDW(QWidget* owner, platform::access::TADOConnection* connection,
                                 const std::string& number, std::string set, std::string year)
    : QDialog(owner), connection_(connection), set_(std::move(set)), year_(std::move(year)) {
  setObjectName("frm_SelectTBDW");
  setWindowTitle(Text("请选择套表填报单位"));
  wwDBGrid1 = new QTableWidget(0, 3, this);
  wwDBGrid1->setObjectName("wwDBGrid1");
  wwDBGrid1->setHorizontalHeaderLabels({QString(), Text("编号"), Text("单位")});
  wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  wwDBGrid1->verticalHeader()->hide();
  wwDBGrid1->setColumnWidth(0, 28);
  wwDBGrid1->setColumnWidth(1, 80);
  wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
  btn_Ok = new QPushButton(Text("确定"), this);
  btn_Cancel = new QPushButton(Text("取消"), this);
  act_Ctrl_F = new QAction(this);
  act_Ctrl_F->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  addAction(act_Ctrl_F);
  connect(act_Ctrl_F, &QAction::triggered, this, [this] { act_Ctrl_FExecute(); });
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(wwDBGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) {
    // A click on the ticked box clears it, since -1 stands for no choice; clicks in the other
    // columns just move the highlight.
    if (column == 0) TickRow(ticked_ == row ? -1 : row);
  });
  connect(wwDBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { wwDBGrid1DblClick(row); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wwDBGrid1, 1);
  layout->addLayout(buttons);
  resize(460, 480);

  FilterUnits(std::string());
  // Runs after the unfiltered load, as ticking needs the rows. If the number occurs more than
  // once, the last one ends up ticked.
  for (size_t i = 0; i < units_.size(); ++i)
    if (!number.empty() && units_[i].number == number) TickRow(static_cast<int>(i));
}

void Tfrm_SelectTBDW::FilterUnits(const std::string& filter) {
  filter_ = filter;
  units_.clear();
  // The old index would point at a different unit once the rows are replaced.
  ticked_ = -1;
  try {
    platform::TClientDataSet rows;
    CDataOperate::FillClientDataSet(connection_, rows, CompareParameters::UnitListSql(set_, year_, filter));
    // Relies on UnitListSql giving the number as the first column and the name as the second.
    for (rows.First(); !rows.Eof(); rows.Next()) units_.push_back({rows.Fields(0)->AsString(), rows.Fields(1)->AsString()});
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取单位列表"), error);
  }
  // Reached after a failed query too, so the table shrinks to the units that were read, possibly
  // none.
  wwDBGrid1->setRowCount(static_cast<int>(units_.size()));
  for (int row = 0; row < static_cast<int>(units_.size()); ++row) {
    auto* tick = new QTableWidgetItem;
    // The box is not user-checkable, so Qt does not flip it on a click and TickRow alone sets the
    // mark.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    tick->setCheckState(Qt::Unchecked);
    wwDBGrid1->setItem(row, 0, tick);
    wwDBGrid1->setItem(row, 1, new QTableWidgetItem(platform::ToQString(units_[static_cast<size_t>(row)].number)));
    wwDBGrid1->setItem(row, 2, new QTableWidgetItem(platform::ToQString(units_[static_cast<size_t>(row)].name)));
  }
}

// Moves the single tick: with row 2 ticked, TickRow(5) clears row 2 and marks row 5. A row outside
// the table, such as -1, leaves nothing ticked.
void Tfrm_SelectTBDW::TickRow(int row) {
  if (ticked_ >= 0 && wwDBGrid1->item(ticked_, 0)) wwDBGrid1->item(ticked_, 0)->setCheckState(Qt::Unchecked);
  ticked_ = row >= 0 && row < wwDBGrid1->rowCount() ? row : -1;
  if (ticked_ >= 0) {
    wwDBGrid1->item(ticked_, 0)->setCheckState(Qt::Checked);
    wwDBGrid1->setCurrentCell(ticked_, 1);
  }
}

void Tfrm_SelectTBDW::btn_OkClick() {
  // Highlighting a row is not enough; without a tick the dialog stays open and asks for a unit.
  if (ticked_ < 0) {
    platform::Dialogs().ShowMessage(Gbk("请选择单位"));
    return;
  }
  wwDBGrid1->setCurrentCell(ticked_, 1);
  done(1);
}

void Tfrm_SelectTBDW::wwDBGrid1DblClick(int row) {
  // Sets the tick instead of toggling it, so a double click on the box column ends ticked whatever
  // its first click did.
  TickRow(row);
  btn_OkClick();
}

Tfrm_InputText* Tfrm_SelectTBDW::act_Ctrl_FExecute() {
  auto* box = new Tfrm_InputText(this);
  // Filled before the signal is connected, so showing the current filter does not repeat the
  // query. Setting the text also clears the undo history, so "取消" cannot go back past this filter.
  box->edt_InputText->setText(platform::ToQString(filter_));
  connect(box->edt_InputText, &QLineEdit::textChanged, this,
          [this](const QString& text) { FilterUnits(platform::ToGbk(text)); });
  box->show();
  // The box deletes itself on closing, so the caller must not hold on to the pointer.
  return box;
}

// Empty while nothing is ticked, which is also the state after each new filter.
std::string Tfrm_SelectTBDW::UnitNumber() const {
  return ticked_ < 0 ? std::string() : units_[static_cast<size_t>(ticked_)].number;
}

std::string Tfrm_SelectTBDW::UnitName() const {
  return ticked_ < 0 ? std::string() : units_[static_cast<size_t>(ticked_)].name;
}

}  // namespace tools::compare
