/*
 * Collects the kind of backup and its base folder, then runs the backup inside the handler of the
 * OK button. Each radio button stores its kind's base folder in the hidden edit through
 * baseFolder_, and btn_OkClick reads it back from there, so the edit carries state although it is
 * not seen. The backup calls back into the dialog to ask for a folder, to show or hide the panel
 * and to move the progress. The controls must be built before FormCreate, which fills in the
 * folder for the kind checked at the start.
 */
#include "shell/maintenance/forms/Ufrm_ass_infobackup.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/forms/BackupProgressPanel.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"
#include "shell/maintenance/forms/Ufrm_ass_setdatefolder.h"

namespace shell {

Tfrm_ASS_InfoBackup::Tfrm_ASS_InfoBackup(QWidget* owner) : QDialog(owner) {
  BuildControls();
  FormCreate();
}

void Tfrm_ASS_InfoBackup::BuildControls() {
  using platform::Text;
  setObjectName("frm_ASS_InfoBackup");
  setWindowTitle(Text("信息备份"));
  SetFixedDialogFrame(*this);

  PageControl1 = new QTabWidget(this);
  auto* page = new QWidget;
  PageControl1->addTab(page, Text("常规"));
  auto* kinds = new QGroupBox(Text("备份"), page);
  rdobtn_BuckupSubSys = new QRadioButton(Text("备份子系统"), kinds);
  rdobtn_BuckupSubSys->setObjectName("rdobtn_BuckupSubSys");
  rdobtn_BuckupStan = new QRadioButton(Text("备份信息体系结构"), kinds);
  rdobtn_BuckupStan->setObjectName("rdobtn_BuckupStan");
  rdobtn_BuckupDz = new QRadioButton(Text("备份代码库"), kinds);
  rdobtn_BuckupDz->setObjectName("rdobtn_BuckupDz");
  rdbtn_BuckupSubSysData = new QRadioButton(Text("备份子系统数据"), kinds);
  rdbtn_BuckupSubSysData->setObjectName("rdbtn_BuckupSubSysData");
  // Stays in the group and in CheckedKind, but cannot be clicked while hidden.
  rdbtn_BuckupSubSysData->setVisible(false);
  // setChecked does not emit clicked, so this alone sets no folder; FormCreate sets the one for
  // the same kind, and the two must agree.
  rdobtn_BuckupSubSys->setChecked(true);
  auto* kindList = new QVBoxLayout(kinds);
  for (QRadioButton* button : {rdobtn_BuckupSubSys, rdobtn_BuckupStan, rdobtn_BuckupDz, rdbtn_BuckupSubSysData})
    kindList->addWidget(button);
  edt_BuckupDir = new QLineEdit(page);
  edt_BuckupDir->setObjectName("edt_BuckupDir");
  // Hidden but still needed: its text is the base folder that btn_OkClick passes to the backup.
  edt_BuckupDir->setVisible(false);
  Button1 = new QPushButton(Text("浏览..."), page);
  Button1->setObjectName("Button1");
  Button1->setVisible(false);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(kinds);
  pageLayout->addStretch();

  MakeOkCancelButtons(*this, btn_Ok, btn_Cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  PageControl1->setMinimumSize(360, 170);
  // The dialog is held at its layout's size hint, so the minimum size of the tabs above largely
  // determines how big it is.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Kept out of the layouts, so showing it does not move or resize the other controls.
  pnlProgress = new BackupProgressPanel(this, "正进行备份数据! 请等待...", "备份进度:");
  pnlProgress->WaitLabel->setObjectName("Label6");

  connect(rdobtn_BuckupSubSys, &QRadioButton::clicked, this, [this] { rdobtn_BuckupSubSysClick(); });
  connect(rdobtn_BuckupStan, &QRadioButton::clicked, this, [this] { rdobtn_BuckupStanClick(); });
  connect(rdobtn_BuckupDz, &QRadioButton::clicked, this, [this] { rdobtn_BuckupDzClick(); });
  connect(rdbtn_BuckupSubSysData, &QRadioButton::clicked, this, [this] { rdbtn_BuckupSubSysDataClick(); });
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void Tfrm_ASS_InfoBackup::FormCreate() {
  SetBaseFolder(InfoBackup::Kind::SubSys);
  pnlProgress->hide();
}

// Show turns the folder into the text for the user, and Inner in btn_OkClick turns that text back.
// Both calls must use the same baseFolder_ object.
void Tfrm_ASS_InfoBackup::SetBaseFolder(InfoBackup::Kind kind) {
  edt_BuckupDir->setText(platform::ToQString(baseFolder_.Show(InfoBackup::BaseFolder(kind))));
}

void Tfrm_ASS_InfoBackup::rdobtn_BuckupSubSysClick() { SetBaseFolder(InfoBackup::Kind::SubSys); }
void Tfrm_ASS_InfoBackup::rdobtn_BuckupStanClick() { SetBaseFolder(InfoBackup::Kind::Stan); }
void Tfrm_ASS_InfoBackup::rdobtn_BuckupDzClick() { SetBaseFolder(InfoBackup::Kind::Dz); }
void Tfrm_ASS_InfoBackup::rdbtn_BuckupSubSysDataClick() { SetBaseFolder(InfoBackup::Kind::SubSysData); }

// The buttons share one group box, so Qt keeps at most one checked. Dz is not tested: it is what
// remains when the other three are unchecked.
InfoBackup::Kind Tfrm_ASS_InfoBackup::CheckedKind() const {
  if (rdobtn_BuckupSubSys->isChecked()) return InfoBackup::Kind::SubSys;
  if (rdbtn_BuckupSubSysData->isChecked()) return InfoBackup::Kind::SubSysData;
  if (rdobtn_BuckupStan->isChecked()) return InfoBackup::Kind::Stan;
  return InfoBackup::Kind::Dz;
}

// Runs the folder dialog modally on top of this one. Cancelling gives nullopt, and the choice is
// copied out before the local dialog is destroyed.
std::optional<DateFolderChoice> Tfrm_ASS_InfoBackup::AskFolder(const std::string& name, const std::string& baseFolder) {
  Tfrm_ASS_SetDateFolder folder(this, name, baseFolder);
  if (folder.exec() != QDialog::Accepted) return std::nullopt;
  DateFolderChoice choice(folder.FolderName(), folder.BaseFolder());
  choice.FolderSelected = folder.FolderSelected();
  return choice;
}

void Tfrm_ASS_InfoBackup::btn_OkClick() {
  repaint();
  // Both buttons are disabled before the backup starts, so neither a second run nor a cancel can
  // be pressed while progress is shown.
  btn_Ok->setEnabled(false);
  btn_Cancel->setEnabled(false);
  // The date is read once, so year, month and day belong to the same day even if midnight passes
  // during the backup.
  const QDate today = QDate::currentDate();
  InfoBackup backup([this](const std::string& name, const std::string& base) { return AskFolder(name, base); },
                    [this](bool shown) {
                      if (shown) {
                        pnlProgress->ShowCentred();
                      } else {
                        pnlProgress->hide();
                      }
                    },
                    today.year(), today.month(), today.day());
  // The progress callbacks have to be set before Run, which does its work before returning. They
  // capture this, and backup itself is local to the handler.
  backup.StartProgress = [this](int total) { pnlProgress->StartRows(total); };
  backup.Progress = [this](int position) { pnlProgress->ShowRow(position); };
  backup.Run(CheckedKind(), baseFolder_.Inner(platform::ToGbk(edt_BuckupDir->text())));
  // Reached whenever Run returns; no result is looked at, so the dialog closes in each such case.
  accept();
}

void Tfrm_ASS_InfoBackup::btn_CancelClick() { reject(); }

}  // namespace shell
