/*
 * Runs the subsystem list window: a query on the system connection feeds a grid through a data
 * source and a model, and the buttons trigger actions that hand the row's name and number to the
 * maintenance functions. Those functions decide and do the work; the window then reads its rows
 * again where they may have changed. OK works on the ticked row, while edit and delete work on the
 * row the dataset stands on. A creation reports back through Waiting, which drives the panel
 * floating over the grid.
 */
#include "shell/maintenance/forms/Ufrm_ass_detail_sysname.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "platform/dataset/TField.h"
#include "platform/errors/ApplicationException.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/PaceGate.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/SubsystemCreation.h"
#include "shell/maintenance/SubsystemList.h"
#include "shell/maintenance/forms/ReadOnlyListLook.h"
#include "shell/maintenance/forms/Ufrm_edit_sysname.h"
#include "shell/maintenance/forms/Ufrm_new_subsys.h"

namespace shell {

using platform::Gbk;
using platform::Text;

// The waiting notice of a creation: Panel3 in the middle of the list, painted at once,
// since the creation keeps the window busy until it ends, with the bar of the rows the
// template copy has copied.
class Tfrm_ASS_Detail_SysName::Waiting : public WaitingPanel {
 public:
  explicit Waiting(Tfrm_ASS_Detail_SysName& list) : list_(list) {}

