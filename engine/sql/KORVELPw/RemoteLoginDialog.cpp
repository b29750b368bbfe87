/*
 * Builds a small modal window with two edits filled from the caller's strings, runs it, and writes
 * the typed texts back as GBK after OK. The dialog is a local object that owns its controls and
 * layouts, so they are destroyed with it on return, and the edits must be read before that.
 */
#include "engine/sql/KORVELPw/RemoteLoginDialog.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace korvel {
namespace {

// The parent owns the new edit, so nobody deletes it by hand; the object name lets findChild reach
// it.
QLineEdit* NewEdit(QWidget* parent, const char* name, const std::string& text) {
  auto* edit = new QLineEdit(platform::ToQString(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

bool ShowRemoteLoginDialog(std::string& userName, std::string& password) {
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("RemoteLoginDialog"));
  dialog.setWindowTitle(QStringLiteral("Remote login"));
  QLineEdit* userNameEdit = NewEdit(&dialog, "UserNameEdit", userName);
  QLineEdit* passwordEdit = NewEdit(&dialog, "PasswordEdit", password);
  // Masks the display alone; text() still gives what was typed.
  passwordEdit->setEchoMode(QLineEdit::Password);
  QPushButton* okButton = NewButton(&dialog, "OKButton", "OK");
  // Lets Enter in either edit press OK.
  okButton->setDefault(true);
  QPushButton* cancelButton = NewButton(&dialog, "CancelButton", "Cancel");
  QObject::connect(okButton, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);

  auto* fields = new QFormLayout;
  // The row's label becomes the edit's buddy, so Alt+U moves the focus there.
  fields->addRow(QStringLiteral("&User name:"), userNameEdit);
  fields->addRow(QStringLiteral("&Password:"), passwordEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  // A known user name leaves only the password to type.
  (userName.empty() ? userNameEdit : passwordEdit)->setFocus();

  // Cancel, Escape and closing the window all end here, before either string is touched.
  if (dialog.exec() != QDialog::Accepted) return false;
  userName = platform::ToGbk(userNameEdit->text());
  password = platform::ToGbk(passwordEdit->text());
  return true;
}

}  // namespace korvel
