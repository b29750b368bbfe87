/*
 * Builds a fixed-size password window whose Add and Remove buttons change the session at once, not
 * when the window closes. The edit's textChanged signal drives EditChange, which enables the
 * buttons by whether there is text; OK also stays enabled once passwordAdded_ is set.
 * ShowPasswordDialog runs the window and turns its acceptance into the answer to try again.
 */
#include "engine/sql/KORVELPw/TKORVELPasswordDialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include "engine/sql/TKORVELSession.h"
#include "platform/qt/QtText.h"

namespace korvel {
namespace {

// Typed passwords show as "*", whatever the platform's own masking character is.
class TAsteriskPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    // Other hints go on to the base style, so nothing but the masking character changes.
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

}  // namespace

TKORVELPasswordDialog::TKORVELPasswordDialog(TKORVELSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("KORVELPasswordDialog"));
  setWindowTitle(QStringLiteral("Enter password"));
  // The hint gives the thin fixed border on Windows; setFixedSize is what holds the size on other
  // platforms.
  setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(273, 132);
  // Has to come first: the tab order and the focus below use the controls it creates.
  CreateControls();
  SetTabOrder();
  PlaceInScreenCentre();
  Edit->setFocus();
}

void TKORVELPasswordDialog::CreateControls() {
  GroupBox1 = new QGroupBox(QStringLiteral("Password"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 8, 257, 81);

  Edit = new QLineEdit(GroupBox1);
  Edit->setObjectName(QStringLiteral("Edit"));
  Edit->setGeometry(16, 18, 225, 21);
  Edit->setEchoMode(QLineEdit::Password);
  auto* style = new TAsteriskPasswordStyle;
  // QWidget::setStyle does not take ownership, so the dialog is made the parent that frees the
  // style.
  style->setParent(this);
  Edit->setStyle(style);
  // textChanged also fires for changes made by code, unlike textEdited, so clearing the edit
  // updates the buttons too.
  connect(Edit, &QLineEdit::textChanged, this, [this] { EditChange(); });

  AddButton = NewButton(GroupBox1, "AddButton", "&Add", QRect(16, 46, 65, 25));
  // Matches the empty edit at the start, for which no signal has fired yet. Remove all needs no
  // text and stays enabled.
  AddButton->setEnabled(false);
  connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
  RemoveButton = NewButton(GroupBox1, "RemoveButton", "&Remove", QRect(88, 46, 65, 25));
  RemoveButton->setEnabled(false);
  connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });
  RemoveAllButton = NewButton(GroupBox1, "RemoveAllButton", "Re&move all", QRect(160, 46, 81, 25));
  connect(RemoveAllButton, &QPushButton::clicked, this, [this] { RemoveAllButtonClick(); });

  OKButton = NewButton(this, "OKButton", "&OK", QRect(109, 98, 75, 25));
  OKButton->setDefault(true);
  OKButton->setEnabled(false);
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  CancelButton = NewButton(this, "CancelButton", "Cancel", QRect(190, 98, 75, 25));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The group box's controls first (the edit, then its three buttons), then OK and Cancel.
void TKORVELPasswordDialog::SetTabOrder() {
  // Each call places its second widget right after its first, so the pairs must be chained in this
  // order.
  setTabOrder(Edit, AddButton);
  setTabOrder(AddButton, RemoveButton);
  setTabOrder(RemoveButton, RemoveAllButton);
  setTabOrder(RemoveAllButton, OKButton);
  setTabOrder(OKButton, CancelButton);
}

void TKORVELPasswordDialog::PlaceInScreenCentre() {
  // Without a screen the window stays where it is. On a 1920 x 1080 screen at the origin the
  // centres are (959, 539) and (136, 65), so the window moves to (823, 474).
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TKORVELPasswordDialog::EditChange() {
  const bool hasText = !Edit->text().isEmpty();
  AddButton->setEnabled(hasText);
  RemoveButton->setEnabled(hasText);
  OKButton->setEnabled(hasText || passwordAdded_);
}

void TKORVELPasswordDialog::AddButtonClick() {
  session_.AddPassword(platform::ToGbk(Edit->text()));
  // Set before ClearEdit, which runs EditChange on the empty edit: with the flag still false, OK
  // would be disabled.
  passwordAdded_ = true;
  ClearEdit();
}

void TKORVELPasswordDialog::RemoveButtonClick() {
  session_.RemovePassword(platform::ToGbk(Edit->text()));
  ClearEdit();
}

void TKORVELPasswordDialog::RemoveAllButtonClick() {
  session_.RemoveAllPasswords();
  // The click took the focus to the button; the typed text is left in the edit.
  Edit->setFocus();
}

void TKORVELPasswordDialog::OKButtonClick() {
  // Added before accept(), so the password is in the session when the caller tries the open again.
  session_.AddPassword(platform::ToGbk(Edit->text()));
  accept();
}

void TKORVELPasswordDialog::ClearEdit() {
  Edit->clear();
  // Called explicitly because clear() on an edit that is already empty changes no text and emits
  // no signal.
  EditChange();
  Edit->setFocus();
}

bool ShowPasswordDialog(TKORVELSession& session) {
  // A new dialog each time, so passwordAdded_ starts false and an earlier call's passwords do not
  // enable OK.
  TKORVELPasswordDialog dialog(session);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace korvel
