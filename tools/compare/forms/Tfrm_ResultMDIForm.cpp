/*
 * Runs the comparison tool as a cycle driven by the event loop: a first timer tick shows the year
 * manager, then RunComparison alternates between the parameter dialog and a tiled set of three
 * comparison windows. The accepted parameters go into choices_, which the run object uses to open
 * the rows and which refill the dialog next time. Closing the frame or failing to fill a window
 * queues a new cycle, while leaving the parameter dialog without OK ends the program. The flags
 * followFrame_ and tiling_ let the event filter tell its own layout from the user's.
 */
#include "tools/compare/forms/Tfrm_ResultMDIForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>

#include <utility>

#include "platform/qt/QtText.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"
#include "tools/compare/BookFill.h"
#include "tools/compare/forms/Tfrm_ResultMDIChild.h"
#include "tools/compare/forms/Tfrm_SetParam.h"
#include "tools/compare/forms/Tfrm_YearZURDataManage.h"

namespace tools::compare {

using platform::Text;

Tfrm_ResultMDIForm::Tfrm_ResultMDIForm(std::string exeDir) : exeDir_(std::move(exeDir)) {
  setObjectName("frm_ResultMDIForm");
  setWindowTitle(Text("报表对照结果"));
  ShowModal = [](QDialog& dialog) { return dialog.exec(); };
  Terminate = [] { QApplication::exit(0); };
  ShowComparison = [this] { CompareChosen(); };
  MdiArea = new QMdiArea(this);
  MdiArea->viewport()->installEventFilter(this);
  setCentralWidget(MdiArea);
  BuildMenu();
  resize(1000, 700);

  global_ = std::make_unique<CGlobalVariant>(exeDir_);
  // The helpers receive a function instead of a connection, so it is looked up at the time of use.
  // global_ is created before them and, being declared first, is destroyed after them.
  years_ = std::make_unique<YearData>(exeDir_, [this] { return global_->GetSharedConnection(); });
  parameters_ = std::make_unique<CompareParameters>(exeDir_, [this] { return global_->GetSharedConnection(); });
  run_ = std::make_unique<ComparisonRun>(exeDir_, [this] { return global_->GetSharedConnection(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // Started last because the tick uses the helpers created above; it fires from the event loop,
  // when construction is over.
  Timer1->start();
}

Tfrm_ResultMDIForm::~Tfrm_ResultMDIForm() = default;

void Tfrm_ResultMDIForm::BuildMenu() {
  QMenu* locate = menuBar()->addMenu(Text("对照模式"));
  mnu_LocateType_Cell = locate->addAction(Text("单元格模式"));
  mnu_LocateType_Cell->setCheckable(true);
  mnu_LocateType_Cell->setChecked(true);
  for (const char* caption : {"行模式（不可用）", "列模式（不可用）", "十字模式（不可用）"})
    locate->addAction(Text(caption))->setEnabled(false);
  mnu_ViewResultDoc = menuBar()->addAction(Text("查看对比结果"));
  connect(mnu_ViewResultDoc, &QAction::triggered, this, [this] { mnu_ViewResultDocClick(); });

  QMenu* window = menuBar()->addMenu(Text("窗口"));
  mnu_WindowTileHorizontal = window->addAction(Text("水平平铺"));
  mnu_WindowTileVertical = window->addAction(Text("垂直平铺"));
  window->addSeparator();
  mnu_ShowMDIChildTitle = window->addAction(Text("显示子窗体标题栏"));
  mnu_ShowMDIChildTitle->setCheckable(true);
  mnu_ShowMDIChildTitle->setChecked(true);
  window->addSeparator();
  connect(mnu_WindowTileHorizontal, &QAction::triggered, this, [this] { mnu_WindowTileHorizontalClick(); });
  connect(mnu_WindowTileVertical, &QAction::triggered, this, [this] { mnu_WindowTileVerticalClick(); });
  connect(mnu_ShowMDIChildTitle, &QAction::triggered, this, [this] { mnu_ShowMDIChildTitleClick(); });
  // The group is exclusive by default, so checking one scale unchecks the previous one.
  auto* zoom = new QActionGroup(this);
  for (int scale : {100, 90, 75, 66, 50, 33}) {
    QAction* item = window->addAction(QString::number(scale) + Text("%显示"));
    item->setCheckable(true);
    item->setChecked(scale == 90);
    zoom->addAction(item);
    connect(item, &QAction::triggered, this, [this, scale] { Zoom(scale); });
    mnu_Percent.push_back(item);
  }
}

void Tfrm_ResultMDIForm::Timer1Timer() {
  // The timer repeats every 10 ms, and the modal dialog below runs its own event loop; left
  // running, it would open another manager on top of the first.
  Timer1->stop();
  setWindowState(Qt::WindowMaximized);
  hide();
  CloseAllChildren();
  int result = 0;
  {
    Tfrm_YearZURDataManage manager(*years_, this);
    // While this is set, closeEvent lets the frame close instead of queueing a comparison cycle.
    yearManagerUp_ = true;
    result = ShowModal(manager);
    yearManagerUp_ = false;
  }
  if (result == 1)
    RunComparison();
  else
    Terminate();
}

void Tfrm_ResultMDIForm::RunComparison() {
  hide();
  CloseAllChildren();
  if (ShowParameters() != 1) {
    Terminate();
    return;
  }
  show();
  ShowComparison();
}

// Unit B matching is off while the fields are set and on again at the end, so the remembered unit
// B goes in as it was stored. A year index of -1 means no year was selected, and the dialog then
// keeps its own selection.
void Tfrm_ResultMDIForm::FillParameters(Tfrm_SetParam& dialog) const {
  dialog.SetUnitBMatching(false);
  if (choices_.yearIndexA != -1) dialog.cmb_YearA->setCurrentIndex(choices_.yearIndexA);
  dialog.edt_DanweiNameA->setText(platform::ToQString(choices_.unitNameA));
  dialog.edt_DanweiXHA->setText(platform::ToQString(choices_.unitNumberA));
  if (choices_.yearIndexB != -1) dialog.cmb_YearB->setCurrentIndex(choices_.yearIndexB);
  dialog.edt_DanweiNameB->setText(platform::ToQString(choices_.unitNameB));
  dialog.edt_DanweiXHB->setText(platform::ToQString(choices_.unitNumberB));
  dialog.SetUnitBMatching(true);
}

// The year is kept both as index and as text. FillParameters reselects by index, so it relies on
// the dialog listing the years in the same order next time.
void Tfrm_ResultMDIForm::StoreParameters(const Tfrm_SetParam& dialog) {
  choices_.setNumber = dialog.SetNumber();
  choices_.yearIndexA = dialog.cmb_YearA->currentIndex();
  choices_.yearA = platform::ToGbk(dialog.cmb_YearA->currentText());
  choices_.unitNumberA = platform::ToGbk(dialog.edt_DanweiXHA->text());
  choices_.unitNameA = platform::ToGbk(dialog.edt_DanweiNameA->text());
  choices_.yearIndexB = dialog.cmb_YearB->currentIndex();
  choices_.yearB = platform::ToGbk(dialog.cmb_YearB->currentText());
  choices_.unitNumberB = platform::ToGbk(dialog.edt_DanweiXHB->text());
  choices_.unitNameB = platform::ToGbk(dialog.edt_DanweiNameB->text());
}

int Tfrm_ResultMDIForm::ShowParameters() {
  Tfrm_SetParam dialog(this, exeDir_, *parameters_, global_->GetSharedConnection());
  FillParameters(dialog);
  const int result = ShowModal(dialog);
  // Any other result leaves the earlier choices untouched.
  if (result == 1) StoreParameters(dialog);
  return result;
}

// Walks a copy of the window list backwards, since closing removes entries from the real one:
// windows created as B-A, B, A close as A, B, B-A. They are freed on closing, so pointers to them
// must not be kept past this call. Following the frame stops first, so a resize in between does
// not tile what is left.
void Tfrm_ResultMDIForm::CloseAllChildren() {
  followFrame_ = false;
  const QList<QMdiSubWindow*> children = MdiArea->subWindowList();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    (*child)->close();
    QApplication::processEvents();
  }
}

void Tfrm_ResultMDIForm::closeEvent(QCloseEvent* event) {
  if (yearManagerUp_) {
    event->accept();
    return;
  }
  event->ignore();
  // The cycle starts from the event loop, not inside the close request.
  QTimer::singleShot(0, this, [this] { RunComparison(); });
}

// A layout picked from the menu is the user's own, so later frame resizes must not replace it,
// even though this one looks like the comparison's tiling.
void Tfrm_ResultMDIForm::mnu_WindowTileHorizontalClick() {
  followFrame_ = false;
  Tile(true);
}

void Tfrm_ResultMDIForm::mnu_WindowTileVerticalClick() {
  followFrame_ = false;
  Tile(false);
}

// Horizontal: the windows one above the other, each the frame's full width; else side
// by side, each the frame's full height.
void Tfrm_ResultMDIForm::Tile(bool horizontal) {
  const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
  // An empty frame would otherwise divide by zero below.
  if (windows.isEmpty()) return;
  const QRect area = MdiArea->viewport()->rect();
  const int count = static_cast<int>(windows.size());
  // Setting a geometry sends move and resize events through eventFilter, which would take them for
  // the user's doing and clear followFrame_.
  tiling_ = true;
  for (int i = 0; i < count; ++i) {
    // A minimised or maximised window has to return to its normal state before it can take its
    // tile.
    windows[i]->showNormal();
    // The division drops the remainder: three windows in a height of 700 get 233 each, at 0, 233
    // and 466, leaving one pixel free at the bottom.
    if (horizontal)
      windows[i]->setGeometry(0, i * (area.height() / count), area.width(), area.height() / count);
    else
      windows[i]->setGeometry(i * (area.width() / count), 0, area.width() / count, area.height());
  }
  tiling_ = false;
}

void Tfrm_ResultMDIForm::TileComparison() {
  Tile(true);
  followFrame_ = true;
}

// Watches the area's viewport, whose resize tiles the windows again, and each frame made by
// CreateChild, whose move or resize outside Tile ends the following. The event is passed on in
// either case.
bool Tfrm_ResultMDIForm::eventFilter(QObject* watched, QEvent* event) {
  const bool resized = event->type() == QEvent::Resize;
  if (watched == MdiArea->viewport()) {
    if (resized && followFrame_) Tile(true);
  } else if ((resized || event->type() == QEvent::Move) && !tiling_) {
    followFrame_ = false;  // the user arranged a window
  }
  return QMainWindow::eventFilter(watched, event);
}

void Tfrm_ResultMDIForm::mnu_ShowMDIChildTitleClick() {
  const bool titles = mnu_ShowMDIChildTitle->isChecked();
  for (QMdiSubWindow* window : MdiArea->subWindowList()) {
    // Changing the window flags hides the window and may move it, so the geometry is saved and
    // restored and the window shown again.
    const QRect geometry = window->geometry();
    window->setWindowFlags(titles ? Qt::SubWindow : Qt::SubWindow | Qt::FramelessWindowHint);
    window->setGeometry(geometry);
    window->show();
  }
}

void Tfrm_ResultMDIForm::mnu_ViewResultDocClick() { platform::OpenDocument(exeDir_ + platform::Gbk("比对结果.txt")); }

void Tfrm_ResultMDIForm::Zoom(int scale) {
  viewScale_ = scale;
  for (Tfrm_ResultMDIChild* child : Children()) child->SetViewScale(scale);
}

std::vector<Tfrm_ResultMDIChild*> Tfrm_ResultMDIForm::Children() const {
  std::vector<Tfrm_ResultMDIChild*> children;
  // The list is in creation order, and a frame whose content is not a comparison window is
  // skipped.
  for (QMdiSubWindow* window : MdiArea->subWindowList())
    if (auto* child = dynamic_cast<Tfrm_ResultMDIChild*>(window->widget())) children.push_back(child);
  return children;
}

// The pointers lead into the child windows themselves and hold only while those are open, which is
// why Peers calls this anew for each move instead of keeping the result.
std::vector<ComparisonView*> Tfrm_ResultMDIForm::Views() const {
  std::vector<ComparisonView*> views;
  for (Tfrm_ResultMDIChild* child : Children()) views.push_back(&child->Comparison());
  return views;
}

Tfrm_ResultMDIChild* Tfrm_ResultMDIForm::CreateChild(const std::string& file, const std::string& kind,
                                                     const std::string& caption) {
  auto* child = new Tfrm_ResultMDIChild(nullptr, exeDir_ + file, kind);
  // Set after construction, so nothing done while the template was loading reached the other
  // windows.
  child->Peers = [this] { return Views(); };
  child->setWindowTitle(platform::ToQString(caption));
  QMdiSubWindow* frame = MdiArea->addSubWindow(child);
  frame->installEventFilter(this);
  QPixmap none(16, 16);  // no toolkit logo in the title bar
  none.fill(Qt::transparent);
  frame->setWindowIcon(QIcon(none));
  child->show();
  return child;
}

bool Tfrm_ResultMDIForm::FillFromComparedRow(Tfrm_ResultMDIChild& window, ComparedSide side) {
  auto row = run_->OpenComparedRow(choices_, side);
  if (!row) return false;
  // Synchronisation is off from before the fill until after the reload, so movement in this window
  // meanwhile does not drag the others along.
  window.SetSynchronised(false);
  FillBookFromRow(window.Book(), *row, [] { QApplication::processEvents(); });
  window.Reload();
  window.SetSynchronised(true);
  return true;
}

void Tfrm_ResultMDIForm::ReturnToParameters() {
  CloseAllChildren();
  // Queued because this runs inside CompareChosen, itself called from RunComparison; a direct call
  // would nest one cycle in the next at each failure.
  QTimer::singleShot(0, this, [this] { RunComparison(); });
}

void Tfrm_ResultMDIForm::CompareChosen() {
  if (!run_->WriteTemplateFiles()) {
    ReturnToParameters();
    return;
  }
  // Creation order decides the tiling: B-A comes on top, B in the middle and A at the bottom. The
  // templates are indexed the other way round, 0 for A, 1 for B and 2 for B-A.
  Tfrm_ResultMDIChild* difference = CreateChild(kComparisonTemplates[2].file, "B-A", "B-A");
  Tfrm_ResultMDIChild* b =
      CreateChild(kComparisonTemplates[1].file, "B", ComparedSideCaption(choices_, ComparedSide::B));
  Tfrm_ResultMDIChild* a =
      CreateChild(kComparisonTemplates[0].file, "A", ComparedSideCaption(choices_, ComparedSide::A));
  TileComparison();
  // A is filled first, and if that fails B is not tried. Both must be filled before the check
  // pass, which takes their books together with the difference book.
  if (!FillFromComparedRow(*a, ComparedSide::A) || !FillFromComparedRow(*b, ComparedSide::B)) {
    ReturnToParameters();
    return;
  }
  difference->SetSynchronised(false);
  run_->WriteCheckReport(a->Book(), b->Book(), difference->Book(), choices_);
  difference->Reload();
  difference->SetSynchronised(true);
  a->Book().SetSheet(1);
  run_->WriteBooksBack(a->Book(), b->Book(), difference->Book());
}

}  // namespace tools::compare
