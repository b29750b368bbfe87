/*
 * Builds the main window and ties the program's shared objects to its life. The constructor makes
 * the status bar, the menu and the actions, then FormCreate creates the global-variant, security
 * and module objects and publishes them through global pointers. Once the event loop runs, a timer
 * brings up the login, applies the menu rights and opens the navigator. Menu items go through
 * Execute to a module, a dialog or a handler. FormClose frees the shared objects, on closing or at
 * the latest in the destructor.
 */
#include "shell/forms/Ufrm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <string_view>

#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/Udm.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/forms/About.h"
#include "shell/forms/QtMusicPlayer.h"
#include "shell/forms/Ufrm_main_sysnavigator.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/maintenance/forms/Ufrm_ass_detail_sysname.h"
#include "shell/maintenance/forms/Ufrm_ass_importandexport.h"
#include "shell/maintenance/forms/Ufrm_ass_info_purge.h"
#include "shell/maintenance/forms/Ufrm_ass_infobackup.h"
#include "shell/maintenance/forms/Ufrm_ass_inforestore.h"
#include "shell/maintenance/forms/Ufrm_ass_sysenv.h"
#include "shell/mainwindow/MainMenuActions.h"
#include "shell/mainwindow/OnlineHelp.h"
#include "shell/mainwindow/PhotoTidy.h"
#include "shell/mainwindow/SystemExit.h"
#include "shell/mainwindow/Ufrm_mediaplay.h"
#include "shell/modules/Ut_modulemgr.h"
#include "shell/security/Ut_sec_security.h"

