/*
 * Lets the user tick information sets and clears the ticked ones, with a progress panel floating
 * over the grid. The ticks live in the list owned by logic_: the grid only displays them through
 * source_ and model_, and a click, a button or Ctrl+A changes them through logic_ and then
 * repaints. Clear runs synchronously inside the button's handler, reporting back through
 * PanelProgress and a repaint callback, and its outcome decides whether the dialog closes. The
 * grid is bound to the list before FormCreate opens it.
 */
#include "shell/maintenance/forms/Ufrm_ass_info_purge.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dataset/TMemTable.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/text/Gbk.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"

namespace shell {

namespace {
// The light blue of a ticked row (red 0xD8, green 0xEF, blue 0xEE), which the warning
// calls 天蓝色.
const QColor kTickedRow(0xD8, 0xEF, 0xEE);
}  // namespace

// Reads the tick from the display text of column 0, so a row counts as ticked only when that text
// is exactly "True".
bool InfoPurgeListModel::RowTicked(int row) const {
  return platform::DataSetModel::data(index(row, 0), Qt::DisplayRole).toString() == "True";
}

QVariant InfoPurgeListModel::data(const QModelIndex& index, int role) const {
  if (index.isValid() && role == Qt::BackgroundRole) {
    // The tick column is answered before the row is looked at, so it keeps the button colour on
    // ticked rows too.
    if (index.column() == 0) return QApplication::palette().color(QPalette::Button);
    if (RowTicked(index.row())) return kTickedRow;
  }
  // Black is forced only where the light background is, so the text stays readable when the
  // palette's own text colour is light.
  if (index.isValid() && role == Qt::ForegroundRole && index.column() != 0 && RowTicked(index.row()))
    return QColor(Qt::black);
  return platform::DataSetModel::data(index, role);
}

// The panel with its progress bar, as the clear shows its progress.
class Tfrm_ASS_Info_Purge::PanelProgress : public SetDataProgress {
 public:
  // Being nested in the dialog class gives access to its private CentrePanel.
  explicit PanelProgress(Tfrm_ASS_Info_Purge& form) : form_(form) {}
  void Start(int maximum) override {
    form_.ProgressBar1->setRange(0, maximum);
    form_.ProgressBar1->setValue(0);
    form_.CentrePanel();
    form_.Panel3->show();
    form_.Panel3->raise();
    // repaint() draws at once, whereas update() would wait for the event loop, which the running
    // clear holds up.
    form_.Panel3->repaint();
  }
  void Step() override {
    // After Start(5), five steps take the bar from 0 to 5.
    form_.ProgressBar1->setValue(form_.ProgressBar1->value() + 1);
    form_.Panel3->repaint();
  }
  void Finish() override { form_.Panel3->hide(); }

 private:
  Tfrm_ASS_Info_Purge& form_;
};

Tfrm_ASS_Info_Purge::Tfrm_ASS_Info_Purge(QWidget* owner) : QDialog(owner) {
  using platform::Text;
  setObjectName("frm_ASS_Info_Purge");
  setWindowTitle(Text("信息清除——选择信息集"));
  // CustomizeWindowHint drops the default title bar hints, so only the title and the close button
  // named here are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(MaintenanceDialogFont());

  BuildGrid();
  btn_Clear = new QPushButton(Text("清除"), this);
  btn_Clear->setObjectName("btn_Clear");
  btn_Exit = new QPushButton(Text("退出"), this);
  btn_Exit->setObjectName("btn_Exit");
  btn_SelectAll = new QPushButton(Text("全部选中"), this);
  btn_SelectAll->setObjectName("btn_SelectAll");
  btn_UnSelectAll = new QPushButton(Text("全部解选"), this);
  btn_UnSelectAll->setObjectName("btn_UnSelectAll");
  act_SelectedAll = new QAction(Text("全选"), this);
  act_SelectedAll->setObjectName("act_SelectedAll");
  act_SelectedAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  // The shortcut works while the dialog or one of its children has the focus, and it needs the
  // addAction below to be tied to the dialog.
  act_SelectedAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(act_SelectedAll);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_SelectAll);
  buttons->addWidget(btn_UnSelectAll);
  buttons->addStretch();
  buttons->addWidget(btn_Clear);
  buttons->addWidget(btn_Exit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grid, 1);
  layout->addLayout(buttons);
  BuildPanel();

  connect(btn_Clear, &QPushButton::clicked, this, [this] { btn_ClearClick(); });
  connect(btn_Exit, &QPushButton::clicked, this, [this] { btn_ExitClick(); });
  connect(btn_SelectAll, &QPushButton::clicked, this, [this] { btn_SelectAllClick(); });
  connect(btn_UnSelectAll, &QPushButton::clicked, this, [this] { btn_UnSelectAllClick(); });
  connect(act_SelectedAll, &QAction::triggered, this, [this] { act_SelectedAllExecute(); });
  FormCreate();
}