  void Show(const std::string& text) override {
    list_.Label2->setText(platform::ToQString(text));
    Place();
  }
  // The bar is hidden along with the panel, because ShowRows takes a hidden bar as the sign of a
  // first count and sets the range then.
  void Hide() override {
    list_.Panel3->hide();
    list_.CopyProgress->hide();
  }
  // The bar shows under the notice from the first count on, and is painted at most
  // every 50 ms (and at the end), so that the copy spends its time copying.
  void ShowRows(int64_t copied, int64_t total) override {
    // Without a total there is nothing to measure, and a range of 0 to 0 would turn Qt's bar into
    // a busy indicator.
    if (total <= 0) return;
    // The bar counts in steps that fit its int range, whatever the number of rows.
    const int64_t step = total / 1000000 + 1;
    // For 2,500,000 rows the step is 2 + 1 = 3 and the range ends at 833,333; below 1,000,000 rows
    // the step is 1 and the bar counts single rows. isHidden tells of the bar's own flag, whatever
    // the state of the panel around it.
    if (list_.CopyProgress->isHidden()) {
      list_.CopyProgress->setRange(0, static_cast<int>(total / step));
      list_.CopyProgress->show();
      // The panel has just grown by the height of the bar, so it is measured and centred again.
      Place();
    }
    // The last count passes even when the gate is not due, or the bar could stop short of its end.
    if (!gate_.Due() && copied != total) return;
    list_.CopyProgress->setValue(static_cast<int>(copied / step));
    // Pending paints are handled but mouse and keyboard input waits, so that no button can start a
    // second action while the creation is still running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  // Panel3 in the middle of the list, painted at once.
  void Place() {
    list_.Panel3->adjustSize();
    list_.Panel3->move((list_.width() - list_.Panel3->width()) / 2, (list_.height() - list_.Panel3->height()) / 2);
    list_.Panel3->show();
    list_.Panel3->raise();
    list_.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  Tfrm_ASS_Detail_SysName& list_;
  platform::PaceGate gate_;
};

// The order matters: BuildActions connects the buttons BuildButtons made, and FormCreate at the
// end triggers actions that use the rows, the grid and the buttons.
Tfrm_ASS_Detail_SysName::Tfrm_ASS_Detail_SysName(QWidget* owner) : QDialog(owner) {
  setObjectName("frm_ASS_Detail_SysName");
  setWindowTitle(Text("子系统清单---(选择当前子系统)"));
  setFont(platform::SongTiFont(9));
  Ds.SetDataSet(&Rs);
  BuildGrid();
  BuildButtons();
  BuildActions();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grid, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btn_New, btn_Edit, btn_Delete}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(btn_Cancel);
  buttons->addWidget(btn_Ok);
  layout->addLayout(buttons);

  // Panel3 belongs to the dialog but to no layout, so it can float over the grid; Waiting places
  // it by hand.
  Panel3 = new QFrame(this);
  Panel3->setObjectName("Panel3");
  Panel3->setFrameShape(QFrame::Panel);
  Panel3->setFrameShadow(QFrame::Raised);
  Panel3->setAutoFillBackground(true);
  Label2 = new QLabel(Panel3);
  Label2->setObjectName("Label2");
  auto* panelLayout = new QVBoxLayout(Panel3);
  panelLayout->setContentsMargins(24, 16, 24, 16);
  panelLayout->addWidget(Label2);
  CopyProgress = new QProgressBar(Panel3);
  CopyProgress->setObjectName("CopyProgress");
  CopyProgress->hide();
  panelLayout->addWidget(CopyProgress);
  Panel3->hide();

  FormCreate();
}

// The grid is a child widget, deleted by the base class after the members model_, Ds and Rs are
// gone. It lets go of the model first, and the model of the data source, so that neither is left
// pointing at a destroyed object.
Tfrm_ASS_Detail_SysName::~Tfrm_ASS_Detail_SysName() {
  Grid->SetDataSetModel(nullptr);
  model_.SetDataSource(nullptr);
}

void Tfrm_ASS_Detail_SysName::BuildGrid() {
  Grid = new platform::TickGrid(this);
  Grid->setObjectName("Grid");
  model_.SetDataSource(&Ds);
  model_.SetReadOnly(true);
  // Display widths in characters of the grid's font (a Latin character, half a Chinese
  // one).
  const int character = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
  model_.SetColumns({{"Selected", Gbk("请选择"), 9 * character, true},
                     {"NAME", Gbk("子系统名称"), 46 * character, true},
                     {"ANO", Gbk("编号"), 10 * character, true}});
  Grid->SetDataSetModel(&model_);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Rows at one and a half times the height of a line.
  SetReadOnlyListLook(*Grid, font(), 150);
  // One tick at a time, and GridMultiSelectRecord is asked before it is set; the answer concerns
  // the row Rs stands on.
  Grid->UseTicks(0, platform::TickSelection::Mode::Single).BeforeTick = [this] { return GridMultiSelectRecord(); };
  // 65 is the sum of the column widths above, 9 + 46 + 10; a change to one of them belongs here
  // too.
  setMinimumWidth(65 * character + 40);
  resize(65 * character + 40, 360);
}

void Tfrm_ASS_Detail_SysName::BuildButtons() {
  auto button = [this](const char* name, const char* caption) {
    auto* made = new QPushButton(Text(caption), this);
    made->setObjectName(name);
    // Qt makes the push buttons of a dialog auto-default, which would let Enter press one of them.
    made->setAutoDefault(false);
    return made;
  };
  btn_New = button("btn_New", "新建");
  btn_Edit = button("btn_Edit", "修改");
  btn_Delete = button("btn_Delete", "删除");
  btn_Cancel = button("btn_Cancel", "取消");
  btn_Ok = button("btn_Ok", "确定");
}

void Tfrm_ASS_Detail_SysName::BuildActions() {
  // `made` is a reference to the member pointer, so the helper fills the member itself; `run` is
  // captured by value because the connection outlives this call.
  auto action = [this](QAction*& made, const char* name, const char* caption, void (Tfrm_ASS_Detail_SysName::*run)()) {
    made = new QAction(Text(caption), this);
    made->setObjectName(name);
    connect(made, &QAction::triggered, this, [this, run] { (this->*run)(); });
  };
  action(act_Add, "act_Add", "新建子系统", &Tfrm_ASS_Detail_SysName::act_AddExecute);
  action(act_Edit, "act_Edit", "修改子系统名称", &Tfrm_ASS_Detail_SysName::act_EditExecute);
  action(act_Delete, "act_Delete", "删除子系统", &Tfrm_ASS_Detail_SysName::act_DeleteExecute);
  action(act_Cancel, "act_Cancel", "取消", &Tfrm_ASS_Detail_SysName::act_CancelExecute);
  action(act_Ok, "act_Ok", "确定", &Tfrm_ASS_Detail_SysName::act_OkExecute);
  action(act_Open_SysNameTable, "act_Open_SysNameTable", "打开SYS库的Sysname表",
         &Tfrm_ASS_Detail_SysName::act_Open_SysNameTableExecute);
  action(act_ToggleCurrentSysname, "act_ToggleCurrentSysname", "从系统设置中取得当前子系统，并在界面上打勾",
         &Tfrm_ASS_Detail_SysName::act_ToggleCurrentSysnameExecute);
  action(act_SetMenuRights, "act_SetMenuRights", "设置按钮权限", &Tfrm_ASS_Detail_SysName::act_SetMenuRightsExecute);
  const std::pair<QPushButton*, QAction*> pressed[] = {
      {btn_New, act_Add}, {btn_Edit, act_Edit}, {btn_Delete, act_Delete}, {btn_Cancel, act_Cancel}, {btn_Ok, act_Ok}};
  for (const auto& [button, run] : pressed) connect(button, &QPushButton::clicked, run, &QAction::trigger);
}

// The rows must be open before the current subsystem can be looked for among them.
void Tfrm_ASS_Detail_SysName::FormCreate() {
  act_Open_SysNameTable->trigger();
  act_ToggleCurrentSysname->trigger();
  act_SetMenuRights->trigger();
}

// Reads the row Rs stands on, so a caller must first have an open, non-empty list and be on the
// row it means.
std::string Tfrm_ASS_Detail_SysName::RowText(const char* field) { return Rs.FieldByName(field)->AsString(); }

void Tfrm_ASS_Detail_SysName::act_Open_SysNameTableExecute() {
  // Closed first, since this also runs on an open list after an add, an edit or a delete. The
  // connection is set anew each time, so a changed gSysConnection is picked up.
  Rs.Close();
  Rs.SetConnection(gSysConnection);
  Rs.SQL().Clear();
  Rs.SQL().Add(" Select * From TOVU_SysName Order By ANO ");
  Rs.Open();
}

void Tfrm_ASS_Detail_SysName::act_ToggleCurrentSysnameExecute() {
  Rs.First();
  Grid->UnselectAll();
  for (; !Rs.Eof(); Rs.Next()) {
    if (IsCurrentSubsystemRow(RowText("ANO"))) {
      Grid->Ticks()->TickWithoutAsking();
      // Stops on the row just ticked, which leaves Rs standing there; if no row matches, Rs ends
      // past the last one and nothing is ticked.
      break;
    }
  }
  Grid->viewport()->update();
}

void Tfrm_ASS_Detail_SysName::act_SetMenuRightsExecute() {
  const SubsystemButtonRights rights = SubsystemListRights();
  btn_New->setEnabled(rights.add);
  btn_Edit->setEnabled(rights.edit);
  btn_Delete->setEnabled(rights.remove);
}

bool Tfrm_ASS_Detail_SysName::GridMultiSelectRecord() { return MayTickSubsystem(RowText("NAME"), RowText("ANO")); }

void Tfrm_ASS_Detail_SysName::act_OkExecute() {
  const std::vector<platform::TBookmark>& ticked = Grid->Ticks()->Ticked();
  if (ticked.empty()) {
    SubsystemNotice(Gbk("请选择一子系统！"));
    return;
  }
  // The user may have moved to another row after ticking, so Rs goes back to the ticked one before
  // RowText reads it. In single mode the first tick is the only one.
  Rs.GotoBookmark(ticked.front());
  // RowText returns strings of its own, so the name and number stay valid even when the switch
  // closes Rs.
  if (!SwitchSubsystem(RowText("NAME"), RowText("ANO"))) {
    // Connecting again closed the list with the system database's connection: it shows
    // again, with the subsystem that stays current ticked.
    act_Open_SysNameTable->trigger();
    act_ToggleCurrentSysname->trigger();
    return;
  }
  // The callback is optional, and calling an empty std::function would throw.
  if (RefreshSubSysCaption) RefreshSubSysCaption();
  accept();
}

void Tfrm_ASS_Detail_SysName::act_AddExecute() {
  Tfrm_New_SubSys dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  Waiting waiting(*this);
  try {
    // The creation runs to its end inside this call and shows its progress through `waiting`. An
    // exception is reported here and goes no further, so the list is still read again below.
    CreateSubsystem(dialog.Input(), waiting);
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  // Also after a failure: a row that was registered shows, so that it can be deleted.
  act_Open_SysNameTable->trigger();
}

void Tfrm_ASS_Detail_SysName::act_EditExecute() {
  // The order of the tests counts: RowText is reached only once the list is known to be open and
  // to have a row.
  if (!Rs.Active() || Rs.IsEmpty() || !MayChangeSubsystem(RowText("ANO"), false)) return;
  Tfrm_Edit_SysName dialog(this);
  dialog.EditSysName(RowText("NAME"));
  if (dialog.exec() == QDialog::Accepted) act_Open_SysNameTable->trigger();
}

void Tfrm_ASS_Detail_SysName::act_DeleteExecute() {
  if (!Rs.Active() || Rs.IsEmpty()) return;
  // The list is read again only if the delete answers true; otherwise the rows and the tick stay
  // as they are.
  if (DeleteSubsystem(RowText("NAME"), RowText("ANO"))) act_Open_SysNameTable->trigger();
}

void Tfrm_ASS_Detail_SysName::act_CancelExecute() { reject(); }

}  // namespace shell
