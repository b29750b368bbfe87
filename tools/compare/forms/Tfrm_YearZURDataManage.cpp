/*
 * Shows the imported years in a table and starts the work on them: importing, deleting, building
 * the big tables or going on to a comparison. The table is the only place the window keeps the
 * years, and the handlers read the year back from the text of its row. Every cell click goes
 * through OpenLink, which acts by column. Whatever may add or remove a year is followed by
 * RefreshYearList, so the rows keep step with the stored data.
 */
#include "tools/compare/forms/Tfrm_YearZURDataManage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/QtText.h"
#include "tools/compare/forms/Tfrm_CreateBigTable.h"
#include "tools/compare/forms/Tfrm_YearZURData_Detail.h"

namespace tools::compare {

using platform::Gbk;
using platform::Text;

namespace {

// The flags leave out ItemIsEditable, so a cell can be selected but not typed over; YearOfRow
// relies on the year's text staying as it was read. The table takes ownership of the item at
// setItem.
QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// A cell shown as a link: blue and underlined.
QTableWidgetItem* LinkItem(const QString& text) {
  QTableWidgetItem* item = ReadOnlyItem(text);
  QFont font = item->font();
  font.setUnderline(true);
  item->setFont(font);
  item->setForeground(QColor(0, 0, 255));
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

}  // namespace

Tfrm_YearZURDataManage::Tfrm_YearZURDataManage(const YearData& years, QWidget* owner)
    : QDialog(owner), years_(years) {
  setObjectName("frm_YearZURDataManage");
  setWindowTitle(Text("WinZURDuvex"));
  pnl_Top = new QLabel(Text("WinZUR历年统计数据"), this);
  pnl_Top->setObjectName("pnl_Top");
  pnl_Top->setAlignment(Qt::AlignCenter);
  pnl_Top->setMinimumHeight(41);
  QFont title = pnl_Top->font();
  title.setPointSize(title.pointSize() + 4);
  title.setBold(true);
  pnl_Top->setFont(title);

  wwDBGrid1 = new QTableWidget(0, 4, this);
  wwDBGrid1->setObjectName("wwDBGrid1");
  wwDBGrid1->setHorizontalHeaderLabels({Text("序号"), Text("统计年度"), Text("重新导入数据"), Text("删除统计年度")});
  wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  wwDBGrid1->verticalHeader()->hide();
  wwDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // The link cells are plain items with a link's looks, so the click has to be caught for the
  // whole table and sorted by column in OpenLink.
  connect(wwDBGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) { OpenLink(row, column); });

  btn_AppendYearData = new QPushButton(Text("新增统计年度"), this);
  btn_AppendYearData->setObjectName("btn_AppendYearData");
  btn_CompareTwoYearData = new QPushButton(Text("两年数据比对"), this);
  btn_CompareTwoYearData->setObjectName("btn_CompareTwoYearData");
  btn_CreateBigTable = new QPushButton(Text("生成大数表"), this);
  btn_CreateBigTable->setObjectName("btn_CreateBigTable");
  connect(btn_AppendYearData, &QPushButton::clicked, this, [this] { btn_AppendYearDataClick(); });
  connect(btn_CompareTwoYearData, &QPushButton::clicked, this, [this] { done(1); });
  connect(btn_CreateBigTable, &QPushButton::clicked, this, [this] { btn_CreateBigTableClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_AppendYearData);
  buttons->addWidget(btn_CompareTwoYearData);
  buttons->addWidget(btn_CreateBigTable);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnl_Top);
  layout->addWidget(wwDBGrid1, 1);
  layout->addLayout(buttons);
  resize(560, 400);

  // The re-import comes before the first listing, so that a cover year it brings in is already
  // among the rows.
  years_.ReimportCoverYear();
  RefreshYearList();
}

// Reads the years again and rewrites every row. setRowCount drops surplus rows, and setItem
// deletes the item it replaces, so the method can be called repeatedly.
void Tfrm_YearZURDataManage::RefreshYearList() {
  const std::vector<std::string> years = years_.Years();
  wwDBGrid1->setRowCount(static_cast<int>(years.size()));
  for (int row = 0; row < static_cast<int>(years.size()); ++row) {
    auto* number = ReadOnlyItem(QString::number(row + 1));
    number->setTextAlignment(Qt::AlignCenter);
    wwDBGrid1->setItem(row, kNumberColumn, number);
    auto* year = ReadOnlyItem(platform::ToQString(years[static_cast<size_t>(row)]));
    year->setTextAlignment(Qt::AlignCenter);
    wwDBGrid1->setItem(row, kYearColumn, year);
    wwDBGrid1->setItem(row, kReimportColumn, LinkItem(Text("重新导入数据")));
    wwDBGrid1->setItem(row, kDeleteColumn, LinkItem(Text("删除")));
  }
  // Makes the first row current so that CurrentYear has an answer without a click. After a
  // deletion the choice therefore returns to the top row.
  if (!years.empty()) wwDBGrid1->setCurrentCell(0, kYearColumn);
}

// A row without an item, such as the -1 that currentRow gives for an empty table, yields an empty
// string, which callers take as no year.
std::string Tfrm_YearZURDataManage::YearOfRow(int row) const {
  const QTableWidgetItem* item = wwDBGrid1->item(row, kYearColumn);
  return item ? platform::ToGbk(item->text()) : std::string();
}

std::string Tfrm_YearZURDataManage::CurrentYear() const { return YearOfRow(wwDBGrid1->currentRow()); }

void Tfrm_YearZURDataManage::OpenLink(int row, int column) {
  const std::string year = YearOfRow(row);
  if (year.empty()) return;
  if (column == kReimportColumn) {
    // The cover year is re-imported without asking for a folder. Any other year opens the detail
    // window in "edit" mode, where the user names the folder; the year is fixed there, so the list
    // needs no refresh.
    if (year == years_.CoverYear()) {
      // A set that failed was shown in the error box and kept its rows: no success.
      if (years_.ReimportCoverYear()) platform::Dialogs().ShowMessage(Gbk("重新导入数据成功！"));
    } else {
      Tfrm_YearZURData_Detail detail(this, "edit", year, years_);
      detail.exec();
    }
  } else if (column == kDeleteColumn) {
    // Only an explicit Yes deletes; closing the box in another way keeps the year.
    if (platform::Dialogs().MessageBox(Gbk("是否删除统计年度：") + year + Gbk("？"), Gbk("提示"),
                                       platform::MessageButtons::YesNo,
                                       platform::MessageIcon::Question) != platform::MessageAnswer::Yes)
      return;
    years_.DeleteYear(year);
    RefreshYearList();
  }
}

void Tfrm_YearZURDataManage::btn_AppendYearDataClick() {
  Tfrm_YearZURData_Detail detail(this, "append", std::string(), years_);
  // Result 1 means that an import was run; after a cancel the rows still hold.
  if (detail.exec() == 1) RefreshYearList();
}

void Tfrm_YearZURDataManage::btn_CreateBigTableClick() {
  const std::string year = CurrentYear();
  if (year.empty()) {
    platform::Dialogs().ShowMessage(Gbk("请选择统计年度"));
    return;
  }
  // The window is a local object, which is enough because exec returns only when it is closed.
  Tfrm_CreateBigTable window(this, year, years_.Connection());
  window.exec();
}

}  // namespace tools::compare