namespace shell {

Tfrm_Main* frm_Main = nullptr;

namespace {

using platform::Text;

// Sky blue, $F0CAA6 as blue-green-red.
const QColor kWindowColour(0xA6, 0xCA, 0xF0);

// Widths of the six status panels in per cent of the window's width.
constexpr int kPanelPercent[6] = {18, 18, 3, 40, 3, 18};

// The menu bar and its menus: sky blue fading to white, the chosen item raised.
const char* kMenuStyle =
    "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #A6CAF0, stop:1 white); }"
    "QMenuBar::item:selected { background: white; border: 1px outset #A6CAF0; }"
    "QMenu { background: white; border: 1px solid #7F9DB9; }"
    "QMenu::item { padding: 4px 24px 4px 24px; }"
    "QMenu::item:selected { background: #A6CAF0; color: black; }"
    "QMenu::item:disabled { color: gray; }";

// Now as days since 1899-12-30, the form Tovu.ini's dates are counted in.
double CurrentDateTime() {
  const QDateTime now = QDateTime::currentDateTime();
  // Whole days plus the fraction of the day: 1900-01-01 06:00 gives 2 + 21600000 / 86400000 =
  // 2.25.
  return QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace

// FormCreate has to come last: it starts the timer, triggers two of the actions and clears a
// status panel, all of which must exist and be connected by then.
Tfrm_Main::Tfrm_Main(std::string exeFile, QWidget* parent) : QMainWindow(parent), exeFile_(std::move(exeFile)) {
  setObjectName("frm_Main");
  setWindowTitle(Text("Tovusys    WinTovu2015"));
  ClientArea = new QMdiArea(this);
  ClientArea->setObjectName("ClientArea");
  ClientArea->setBackground(kWindowColour);
  setCentralWidget(ClientArea);
  BuildStatusBar();
  BuildMenu();

  timerShowPwdForm = new QTimer(this);
  timerShowPwdForm->setObjectName("timerShowPwdForm");
  timerShowPwdForm->setInterval(50);
  connect(timerShowPwdForm, &QTimer::timeout, this, [this] { timerShowPwdFormTimer(); });

  act_NewGV = new QAction(Text("创建全局对象gv"), this);
  act_NewSecurity = new QAction(Text("创建Security"), this);
  act_LoginIn = new QAction(Text("登录并读取权限"), this);
  connect(act_NewGV, &QAction::triggered, this, [this] { act_NewGVExecute(); });
  connect(act_NewSecurity, &QAction::triggered, this, [this] { act_NewSecurityExecute(); });
  connect(act_LoginIn, &QAction::triggered, this, [this] { act_LoginInExecute(); });

  // Kept as a replaceable function. exit(0) makes the running event loop return 0, which
  // RunTovu2015 passes on as the exit code.
  terminateApplication = [] { QCoreApplication::exit(0); };
  frm_Main = this;
  FormCreate();
}

Tfrm_Main::~Tfrm_Main() {
  // A run ended without the window's close (a cancelled login) still frees the objects.
  FormClose();
  music_.reset();
  // Cleared only if it still points here, so a window made later keeps its own entry.
  if (frm_Main == this) frm_Main = nullptr;
}

void Tfrm_Main::BuildStatusBar() {
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  QFont font = platform::SongTiFont(9);
  for (size_t i = 0; i < statusPanels_.size(); ++i) {
    auto* panel = new QLabel(StatusBar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    QFont panelFont = font;
    // The panel for the subsystem's name gets larger type than the others.
    if (i == 3) panelFont.setPixelSize(14);
    panel->setFont(panelFont);
    panel->setStyleSheet("color: blue");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // The panels share the bar by their stretch; their texts never widen the window.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The percentages add up to 100 and serve as stretch factors: in a bar 1000 pixels wide, panel
    // 3 gets about 400.
    StatusBar->addWidget(panel, kPanelPercent[i]);
    statusPanels_[i] = panel;
  }
  statusPanels_[0]->setText(Text("服务器："));
  setStatusBar(StatusBar);
  timerClock = new QTimer(this);
  connect(timerClock, &QTimer::timeout, this, [this] { UpdateClock(); });
  timerClock->start(1000);
  // The timer first fires after a second; this call fills the clock panel at once.
  UpdateClock();
}

// Creates the top menus in the order of MainTopMenus, then one action for each row of
// MainMenuRows. Every action is recorded in actions_ under the row's name, even when it appears in
// no menu, because Action and ApplyMenuRights look it up there.
void Tfrm_Main::BuildMenu() {
  Main_Menu2 = new QMenuBar(this);
  Main_Menu2->setObjectName("Main_Menu2");
  Main_Menu2->setStyleSheet(kMenuStyle);
  std::map<std::string, QMenu*> menus;
  for (const char* caption : MainTopMenus()) menus[caption] = Main_Menu2->addMenu(Text(caption));
  std::map<std::string, QMenu*> subMenus;
  for (const MainMenuRow& row : MainMenuRows()) {
    auto* action = new QAction(Text(row.itemCaption != nullptr ? row.itemCaption : row.caption), this);
    action->setObjectName(row.name);
    // The lambda keeps this pointer for the life of the action, so the rows must stay at the same
    // address as long as the window exists.
    const MainMenuRow* entry = &row;
    connect(action, &QAction::triggered, this, [this, entry] { Execute(*entry); });
    actions_[row.name] = action;
    // A hidden item stays out of the menu; its action keeps its enabled state (a hidden
    // Qt action could not be triggered at all).
    if (row.topMenu == nullptr || row.hidden) continue;
    // at() throws std::out_of_range when a row names a top menu that MainTopMenus does not list.
    QMenu* menu = menus.at(row.topMenu);
    if (row.subMenu != nullptr) {
      // A submenu is made when its first row comes up and reused afterwards. The key is the
      // caption alone, so rows with an equal caption share one submenu, placed under the top menu
      // of the first of them.
      QMenu*& sub = subMenus[row.subMenu];
      if (sub == nullptr) sub = menu->addMenu(Text(row.subMenu));
      menu = sub;
    }
    menu->addAction(action);
  }
  setMenuBar(Main_Menu2);
}

// Gives null for an unknown name and, unlike operator[], adds no entry to the map.
QAction* Tfrm_Main::Action(const std::string& name) const {
  const auto found = actions_.find(name);
  return found == actions_.end() ? nullptr : found->second;
}

void Tfrm_Main::Execute(const MainMenuRow& row) {
  switch (row.kind) {
    case MainActionKind::Module:
      // gModuleForm is valid only between FormCreate and FormClose.
      gModuleForm->OpenModuleForm(row.functionCode, row.module, row.module);
      return;
    case MainActionKind::Dialog:
      OpenMaintenanceDialog(row);
      return;
    case MainActionKind::Exit:
      act_SystemExitExecute();
      return;
    case MainActionKind::About:
      act_AboutExecute();
      return;
    case MainActionKind::Help:
      act_HLP_HelpExecute();
      return;
    case MainActionKind::PhotoTidy:
      N29Click();
      return;
    case MainActionKind::Nothing:
      return;
  }
}

namespace {

// A dialog the main window owns, shown modally and freed when its modal loop returns.
template <typename Dialog>
void ShowModalDialog(QWidget* owner) {
  Dialog dialog(owner);
  dialog.exec();
}

}  // namespace

// Chooses the dialog by the row's name; the string_view compares the characters, not the pointers.
// A name that is not listed opens nothing, so a new dialog row in the menu table also needs a line
// here.
void Tfrm_Main::OpenMaintenanceDialog(const MainMenuRow& row) {
  const std::string_view name = row.name;
  if (name == "act_ASS_DetailSysName") return act_ASS_DetailSysNameExecute();
  if (name == "act_ASS_InfoPurge") return act_ASS_InfoPurgeExecute();
  if (name == "act_ASS_InfoBackup") return act_ASS_InfoBackupExecute();
  if (name == "act_ASS_Restore") return act_ASS_RestoreExecute();
  if (name == "act_ASS_SysEnvironment") return act_ASS_SysEnvironmentExecute();
  if (name == "act_ASS_SubmnuFixQuery") return ShowModalDialog<Tfrm_ASS_FixQueryImportAndExport>(this);
  if (name == "act_ASS_SubmnuFixSheetOut") return ShowModalDialog<Tfrm_ASS_FixSheetOutImportAndExport>(this);
  if (name == "act_ASS_SubmnuProofreadExpression")
    return ShowModalDialog<Tfrm_ASS_ProofreadExpressionImportAndExport>(this);
  if (name == "act_ASS_SubmnuQueryOutFormat") return ShowModalDialog<Tfrm_ASS_QueryOutFormatImportAndExport>(this);
  if (name == "act_ASS_SubmnuTJlist") return ShowModalDialog<Tfrm_ASS_TJListImportAndExport>(this);
}

void Tfrm_Main::act_ASS_InfoPurgeExecute() { ShowModalDialog<Tfrm_ASS_Info_Purge>(this); }

void Tfrm_Main::act_ASS_InfoBackupExecute() { ShowModalDialog<Tfrm_ASS_InfoBackup>(this); }

void Tfrm_Main::act_ASS_RestoreExecute() { ShowModalDialog<Tfrm_ASS_InfoRestore>(this); }

void Tfrm_Main::act_ASS_SysEnvironmentExecute() {
  Tfrm_ASS_SysEnv environment(this);
  environment.exec();
  // The dialog is asked after its modal loop has ended, which is why it is not opened through
  // ShowModalDialog: that would already have destroyed it.
  if (environment.ProgramEnds()) terminateApplication();
}

void Tfrm_Main::ApplyMenuRights() {
  if (security_ == nullptr) return;
  // at() relies on BuildMenu having stored an action for each row. Hidden items are set as well,
  // since their actions can still be triggered from code.
  for (const MainMenuRow& row : MainMenuRows()) actions_.at(row.name)->setEnabled(MainActionEnabled(row, *security_));
}

void Tfrm_Main::RefreshSubSysCaption() {
  if (security_ != nullptr) statusPanels_[3]->setText(platform::ToQString(security_->CurrentSubSysName));
  setWindowTitle(Text("Tovusys    WinTovu2015"));
}

void Tfrm_Main::act_SystemExitExecute() {
  if (globalVariant_ == nullptr) return;
  // The backup is started through its menu action, not by a direct call, so a user whose rights
  // disable that action gets no dialog: Qt ignores trigger() on a disabled action.
  const bool ends = RunSystemExit(*globalVariant_, CurrentDateTime(), [this] { Action("act_ASS_InfoBackup")->trigger(); });
  // close() leads through closeEvent, which frees the shared objects.
  if (ends) close();
}

void Tfrm_Main::act_AboutExecute() { ShowModalDialog<TAboutBox>(this); }

void Tfrm_Main::act_HLP_HelpExecute() {
  if (globalVariant_ == nullptr) return;
  // Qt stacks override cursors, so each set needs its own restore.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  OpenOnlineHelp(globalVariant_->ExePath);
  QApplication::restoreOverrideCursor();
}

void Tfrm_Main::act_ASS_DetailSysNameExecute() {
  Tfrm_ASS_Detail_SysName list(this);
  // A renamed subsystem shows in two places, so the callback refreshes this window and, if it is
  // open, the navigator.
  list.RefreshSubSysCaption = [this] {
    RefreshSubSysCaption();
    if (frm_MAIN_SysNavigator != nullptr) frm_MAIN_SysNavigator->RefreshSubSysCaption();
  };
  list.exec();
}

void Tfrm_Main::N29Click() {
  if (security_ == nullptr) return;
  RunPhotoTidy(*security_, [this](int recordNumber) {
    statusPanels_[4]->setText(QString::number(recordNumber));
    // The tidying runs inside this handler; without processing events the new record number would
    // not be painted until it ends.
    QApplication::processEvents();
  });
}

void Tfrm_Main::OpenNavigator() {
  auto* navigator = new Tfrm_MAIN_SysNavigator(this);
  // With CustomizeWindowHint only the listed decorations appear: a title and a minimise button,
  // but no close button.
  NavigatorWindow = ClientArea->addSubWindow(navigator, Qt::SubWindow | Qt::WindowTitleHint |
                                                           Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  NavigatorWindow->setObjectName("frm_MAIN_SysNavigator_Window");
  NavigatorWindow->setWindowTitle(navigator->windowTitle());
  NavigatorWindow->show();
  NavigatorWindow->adjustSize();
  // Centred on the main window's client area.
  const QSize area = ClientArea->viewport()->size();
  // Needs the final size, hence after show and adjustSize. A 400 x 300 navigator in a 1000 x 700
  // area goes to (300, 200); in an area 300 wide the offset of -50 is raised to 0, so the left
  // edge stays visible.
  NavigatorWindow->move(std::max(0, (area.width() - NavigatorWindow->width()) / 2),
                        std::max(0, (area.height() - NavigatorWindow->height()) / 2));
  QApplication::processEvents();
}

void Tfrm_Main::UpdateClock() {
  statusPanels_[5]->setText(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
}

void Tfrm_Main::FormCreate() {
  timerShowPwdForm->setSingleShot(true);
  // The timer cannot fire before the event loop runs, so the login appears only after construction
  // is complete.
  timerShowPwdForm->start();
  // trigger() runs the handler before it returns. The global-variant object has to come first,
  // because act_NewSecurityExecute takes the log query from it.
  act_NewGV->trigger();
  statusPanels_[0]->clear();
  music_ = std::make_unique<Tfrm_MediaPlay>(std::make_unique<QtMusicPlayer>());
  music_->StartMusic();
  act_NewSecurity->trigger();
  moduleForm_ = new TModuleForm(this);
  gModuleForm = moduleForm_;
}

void Tfrm_Main::act_NewGVExecute() {
  // An empty exeFile_ selects the default constructor.
  globalVariant_ = exeFile_.empty() ? new CGlobalVariant() : new CGlobalVariant(exeFile_);
  gGlobalVariant = globalVariant_;
}

void Tfrm_Main::act_NewSecurityExecute() {
  security_ = new CSecurity();
  gSecurity = security_;
  // The global names and the data module's member names do not run parallel: gSysConnection is
  // Connect_DAT, the connection CSysName_Rs also queries, and gDatConnection is Connect_DZ. Keep
  // these pairs when adding a user of either.
  gSysConnection = &dm->Connect_DAT;
  gDzConnection = &dm->Connect_SYS;
  gDatConnection = &dm->Connect_DZ;
  gTemplateConnection = &dm->Connect_TEMPLATE;
  gLogQuery = globalVariant_->LogQuery;
}

// The order matters: the rights can be applied only after the login, and the navigator opens last.
void Tfrm_Main::timerShowPwdFormTimer() {
  timerShowPwdForm->stop();
  act_LoginIn->trigger();
  ApplyMenuRights();
  OpenNavigator();
}

void Tfrm_Main::act_LoginInExecute() {
  Tfrm_SEC_Login login(this);
  if (login.exec() == QDialog::Accepted) {
    static const std::string kUser = platform::Gbk("用户：");
    statusPanels_[0]->clear();
    // The name is read from the security object after the dialog has been accepted.
    statusPanels_[1]->setText(platform::ToQString(kUser + security_->LoginName));
    loggedIn_ = true;
    return;
  }
  // This only asks the event loop to end; control still returns to the caller.
  terminateApplication();
}

void Tfrm_Main::closeEvent(QCloseEvent* event) {
  // The shared objects go before the window does, so handlers that may run later test their
  // pointers for null.
  FormClose();
  QMainWindow::closeEvent(event);
}

// The global-variant object first, then the security object, then the module manager,
// which frees the module libraries last; the pointers are cleared so that nothing
// reaches a deleted object.
void Tfrm_Main::FormClose() {
  // Each part tests its pointer and clears it after the delete, so the second call, from the
  // destructor after a normal close, does nothing.
  if (globalVariant_ != nullptr) {
    delete globalVariant_;
    globalVariant_ = nullptr;
    gGlobalVariant = nullptr;
    // The log query was taken from the global-variant object, so its pointer is cleared along with
    // it.
    gLogQuery = nullptr;
    // An optional hook, called after each object is gone; it shows the order of the deletions.
    if (deleted) deleted("CGlobalVariant");
  }
  if (security_ != nullptr) {
    delete security_;
    security_ = nullptr;
    gSecurity = nullptr;
    if (deleted) deleted("CSecurity");
  }
  if (moduleForm_ != nullptr) {
    delete moduleForm_;
    moduleForm_ = nullptr;
    gModuleForm = nullptr;
    if (deleted) deleted("TModuleForm");
  }
}

}  // namespace shell
