/*
 * Shows two linked lists, report sets on the left and the units of the current set on the right,
 * and turns the two current rows into a folder and a unit number. A row of each grid stands for
 * the element with the same index in sets_ or units_, so vector and grid are always refilled
 * together. The constructor fills the sets, then ShowUnits runs once directly and afterwards
 * whenever the current set changes; Choice reads the result.
 */
#include "tools/cover_register/forms/Tfrm_SelectTBUnit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"

namespace tools::cover_register {

namespace {

QTableWidget* SelectionGrid(QWidget* parent, const char* name, const QStringList& titles) {
  auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), parent);
  grid->setObjectName(name);
  grid->setHorizontalHeaderLabels(titles);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() * 2);
  QFont titleFont = grid->horizontalHeader()->font();
  titleFont.setPixelSize(16);
  grid->horizontalHeader()->setFont(titleFont);
  return grid;
}

// The row must already exist, because setItem ignores cells outside the table; callers therefore
// set the row count first. The grid takes ownership of the new items.
void SetSelectionRow(QTableWidget* grid, int row, const std::vector<std::string>& texts) {
  for (size_t column = 0; column < texts.size(); ++column)
    grid->setItem(row, static_cast<int>(column), new QTableWidgetItem(platform::ToQString(texts[column])));
}

}  // namespace

Tfrm_SelectTBUnit::Tfrm_SelectTBUnit(QWidget* owner, std::string exeDir) : QDialog(owner), exeDir_(std::move(exeDir)) {
  setObjectName("frm_SelectTBUnit");
  setWindowTitle(platform::Text("选择单位"));
  pnl_TitleLine1 = new QLabel(platform::Text("请选择要比对的单位"), this);
  pnl_TitleLine1->setObjectName("pnl_TitleLine1");
  pnl_TitleLine1->setAlignment(Qt::AlignCenter);
  pnl_TitleLine1->setMinimumHeight(36);
  Label1 = new QLabel(platform::Text("套表"), this);
  Label2 = new QLabel(platform::Text("套表填报单位"), this);
  wwDBGrid1 = SelectionGrid(this, "wwDBGrid1", {platform::Text("名称")});
  wwDBGrid2 = SelectionGrid(this, "wwDBGrid2", {platform::Text("编号"), platform::Text("单位")});
  wwDBGrid2->setColumnWidth(0, 50);
  btn_OK = new QPushButton(platform::Text("确定"), this);
  btn_OK->setObjectName("btn_OK");
  btn_Cancel = new QPushButton(platform::Text("取消"), this);
  btn_Cancel->setObjectName("btn_Cancel");
  connect(btn_OK, &QPushButton::clicked, this, [this] { accept(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* lists = new QHBoxLayout;
  for (auto [label, grid] : {std::pair{Label1, wwDBGrid1}, std::pair{Label2, wwDBGrid2}}) {
    auto* column = new QVBoxLayout;
    column->addWidget(label);
    column->addWidget(grid, 1);
    lists->addLayout(column, grid == wwDBGrid1 ? 2 : 3);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_OK);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnl_TitleLine1);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  resize(640, 420);

  // The sets are read after the widgets exist, and an exception here leaves the constructor, so no
  // half-filled dialog is ever shown.
  sets_ = ReadReportSets(exeDir_);
  wwDBGrid1->setRowCount(static_cast<int>(sets_.size()));
  for (size_t i = 0; i < sets_.size(); ++i) SetSelectionRow(wwDBGrid1, static_cast<int>(i), {sets_[i].caption});
  if (!sets_.empty()) wwDBGrid1->selectRow(0);
  ShowUnits();
  // Connected after the first fill, so that selectRow(0) does not load the units a second time.
  // The signal also comes when only the column changes; comparing the rows avoids reading the same
  // units again.
  connect(wwDBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (row != previous) ShowUnits();
  });
}

void Tfrm_SelectTBUnit::ShowUnits() {
  // Cleared before the read, so a set that cannot be read leaves an empty unit list instead of the
  // previous set's units.
  units_.clear();
  const int set = wwDBGrid1->currentRow();
  if (set >= 0 && set < static_cast<int>(sets_.size())) {
    try {
      units_ = ReadReportSetUnits(exeDir_, sets_[static_cast<size_t>(set)].number);
    } catch (const std::exception& error) {
      CDataOperate::ShowError(platform::Gbk("读取报表的填报单位"), error);  // a set without its data folder or table
    }
  }
  wwDBGrid2->setRowCount(static_cast<int>(units_.size()));
  for (size_t i = 0; i < units_.size(); ++i)
    SetSelectionRow(wwDBGrid2, static_cast<int>(i), {std::to_string(units_[i].number), units_[i].name});
  // selectRow also makes the row current, which is what Choice looks at.
  if (!units_.empty()) wwDBGrid2->selectRow(0);
}

std::optional<StatisticsChoice> Tfrm_SelectTBUnit::Choice() const {
  const int set = wwDBGrid1->currentRow(), unit = wwDBGrid2->currentRow();
  if (set < 0 || set >= static_cast<int>(sets_.size()) || unit < 0 || unit >= static_cast<int>(units_.size()))
    return std::nullopt;
  // exeDir_ must end in a backslash: "C:\T\" with set 3 and unit 12 gives the folder "C:\T\data\3"
  // and the unit "12".
  return StatisticsChoice{exeDir_ + "data\\" + std::to_string(sets_[static_cast<size_t>(set)].number),
                          std::to_string(units_[static_cast<size_t>(unit)].number)};
}

std::optional<StatisticsChoice> Tfrm_SelectTBUnit::Choose(QWidget* owner, const std::string& exeDir) {
  Tfrm_SelectTBUnit dialog(owner, exeDir);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

}  // namespace tools::cover_register
