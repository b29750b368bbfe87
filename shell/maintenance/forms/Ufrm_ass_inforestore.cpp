/*
 * Restores a backup of the chosen kind, either from the list of backups or from a folder. The
 * radio buttons put the kind's default folder into a hidden edit, which only the list path reads.
 * Both buttons build a fresh InfoRestore through Logic, whose hooks let the restore drive this
 * dialog: open the backup list, show the panel, disable buttons, wait and report progress. The
 * outcome comes back to Finish, which closes the dialog or leaves it open.
 */
#include "shell/maintenance/forms/Ufrm_ass_inforestore.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/files/ShownPath.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/forms/BackupProgressPanel.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"
#include "shell/maintenance/forms/Ufrm_ass_backuplist.h"

namespace shell {

Tfrm_ASS_InfoRestore::Tfrm_ASS_InfoRestore(QWidget* owner) : QDialog(owner) {
  BuildControls();
  FormCreate();
}

void Tfrm_ASS_InfoRestore::BuildControls() {
  using platform::Text;
  setObjectName("frm_ASS_InfoRestore");
  setWindowTitle(Text("信息恢复"));
  SetFixedDialogFrame(*this);

  PageControl1 = new QTabWidget(this);
  auto* page = new QWidget;
  PageControl1->addTab(page, Text("常规"));
  Label1 = new QLabel(Text("恢复"), page);
  rdbtn_SubSys = new QRadioButton(Text("还原子系统"), page);
  rdbtn_SubSys->setObjectName("rdbtn_SubSys");
  rdbtn_Stan = new QRadioButton(Text("还原信息体系结构"), page);
  rdbtn_Stan->setObjectName("rdbtn_Stan");
  rdbtn_Dz = new QRadioButton(Text("还原代码库"), page);
  rdbtn_Dz->setObjectName("rdbtn_Dz");
  rdbtn_RestroeSubSysData = new QRadioButton(Text("还原子系统数据"), page);
  rdbtn_RestroeSubSysData->setObjectName("rdbtn_RestroeSubSysData");
  rdbtn_RestroeSubSysData->setVisible(false);
  // No clicked signal comes from this call, so FormCreate runs the matching handler itself. A
  // change of the starting kind has to be made in both places.
  rdbtn_SubSys->setChecked(true);
  edt_RestoreDir = new QLineEdit(page);
  edt_RestoreDir->setObjectName("edt_RestoreDir");
  // Not shown, but its text is the folder btn_OkClick hands to RestoreFromList.
  edt_RestoreDir->setVisible(false);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(Label1);
  auto* kinds = new QVBoxLayout;
  kinds->setContentsMargins(16, 0, 0, 0);
  for (QRadioButton* button : {rdbtn_SubSys, rdbtn_Stan, rdbtn_Dz, rdbtn_RestroeSubSysData}) kinds->addWidget(button);
  pageLayout->addLayout(kinds);
  pageLayout->addStretch();

  btn_SelectDir = new QPushButton(Text("选择备份文件"), this);
  btn_SelectDir->setObjectName("btn_SelectDir");
  btn_SelectDir->setToolTip(Text("选择备份文件目录"));
  MakeOkCancelButtons(*this, btn_Ok, btn_Cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_SelectDir);
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  PageControl1->setMinimumSize(360, 170);
  // The dialog follows its layout's size hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  pnlProgress = new BackupProgressPanel(this, "正在恢复数据，请稍候......", "恢复进度:");
  pnlProgress->WaitLabel->setObjectName("Label3");

  connect(rdbtn_SubSys, &QRadioButton::clicked, this, [this] { rdbtn_SubSysClick(); });
  connect(rdbtn_Stan, &QRadioButton::clicked, this, [this] { rdbtn_StanClick(); });
  connect(rdbtn_Dz, &QRadioButton::clicked, this, [this] { rdbtn_DzClick(); });
  connect(rdbtn_RestroeSubSysData, &QRadioButton::clicked, this, [this] { rdbtn_RestroeSubSysDataClick(); });
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_SelectDir, &QPushButton::clicked, this, [this] { btn_SelectDirClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

// Calls the handler directly, so the edit holds a folder before the user clicks anything.
void Tfrm_ASS_InfoRestore::FormCreate() { rdbtn_SubSysClick(); }

void Tfrm_ASS_InfoRestore::SetDefaultFolder(InfoRestore::Kind kind) {
  // A folder that cannot be made leaves the edit as it was, after the message.
  if (const std::optional<std::string> folder = InfoRestore::DefaultFolder(kind))
    edt_RestoreDir->setText(platform::ToQString(platform::ShownPath(*folder)));
}

void Tfrm_ASS_InfoRestore::rdbtn_SubSysClick() { SetDefaultFolder(InfoRestore::Kind::SubSys); }
void Tfrm_ASS_InfoRestore::rdbtn_StanClick() { SetDefaultFolder(InfoRestore::Kind::Stan); }
void Tfrm_ASS_InfoRestore::rdbtn_DzClick() { SetDefaultFolder(InfoRestore::Kind::Dz); }
void Tfrm_ASS_InfoRestore::rdbtn_RestroeSubSysDataClick() { SetDefaultFolder(InfoRestore::Kind::SubSysData); }

// The four buttons share the parent page, so Qt lets only one be checked at a time. SubSys, the
// starting choice, is the fallback when none of the tested ones is checked.
InfoRestore::Kind Tfrm_ASS_InfoRestore::CheckedKind() const {
  if (rdbtn_Stan->isChecked()) return InfoRestore::Kind::Stan;
  if (rdbtn_Dz->isChecked()) return InfoRestore::Kind::Dz;
  if (rdbtn_RestroeSubSysData->isChecked()) return InfoRestore::Kind::SubSysData;
  return InfoRestore::Kind::SubSys;
}

// Makes a new InfoRestore for each press. The hooks capture this, so the returned object must not
// outlive the dialog; both callers use it as a temporary within one statement.
InfoRestore Tfrm_ASS_InfoRestore::Logic() {
  InfoRestore::Hooks hooks;
  // Cancelling the list gives nullopt, otherwise the path is read while the local list dialog
  // still exists.
  hooks.backupList = [this](const std::string& kind) -> std::optional<std::string> {
    Tfrm_ASS_BackupList list(this, kind);
    if (list.exec() != QDialog::Accepted) return std::nullopt;
    return list.BackupPath();
  };
  hooks.panel = [this](bool shown) {
    if (shown) {
      pnlProgress->ShowCentred();
    } else {
      pnlProgress->hide();
    }
  };
  // The click handlers leave the buttons alone; the restore itself decides when to call this.
  hooks.disableButtons = [this] {
    for (QPushButton* button : {btn_SelectDir, btn_Ok, btn_Cancel}) button->setEnabled(false);
  };
  hooks.wait = [this](int milliseconds) {
    // With Waits off the hook returns at once, so a restore runs without the pauses.
    if (!Waits) return;
    // The dialog keeps painting while the closed connections settle.
    QEventLoop loop;
    // The timer fires only from an event loop, so quit cannot come before exec has started. A wait
    // of 500 milliseconds thus holds the restore for about half a second.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // Clicks and keys are held back until the wait is over, so no button can start another restore
    // in the middle of this one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  };
  hooks.startProgress = [this](int total) { pnlProgress->StartRows(total); };
  hooks.progress = [this](int position) { pnlProgress->ShowRow(position); };
  return InfoRestore(std::move(hooks));
}

// An outcome other than Close leaves the dialog open with its current choice.
void Tfrm_ASS_InfoRestore::Finish(InfoRestore::Outcome outcome) {
  if (outcome == InfoRestore::Outcome::Close) accept();
}

// The list path gets both the checked kind and the folder in the edit.
void Tfrm_ASS_InfoRestore::btn_OkClick() {
  Finish(Logic().RestoreFromList(CheckedKind(), platform::ToGbk(edt_RestoreDir->text())));
}

// Only the kind is passed here; the folder in the edit plays no part.
void Tfrm_ASS_InfoRestore::btn_SelectDirClick() { Finish(Logic().RestoreFromFolder(CheckedKind())); }

void Tfrm_ASS_InfoRestore::btn_CancelClick() { reject(); }

}  // namespace shell
