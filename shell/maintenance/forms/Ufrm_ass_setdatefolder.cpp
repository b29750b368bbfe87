/*
 * Proposes a backup folder name and turns what the user types or picks into the choice held in
 * choice_. Both constructors build the controls first and then run FormCreate, which writes into
 * the edit and so needs it to exist. Names are GBK in the choice and QString in the edit,
 * converted at each crossing. OK closes the dialog when the choice accepts the text.
 */
#include "shell/maintenance/forms/Ufrm_ass_setdatefolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"

namespace shell {

namespace {
// What the edit takes from the keyboard (what the list of named backups holds); a
// picked folder's path may be longer.
constexpr int kTypedNameLength = kBackupNameCharacters;
// Equals the limit a QLineEdit has by default, so setting it lifts the typed limit again.
constexpr int kPathLength = 32767;
}  // namespace

Tfrm_ASS_SetDateFolder::Tfrm_ASS_SetDateFolder(QWidget* owner) : QDialog(owner) {
  BuildControls();
  FormCreate();
}

Tfrm_ASS_SetDateFolder::Tfrm_ASS_SetDateFolder(QWidget* owner, const std::string& folderName,
                                               const std::string& baseFolder)
    : QDialog(owner), choice_(folderName, baseFolder) {
  BuildControls();
  FormCreate();
}

void Tfrm_ASS_SetDateFolder::BuildControls() {
  using platform::Text;
  setObjectName("frm_ASS_SetDateFolder");
  setWindowTitle(Text("备份目录名"));
  SetFixedDialogFrame(*this);

  Label1 = new QLabel(Text("备份目录名："), this);
  edt_Folder = new QLineEdit(this);
  edt_Folder->setObjectName("edt_Folder");
  edt_Folder->setMaxLength(kTypedNameLength);
  edt_Folder->setMinimumWidth(260);
  btn_SelectFolder = new QPushButton(Text("浏览..."), this);
  btn_SelectFolder->setObjectName("btn_SelectFolder");
  MakeOkCancelButtons(*this, btn_Ok, btn_Cancel);

  auto* row = new QHBoxLayout;
  row->addWidget(Label1);
  row->addWidget(edt_Folder, 1);
  row->addWidget(btn_SelectFolder);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
  connect(btn_SelectFolder, &QPushButton::clicked, this, [this] { btn_SelectFolderClick(); });
}

// The edit already has its typed limit here, so setText cuts a longer proposed name to
// kTypedNameLength characters.
void Tfrm_ASS_SetDateFolder::FormCreate() {
  edt_Folder->setText(platform::ToQString(choice_.FolderName));
  choice_.FolderSelected = false;
}

void Tfrm_ASS_SetDateFolder::btn_SelectFolderClick() {
  const std::string folder = choice_.SelectFolder();
  if (folder.empty()) return;
  // A picked folder is shown whole, however long its path.
  edt_Folder->setMaxLength(kPathLength);
  // setText cuts to the limit in force, so the limit has to be raised before this line. It stays
  // raised for typing afterwards.
  edt_Folder->setText(platform::ToQString(folder));
}

// When Accept answers false the dialog stays open with the text as typed.
void Tfrm_ASS_SetDateFolder::btn_OkClick() {
  if (choice_.Accept(platform::ToGbk(edt_Folder->text()))) accept();
}

void Tfrm_ASS_SetDateFolder::btn_CancelClick() { reject(); }

}  // namespace shell
