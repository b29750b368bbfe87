#include "shell/forms/Ufrm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>

#include "platform/Gbk.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "shell/Udm.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/Ut_modulemgr.h"
#include "shell/Ut_sec_security.h"
#include "shell/forms/Ufrm_sec_login.h"

namespace shell {

Tfrm_Main* frm_Main = nullptr;

namespace {

using platform::Text;

// Sky blue, $F0CAA6 as blue-green-red.
const QColor kWindowColour(0xA6, 0xCA, 0xF0);

// Widths of the six status panels in per cent of the window's width.
constexpr int kPanelPercent[6] = {18, 18, 3, 40, 3, 18};

}  // namespace

Tfrm_Main::Tfrm_Main(std::string exeFile, QWidget* parent) : QMainWindow(parent), exeFile_(std::move(exeFile)) {
  setObjectName("frm_Main");
  setWindowTitle(Text("Tovusys    WinTovu2015"));
  ClientArea = new QMdiArea(this);
  ClientArea->setObjectName("ClientArea");
  ClientArea->setBackground(kWindowColour);
  setCentralWidget(ClientArea);
  BuildStatusBar();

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

  terminateApplication = [] { QCoreApplication::exit(0); };
  frm_Main = this;
  FormCreate();
}

Tfrm_Main::~Tfrm_Main() {
  // A run ended without the window's close (a cancelled login) still frees the objects.
  FormClose();
  if (frm_Main == this) frm_Main = nullptr;
}

void Tfrm_Main::BuildStatusBar() {
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  QFont font = platform::ToQFont(platform::FontSpec{platform::Gbk("宋体"), 9});
  for (size_t i = 0; i < statusPanels_.size(); ++i) {
    auto* panel = new QLabel(StatusBar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    QFont panelFont = font;
    if (i == 3) panelFont.setPixelSize(14);
    panel->setFont(panelFont);
    panel->setStyleSheet("color: blue");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // The panels share the bar by their stretch; their texts never widen the window.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar->addWidget(panel, kPanelPercent[i]);
    statusPanels_[i] = panel;
  }
  statusPanels_[0]->setText(Text("服务器："));
  setStatusBar(StatusBar);
  timerClock = new QTimer(this);
  connect(timerClock, &QTimer::timeout, this, [this] { UpdateClock(); });
  timerClock->start(1000);
  UpdateClock();
}

void Tfrm_Main::UpdateClock() {
  statusPanels_[5]->setText(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
}

void Tfrm_Main::FormCreate() {
  timerShowPwdForm->setSingleShot(true);
  timerShowPwdForm->start();
  act_NewGV->trigger();
  statusPanels_[0]->clear();
  act_NewSecurity->trigger();
  moduleForm_ = new TModuleForm(this);
  gModuleForm = moduleForm_;
}

void Tfrm_Main::act_NewGVExecute() {
  globalVariant_ = exeFile_.empty() ? new CGlobalVariant() : new CGlobalVariant(exeFile_);
  gGlobalVariant = globalVariant_;
}

void Tfrm_Main::act_NewSecurityExecute() {
  security_ = new CSecurity();
  gSecurity = security_;
  gSysConnection = &dm->Connect_DAT;
  gDzConnection = &dm->Connect_SYS;
  gDatConnection = &dm->Connect_DZ;
  gTemplateConnection = &dm->Connect_TEMPLATE;
  gLogQuery = globalVariant_->LogQuery;
}

void Tfrm_Main::timerShowPwdFormTimer() {
  timerShowPwdForm->stop();
  act_LoginIn->trigger();
}

void Tfrm_Main::act_LoginInExecute() {
  Tfrm_SEC_Login login(this);
  if (login.exec() == QDialog::Accepted) {
    static const std::string kUser = platform::Gbk("用户：");
    statusPanels_[0]->clear();
    statusPanels_[1]->setText(platform::ToQString(kUser + security_->LoginName));
    loggedIn_ = true;
    return;
  }
  terminateApplication();
}

void Tfrm_Main::closeEvent(QCloseEvent* event) {
  FormClose();
  QMainWindow::closeEvent(event);
}

// The global-variant object first, then the security object, then the module manager,
// which frees the module libraries last; the pointers are cleared so that nothing
// reaches a deleted object.
void Tfrm_Main::FormClose() {
  if (globalVariant_ != nullptr) {
    delete globalVariant_;
    globalVariant_ = nullptr;
    gGlobalVariant = nullptr;
    gLogQuery = nullptr;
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
