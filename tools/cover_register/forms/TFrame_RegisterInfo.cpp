/*
 * Joins one register's logic to its buttons, search panel and grid, for either kind of register.
 * Records flow from the logic's data set through source_ and model_ into the grid, while clicks,
 * ticks and title clicks go back to logic_, which holds the ticks and the sort order. The search
 * panel works on the logic's own search fields, and its button leads to ReloadRecords. After a
 * reload or a title click the sort mark is read from the logic again. The widgets outlive the
 * members, so the destructor has to part the grid from the model first.
 */
#include "tools/cover_register/forms/TFrame_RegisterInfo.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "tools/cover_register/DateDigits.h"

namespace tools::cover_register {

using platform::Gbk;
using platform::ToQString;

TFrame_RegisterInfo::TFrame_RegisterInfo(RegisterKind kind, RegisterLogic::ConnectionSource connection,
                                         RegisterLogic::CoverSource cover, int valueWidth, QWidget* parent)
    : QWidget(parent), logic_(kind, std::move(connection), std::move(cover)) {
  const bool lx = kind == RegisterKind::LX;
  setObjectName(lx ? "Frame_LXInfo1" : "Frame_TXInfo1");
  const char* prefix = lx ? "LX" : "TX";
  auto button = [this, prefix](const char* stem, const QString& caption, bool prefixed = true) {
    auto* made = new QPushButton(caption, this);
    made->setObjectName(prefixed ? QString("btn_%1%2").arg(prefix, stem) : QString("btn_%1").arg(stem));
    return made;
  };
  btn_Add = button("Add", QStringLiteral("新增"));
  btn_Delete = button("Delete", QStringLiteral("删除"));
  btn_Delete->setObjectName("btn_TXDelete");  // both frames name it so
  btn_ReadFromDB = button("ReadFromDB", QStringLiteral("从库中读取"));
  btn_SaveAsXls = button("SaveAsXls", QStringLiteral("另存为Xls"));
  btn_DeleteBlankRecord = button("DeleteBlankRecord", QStringLiteral("删除空记录"));
  btn_ReBuildXH = button("ReBuildXH", QStringLiteral("重排序号"), false);
  btn_DeleteDualRecord = button("DeleteDualRecord", QStringLiteral("删除重复记录"));
  btn_Up = button("Up", QStringLiteral("▲"), false);
  btn_Down = button("Down", QStringLiteral("▼"), false);
  lbl_Caption = new QLabel(ToQString(logic_.Info().captionLabel), this);
  QFont bold = lbl_Caption->font();
  bold.setBold(true);
  bold.setPointSize(12);
  lbl_Caption->setFont(bold);

  auto* bar = new QHBoxLayout;
  for (QPushButton* b : {btn_Add, btn_Delete, btn_ReadFromDB, btn_SaveAsXls, btn_DeleteBlankRecord, btn_ReBuildXH,
                         btn_DeleteDualRecord})
    bar->addWidget(b);
  bar->addSpacing(20);
  bar->addWidget(lbl_Caption);
  bar->addStretch();

  ccSearchFieldsPanel1 = new TccSearchFieldsPanel(logic_.SearchFields(), logic_.Info().searchRows, valueWidth, this);
  // With a value width of 93 this gives 236, which is 24 more than the 18 + 2 * 93 + 8 = 212 a row
  // asks for as its minimum; the rest is room for the scroll bar and the frame.
  ccSearchFieldsPanel1->setFixedWidth(2 * valueWidth + 50);
  ccSearchFieldsPanel1->OnDoneButtonClick = [this] { ReloadRecords(); };
  if (lx) {
    // The 现享受待遇 row offers the treatments the register holds.
    for (TccStringSearchFieldRow* row : ccSearchFieldsPanel1->Rows) {
      if (row->Field().FieldName() != Gbk("现享受待遇")) continue;
      row->OnDropDown = [this](TccStringSearchFieldRow& shown) {
        // The choices are fetched at each drop-down, not once at the start, so they follow changes
        // in the register.
        const std::vector<std::string> items = logic_.TreatmentChoices();
        for (QComboBox* box : {shown.ComboBox1, shown.ComboBox2}) {
          // Clearing and refilling change the box's text, and the search value follows that text.
          // Putting the old text back afterwards keeps what the user had typed, even if it is not
          // among the items.
          const QString text = box->currentText();
          box->clear();
          for (const std::string& item : items) box->addItem(ToQString(item));
          box->setCurrentText(text);
        }
      };
    }
  }

  wwDBGrid1 = new platform::TickGrid(this);
  wwDBGrid1->setObjectName("wwDBGrid1");
  source_.SetDataSet(&logic_.DataSet());
  model_.SetDataSource(&source_);
  std::vector<platform::DataSetModel::Column> columns{{"Selected", Gbk("全选"), 40, false}};
  // Each column as wide as its title, so that no title is cut; the approval number's
  // column as wide as the number's template too, which every new 离休 row shows.
  const QFontMetrics metrics(font());
  for (const std::string& column : logic_.Info().gridColumns) {
    // A title 50 pixels wide gets a column of 70; one of 30 pixels would get 50 and is raised to
    // 60.
    int width = std::max(60, metrics.horizontalAdvance(ToQString(column)) + 20);
    if (lx && column == Gbk("待遇批准文号"))
      width = std::max(width, metrics.horizontalAdvance(ToQString(ApprovalNumberTemplate())) + 20);
    columns.push_back({column, column, width, false});
  }
  model_.SetColumns(columns);
  wwDBGrid1->SetDataSetModel(&model_);
  // The handler is not told a row: it flips the tick of the record that is current when it runs,
  // by that record's id.
  wwDBGrid1->SetTickColumn(0, [this] {
    const int32_t id = logic_.CurrentId();
    logic_.SetTicked(id, !logic_.IsTicked(id));
  });
  for (size_t i = 0; i < logic_.Info().gridColumns.size(); ++i) {
    const std::string& column = logic_.Info().gridColumns[i];
    // Grid column 0 is the tick column, so gridColumns[0] is shown as column 1. The handlers below
    // take the one off again when they look a name up.
    const int shown = static_cast<int>(i) + 1;
    const auto& items = ColumnChoices(kind, column);
    if (!items.empty()) wwDBGrid1->SetColumnItems(shown, items);
    const auto& masked = logic_.Info().maskedColumns;
    if (std::find(masked.begin(), masked.end(), column) != masked.end())
      wwDBGrid1->SetColumnPattern(shown, platform::SixOrEightDigits());
  }
  wwDBGrid1->CellColor = [this](int column, const std::string& text) -> std::optional<QColor> {
    // This test must stay ahead of the lookup: column 0 less one, cast to size_t, would be a huge
    // index.
    if (column < 1) return std::nullopt;
    if (logic_.CellIsRed(logic_.Info().gridColumns[static_cast<size_t>(column - 1)], text)) return QColor(Qt::red);
    return std::nullopt;
  };
  wwDBGrid1->OnTitleClick = [this](int column) {
    // The tick column has no entry in the list of titles, so its sort goes by the field name given
    // here.
    logic_.TitleClick(column == 0 ? std::string("Selected")
                                  : logic_.Info().gridColumns[static_cast<size_t>(column - 1)]);
    ShowSortImage();
    wwDBGrid1->viewport()->update();
  };
  // A date column takes a month or a day of the calendar, and tells why it refuses
  // any other text.
  model_.CheckText = [this](int column, const std::string& text) {
    if (column < 1) return std::string();
    const std::string& name = logic_.Info().gridColumns[static_cast<size_t>(column - 1)];
    const auto& masked = logic_.Info().maskedColumns;
    // An empty answer accepts the text. The list asked here is the one that gave the columns their
    // digit pattern above, so pattern and calendar test cover the same columns.
    if (std::find(masked.begin(), masked.end(), name) == masked.end()) return std::string();
    return RegisterDateRefusal(name, text);
  };
  logic_.SetPump([this] { pump_.Run(); });
  // Leaving the grid posts the row being edited (wwDBGrid1Exit).
  wwDBGrid1->SetPostOnLeave(true);

  auto* side = new QVBoxLayout;
  side->addStretch();
  side->addWidget(btn_Up);
  side->addWidget(btn_Down);
  side->addStretch();
  btn_Up->setFixedWidth(32);
  btn_Down->setFixedWidth(32);
  auto* middle = new QHBoxLayout;
  SideChannel1 = new SideChannel(QStringLiteral("搜索"), ccSearchFieldsPanel1, this);
  SideChannel1->setObjectName("SideChannel1");
  SideChannel1->OnPop = [this] { SideChannel1Pop(); };
  middle->addWidget(SideChannel1);
  middle->addWidget(wwDBGrid1, 1);
  middle->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addLayout(middle, 1);

  connect(btn_Add, &QPushButton::clicked, this, [this] {
    // With the focus in the grid afterwards, leaving it later triggers the post on leave.
    logic_.AddRecord();
    wwDBGrid1->setFocus();
  });
  connect(btn_Delete, &QPushButton::clicked, this, [this] { logic_.DeleteTicked(); });
  connect(btn_DeleteBlankRecord, &QPushButton::clicked, this, [this] { logic_.DeleteBlankRecords(); });
  connect(btn_ReBuildXH, &QPushButton::clicked, this, [this] { logic_.RebuildNumbers(); });
  connect(btn_DeleteDualRecord, &QPushButton::clicked, this, [this] { logic_.DeleteDuplicates(); });
  connect(btn_Up, &QPushButton::clicked, this, [this] { logic_.MoveUp(); });
  connect(btn_Down, &QPushButton::clicked, this, [this] { logic_.MoveDown(); });
}

TFrame_RegisterInfo::~TFrame_RegisterInfo() {
  // The focus moves while the grid goes, after the logic has gone.
  wwDBGrid1->SetPostOnLeave(false);
  // Qt deletes the child widgets after this class's members are gone, so the grid would be left
  // pointing at a dead model_. The chain is taken apart from the grid's end: first grid from
  // model, then model from source.
  wwDBGrid1->SetDataSetModel(nullptr);
  model_.SetDataSource(nullptr);
}

// A search panel that has popped out stays open until the user folds it. Turning
// stay-on on would pop it again, so the handler is away meanwhile.
void TFrame_RegisterInfo::SideChannel1Pop() {
  auto handler = std::move(SideChannel1->OnPop);
  SideChannel1->OnPop = nullptr;
  // Pop has set open_ before it runs this handler, so the Pop inside SetStayOn returns at once.
  // From here on the mouse leaving the panel no longer folds it.
  SideChannel1->SetStayOn(true);
  SideChannel1->OnPop = std::move(handler);
}

void TFrame_RegisterInfo::ReloadRecords() {
  logic_.ReloadRecords();
  // Read after the reload, so the mark shows the sort order the logic has then.
  ShowSortImage();
}

// Gives the grid's column number for a field: the third name in gridColumns has index 2 and gives
// 3. An unknown name gives -1 and not 0, since 0 is the tick column.
int TFrame_RegisterInfo::ColumnOf(const std::string& fieldName) const {
  const auto& columns = logic_.Info().gridColumns;
  const auto found = std::find(columns.begin(), columns.end(), fieldName);
  return found == columns.end() ? -1 : static_cast<int>(found - columns.begin()) + 1;
}

void TFrame_RegisterInfo::ShowSortImage() { wwDBGrid1->SetSortColumn(ColumnOf(logic_.SortedColumn())); }

}  // namespace tools::cover_register
