/*
 * Shows the stored environment settings, tracks whether the controls still match them, and stores
 * them on request. FormCreate fills the controls from env_; a text change or a click on a music
 * button then runs edt_Change, which gathers the controls through Shown and lets env_ compare
 * them. The result lives in the enabled state of btn_Apply, and btn_OKClick relies on that state
 * to decide whether anything has to be stored. programEnds_ carries the outcome of a store that is
 * to end the program past the closing of the dialog.
 */
#include "shell/maintenance/forms/Ufrm_ass_sysenv.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"

namespace shell {

using platform::Text;
using platform::ToGbk;
using platform::ToQString;

Tfrm_ASS_SysEnv::Tfrm_ASS_SysEnv(QWidget* owner) : QDialog(owner) {
  BuildControls();
  FormCreate();
}

void Tfrm_ASS_SysEnv::BuildControls() {
  setObjectName("frm_ASS_SysEnv");
  setWindowTitle(Text("系统环境"));
  SetFixedDialogFrame(*this);

  const auto edit = [this](const char* name) {
    auto* line = new QLineEdit(this);
    line->setObjectName(name);
    line->setMinimumWidth(280);
    // textChanged also fires when code sets the text, and edt_Change reads the edits and
    // rb_MusicOn and writes to btn_Apply. No edit may therefore receive text before BuildControls
    // has made them all.
    connect(line, &QLineEdit::textChanged, this, [this] { edt_Change(); });
    return line;
  };
  edt_SysName = edit("edt_SysName");
  edt_SysName->setReadOnly(true);
  edt_UserUnit = edit("edt_UserUnit");
  // The table's values take no more: a longer text typed or pasted is cut here.
  for (QLineEdit* tableText : {edt_SysName, edt_UserUnit}) tableText->setMaxLength(static_cast<int>(kSysEnvTextLength));
  edt_ZURPath = edit("edt_ZURPath");
  edt_RMBPath = edit("edt_RMBPath");
  edt_ServerName = edit("edt_ServerName");
  lbl_ServerName = new QLabel(Text("服务器地址："), this);
  btn_SelectZURPath = new QPushButton(Text("浏览..."), this);
  btn_SelectZURPath->setObjectName("btn_SelectZURPath");
  btn_SelectRMBDir = new QPushButton(Text("浏览..."), this);
  btn_SelectRMBDir->setObjectName("btn_SelectRMBDir");

  auto* values = new QGridLayout;
  values->addWidget(new QLabel(Text("系统名称："), this), 0, 0, Qt::AlignRight);
  values->addWidget(edt_SysName, 0, 1);
  values->addWidget(new QLabel(Text("使用单位："), this), 1, 0, Qt::AlignRight);
  values->addWidget(edt_UserUnit, 1, 1);
  values->addWidget(edt_ZURPath, 2, 1);
  values->addWidget(btn_SelectZURPath, 2, 2);
  values->addWidget(edt_RMBPath, 3, 1);
  values->addWidget(btn_SelectRMBDir, 3, 2);
  values->addWidget(lbl_ServerName, 4, 0, Qt::AlignRight);
  values->addWidget(edt_ServerName, 4, 1);
  // The program folders are kept in the form but not offered.
  for (QWidget* hidden : std::initializer_list<QWidget*>{edt_ZURPath, btn_SelectZURPath, edt_RMBPath, btn_SelectRMBDir})
    hidden->hide();

  GroupBox_Music = new QGroupBox(Text("背景音乐"), this);
  edt_MusicFile = edit("edt_MusicFile");
  // The helper makes its edits children of the dialog, so this one has to be moved into the group
  // that lays it out.
  edt_MusicFile->setParent(GroupBox_Music);
  btn_SelectMusicFile = new QPushButton(Text("浏览..."), GroupBox_Music);
  btn_SelectMusicFile->setObjectName("btn_SelectMusicFile");
  RadioGroup_MusicSwitch = new QGroupBox(GroupBox_Music);
  RadioGroup_MusicSwitch->setObjectName("RadioGroup_MusicSwitch");
  // Radio buttons with the same parent exclude each other, so checking one clears the other and
  // Shown needs to read just rb_MusicOn.
  rb_MusicOn = new QRadioButton(Text("打开状态"), RadioGroup_MusicSwitch);
  rb_MusicOff = new QRadioButton(Text("关闭状态"), RadioGroup_MusicSwitch);
  auto* switchLayout = new QHBoxLayout(RadioGroup_MusicSwitch);
  switchLayout->addWidget(rb_MusicOn);
  switchLayout->addWidget(rb_MusicOff);
  auto* musicLayout = new QGridLayout(GroupBox_Music);
  musicLayout->addWidget(new QLabel(Text("选择背景音乐："), GroupBox_Music), 0, 0);
  musicLayout->addWidget(edt_MusicFile, 0, 1);
  musicLayout->addWidget(btn_SelectMusicFile, 0, 2);
  musicLayout->addWidget(RadioGroup_MusicSwitch, 1, 0, 1, 3);

  btn_OK = new QPushButton(Text("确定"), this);
  btn_OK->setObjectName("btn_OK");
  btn_OK->setDefault(true);
  btn_Cancel = new QPushButton(Text("取消"), this);
  btn_Cancel->setObjectName("btn_Cancel");
  btn_Apply = new QPushButton(Text("应用"), this);
  btn_Apply->setObjectName("btn_Apply");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_OK);
  buttons->addWidget(btn_Cancel);
  buttons->addWidget(btn_Apply);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(values);
  layout->addWidget(GroupBox_Music);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // clicked is not sent by setChecked, so the preset in FormCreate does not run edt_Change through
  // these two connections.
  connect(rb_MusicOn, &QRadioButton::clicked, this, [this] { edt_Change(); });
  connect(rb_MusicOff, &QRadioButton::clicked, this, [this] { edt_Change(); });
  connect(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
  connect(btn_Apply, &QPushButton::clicked, this, [this] { btn_ApplyClick(); });
  connect(btn_SelectMusicFile, &QPushButton::clicked, this, [this] { btn_SelectMusicFileClick(); });
  connect(btn_SelectZURPath, &QPushButton::clicked, this, [this] { btn_SelectZURPathClick(); });
  connect(btn_SelectRMBDir, &QPushButton::clicked, this, [this] { btn_SelectRMBDirClick(); });
}

// Each setText that changes a text runs edt_Change while the later controls are still unfilled.
// After edt_SysName is set, for example, edt_UserUnit is still empty and may count as a change.
// That is why btn_Apply is disabled after the last value is in.
void Tfrm_ASS_SysEnv::FormCreate() {
  const SysEnvValues& opening = env_.Opening();
  edt_SysName->setText(ToQString(opening.SysName));
  edt_UserUnit->setText(ToQString(opening.UserUnit));
  // Each path has its own converter object. Shown hands the text back to the same object's Inner,
  // so a path must not be put into its edit without going through Show.
  edt_MusicFile->setText(ToQString(musicFile_.Show(opening.MusicFile)));
  edt_ZURPath->setText(ToQString(zurPath_.Show(opening.ZurPath)));
  edt_RMBPath->setText(ToQString(rmbPath_.Show(opening.RmbPath)));
  edt_ServerName->setText(ToQString(opening.ServerName));
  (opening.MusicOn ? rb_MusicOn : rb_MusicOff)->setChecked(true);
  // Hidden, but still part of the values: Shown reads the server name, so a text set from code
  // counts as a change and is stored with the rest.
  lbl_ServerName->hide();
  edt_ServerName->hide();
  btn_Apply->setEnabled(false);
  edt_UserUnit->setFocus();
}

// The values are given by position, in the order SysEnvValues expects them. Six of the seven are
// strings, so a swapped pair would still compile and store one setting under another.
SysEnvValues Tfrm_ASS_SysEnv::Shown() const {
  // The paths go back to the form the settings hold them in unless the user typed others.
  return {ToGbk(edt_SysName->text()),
          ToGbk(edt_UserUnit->text()),
          musicFile_.Inner(ToGbk(edt_MusicFile->text())),
          zurPath_.Inner(ToGbk(edt_ZURPath->text())),
          rmbPath_.Inner(ToGbk(edt_RMBPath->text())),
          ToGbk(edt_ServerName->text()),
          rb_MusicOn->isChecked()};
}

// The full set of values is compared, not the control that changed, so typing a character and
// deleting it again disables btn_Apply.
void Tfrm_ASS_SysEnv::edt_Change() { btn_Apply->setEnabled(env_.Changed(Shown())); }

// Stores the controls through env_. btn_Apply is disabled first and stays so after a success,
// which marks the controls as stored.
void Tfrm_ASS_SysEnv::btn_ApplyClick() {
  btn_Apply->setEnabled(false);
  bool ends = false;
  try {
    ends = env_.Apply(Shown());
  } catch (...) {
    // Not stored: "应用" stays at hand for another try after the error report.
    btn_Apply->setEnabled(true);
    // Passing the exception on also leaves btn_OKClick before its accept, so a failed store keeps
    // the dialog open after OK as well.
    throw;
  }
  // The flag is set besides the closing because btn_OKClick goes on after this method returns and
  // must not turn the rejected result into an accepted one.
  if (ends) {
    programEnds_ = true;
    reject();
  }
}

// With nothing changed, btn_Apply is disabled and OK closes without storing. With a change that
// ends the program, btn_ApplyClick has already rejected the dialog and accept is skipped.
void Tfrm_ASS_SysEnv::btn_OKClick() {
  if (btn_Apply->isEnabled()) btn_ApplyClick();
  if (!programEnds_) accept();
}

void Tfrm_ASS_SysEnv::btn_CancelClick() { reject(); }

void Tfrm_ASS_SysEnv::btn_SelectMusicFileClick() {
  platform::FileRequest request;
  // The folder name is appended without a separator, so ExePath has to end with one.
  request.initialDir = gGlobalVariant->ExePath + "Music";
  // Without a chosen file the edit keeps its text. A chosen one goes through Show, and setText
  // then brings btn_Apply up to date through edt_Change.
  if (const std::optional<std::string> file = platform::Dialogs().FileDialog(request))
    edt_MusicFile->setText(ToQString(musicFile_.Show(*file)));
}

void Tfrm_ASS_SysEnv::btn_SelectZURPathClick() {
  // No folder chosen leaves the edit as it is; a chosen one passes through the converter that
  // Shown uses for this path.
  if (const auto folder = SysEnvironment::ChooseProgramFolder("WinZUR.EXE"))
    edt_ZURPath->setText(ToQString(zurPath_.Show(*folder)));
}

void Tfrm_ASS_SysEnv::btn_SelectRMBDirClick() {
  if (const auto folder = SysEnvironment::ChooseProgramFolder("Pravik.EXE"))
    edt_RMBPath->setText(ToQString(rmbPath_.Show(*folder)));
}

}  // namespace shell
