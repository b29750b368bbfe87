/*
 * Lays out the login dialog and turns its buttons into one login attempt or a cancel. Each button
 * triggers its QAction, whose handler does the work. An attempt passes the typed name and password
 * to gSecurity as GBK text and ends in one of three ways: success accepts the dialog, a refusal is
 * counted, and an exception is reported without being counted. gSecurity must exist before OK is
 * pressed, while a null gGlobalVariant only leaves the name unfilled.
 */
#include "shell/forms/Ufrm_sec_login.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <string>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/security/Ut_sec_security.h"

namespace shell {
namespace {

constexpr int kMaxAttempts = 3;

using platform::Text;

// Takes UTF-8 source text and converts it, since the dialog service is given GBK. The caption is
// converted once, on the first call.
void Confirm(const char* utf8) {
  static const std::string kCaption = platform::Gbk("确认");
  platform::Dialogs().MessageBox(platform::Gbk(utf8), kCaption, platform::MessageButtons::Ok);
}

}  // namespace

Tfrm_SEC_Login::Tfrm_SEC_Login(QWidget* owner) : QDialog(owner) {
  setObjectName("frm_SEC_Login");
  setWindowTitle(Text("登录窗口"));
  // A dialog border: a title and a close box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(platform::SongTiFont(9));

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::StyledPanel);
  Image1 = new QLabel(Panel1);
  Image1->setObjectName("Image1");
  Image1->hide();  // the installation brings no picture for it
  lbl_Hint = new QLabel(Text("密码三次输入错误,将关闭系统."), Panel1);
  lbl_Hint->setObjectName("lbl_Hint");
  lbl_Hint->setAlignment(Qt::AlignCenter);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->addWidget(Image1);
  panelLayout->addWidget(lbl_Hint);

  GroupBox1 = new QGroupBox(Text("用户认证"), this);
  GroupBox1->setObjectName("GroupBox1");
  lbl_User = new QLabel(Text("用户名称："), GroupBox1);
  lbl_UserPwd = new QLabel(Text("密码："), GroupBox1);
  edt_User = new QComboBox(GroupBox1);
  edt_User->setObjectName("edt_User");
  edt_User->setEditable(true);
  edt_User->setMinimumWidth(160);
  edt_UserPwd = new QLineEdit(GroupBox1);
  edt_UserPwd->setObjectName("edt_UserPwd");
  edt_UserPwd->setEchoMode(QLineEdit::Password);
  auto* boxLayout = new QGridLayout(GroupBox1);
  boxLayout->addWidget(lbl_User, 0, 0, Qt::AlignRight);
  boxLayout->addWidget(edt_User, 0, 1);
  boxLayout->addWidget(lbl_UserPwd, 1, 0, Qt::AlignRight);
  boxLayout->addWidget(edt_UserPwd, 1, 1);

  act_Ok = new QAction(Text("确定"), this);
  act_Ok->setObjectName("act_Ok");
  act_Cancel = new QAction(Text("取消"), this);
  act_Cancel->setObjectName("act_Cancel");
  connect(act_Ok, &QAction::triggered, this, [this] { act_OkExecute(); });
  connect(act_Cancel, &QAction::triggered, this, [this] { act_CancelExecute(); });
  btnOK = new QPushButton(act_Ok->text(), this);
  btnOK->setObjectName("btnOK");
  // Enter in an input field then presses OK.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(act_Cancel->text(), this);
  btnCancel->setObjectName("btnCancel");
  connect(btnOK, &QPushButton::clicked, act_Ok, &QAction::trigger);
  connect(btnCancel, &QPushButton::clicked, act_Cancel, &QAction::trigger);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);
  // The dialog keeps the size its layout asks for, whatever the font makes of it, and cannot be
  // resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FormCreate();
}

void Tfrm_SEC_Login::FormCreate() {
  // Sets only the edit text and adds no item, so the drop-down list stays empty.
  if (gGlobalVariant != nullptr) edt_User->setEditText(platform::ToQString(gGlobalVariant->UserName));
  edt_UserPwd->clear();
}

void Tfrm_SEC_Login::act_OkExecute() {
  // Waiting events, such as the button's repaint, are handled before the login holds up the event
  // loop.
  QApplication::processEvents();
  bool loggedIn = false;
  try {
    loggedIn = gSecurity->Login(platform::ToGbk(edt_User->currentText()), platform::ToGbk(edt_UserPwd->text()));
  } catch (const std::exception& error) {
    // The dialog stays open and the attempt does not count. A database the login
    // cannot read (one lacking its users' table) is named in the program's words.
    platform::Dialogs().ReportError(platform::ErrorReportText(error));
    // Returning here skips the counter below, so an unreadable database cannot use up the user's
    // attempts.
    return;
  }
  if (loggedIn) {
    accept();
    return;
  }
  Confirm("登录失败！");
  // The count is raised before the comparison: failures 1 and 2 leave the dialog open, and failure
  // 3 shows the second message and rejects. The count belongs to the dialog, so a new dialog
  // starts from 0.
  if (++attempts_ >= kMaxAttempts) {
    Confirm("系统将关闭！");
    reject();
  }
}

void Tfrm_SEC_Login::act_CancelExecute() { reject(); }

}  // namespace shell