// The grid is deleted by the base destructor, after model_ and source_, so it must let go of them
// first. logic_ is declared before both and so outlives them, which keeps the list valid while
// they still refer to it.
Tfrm_ASS_Info_Purge::~Tfrm_ASS_Info_Purge() {
  Grid->SetDataSetModel(nullptr);
  model_.SetDataSource(nullptr);
}

void Tfrm_ASS_Info_Purge::BuildGrid() {
  Grid = new platform::TickGrid(this);
  Grid->setObjectName("Grid");
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setStyleSheet("QTableView { background: white; }");
  source_.SetDataSet(&logic_.List());
  model_.SetDataSource(&source_);
  model_.SetReadOnly(true);
  // Widths in characters of the list's fields, a character being a digit's width (a
  // Chinese character takes two).
  const int character = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
  // With a digit 7 pixels wide, width(7) is 65 and width(45) is 331, which makes the minimum grid
  // width below 65 * 2 + 331 + 60 = 521.
  const auto width = [&](int characters) { return characters * character + 16; };
  model_.SetColumns({{"Selected", platform::Gbk("请选择"), width(7), true},
                     {"FCODE", platform::Gbk("表名"), width(7), true},
                     {"FNAME", platform::Gbk("汉字描述"), width(45), true}});
  Grid->SetDataSetModel(&model_);
  // The model is read-only, so a click on the tick column goes to logic_ instead. The callback is
  // given no row, so the toggle relies on the list's current record.
  Grid->SetTickColumn(0, [this] {
    logic_.ToggleCurrent();
    Refresh();
  });
  // Titles in blue 宋体 on two lines' height; rows at 130 percent of a line.
  QFont title = MaintenanceDialogFont();
  Grid->horizontalHeader()->setFont(title);
  Grid->horizontalHeader()->setStyleSheet("QHeaderView::section { color: blue; }");
  const QFontMetrics metrics(title);
  Grid->horizontalHeader()->setFixedHeight(metrics.height() * 2 + 4);
  // Integer arithmetic: a line height of 12 gives 12 * 13 / 10 + 2 = 17 pixels.
  Grid->verticalHeader()->setDefaultSectionSize(metrics.height() * 13 / 10 + 2);
  Grid->setMinimumSize(width(7) * 2 + width(45) + 60, 300);
}

void Tfrm_ASS_Info_Purge::BuildPanel() {
  // The panel is put in no layout, so it can lie over the grid; CentrePanel places it each time
  // the progress starts.
  Panel3 = new QFrame(this);
  Panel3->setObjectName("Panel3");
  Panel3->setFrameShape(QFrame::Panel);
  Panel3->setFrameShadow(QFrame::Raised);
  Panel3->setAutoFillBackground(true);
  auto* caption = new QLabel(Panel3);
  caption->setObjectName("pnlCaption");
  caption->setFixedHeight(8);
  caption->setStyleSheet("background: navy;");
  Label1 = new QLabel(platform::Text("正在清除，请稍候..."), Panel3);
  ProgressBar1 = new QProgressBar(Panel3);
  ProgressBar1->setObjectName("ProgressBar1");
  auto* layout = new QVBoxLayout(Panel3);
  layout->addWidget(caption);
  layout->addWidget(Label1);
  layout->addWidget(ProgressBar1);
  Panel3->setFixedWidth(300);
  Panel3->adjustSize();
  Panel3->hide();
}

void Tfrm_ASS_Info_Purge::CentrePanel() {
  Panel3->move((width() - Panel3->width()) / 2, (height() - Panel3->height()) / 2);
}

// Repaints the whole viewport, because one tick changes the colour of every cell beside it in the
// row.
void Tfrm_ASS_Info_Purge::Refresh() { Grid->viewport()->update(); }

void Tfrm_ASS_Info_Purge::FormCreate() { logic_.OpenList(); }

void Tfrm_ASS_Info_Purge::act_SelectedAllExecute() {
  logic_.SelectAll();
  Refresh();
}

// Goes through the action, so the button and Ctrl+A share one path.
void Tfrm_ASS_Info_Purge::btn_SelectAllClick() { act_SelectedAll->trigger(); }

void Tfrm_ASS_Info_Purge::btn_UnSelectAllClick() {
  logic_.UnselectAll();
  Refresh();
}

void Tfrm_ASS_Info_Purge::btn_ExitClick() { reject(); }

void Tfrm_ASS_Info_Purge::btn_ClearClick() {
  // Lives on the stack, so the pointer given to Clear is valid only until this handler returns.
  PanelProgress progress(*this);
  const InfoPurge::Outcome outcome = logic_.Clear(&progress, [this] {
    repaint();
    // Paint and system events are handled during the clear, but clicks and keys are held back, so
    // the user cannot start a second clear inside the first.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  // With another outcome the dialog stays open.
  if (outcome == InfoPurge::Outcome::Close) accept();
}

}  // namespace shell
