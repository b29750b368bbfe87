/*
 * Lays out the cover's labels and edits at fixed coordinates and carries their texts to and from
 * the store as GBK. A focus-out seen by eventFilter leads through edt_UnitNameExit to SaveCover,
 * whichever edit was left. SaveCover takes one snapshot of the edits, tests the lengths, saves,
 * and reports a failure through Refuse. The texts of the last failure stay in told_, so they are
 * neither tried nor told again until some edit differs.
 */
#include "tools/cover_register/forms/TFrame_Brelon.h"

#include <QEvent>
#include <QFocusEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace tools::cover_register {

using platform::ToGbk;
using platform::ToQString;

TFrame_Brelon::TFrame_Brelon(CoverStore::ConnectionSource connection, std::string exeDir, QWidget* parent)
    : QWidget(parent), store_(std::move(connection), std::move(exeDir)) {
  setObjectName("Frame_Brelon");
  auto edit = [this](const char* name, int x, int y, int width) {
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setGeometry(x, y, width, 24);
    // Without the filter on the box, leaving it would not reach eventFilter and would save
    // nothing.
    box->installEventFilter(this);
    return box;
  };
  auto label = [this](const char* name, const QString& text, int x, int y) {
    auto* shown = new QLabel(text, this);
    shown->setObjectName(name);
    shown->setGeometry(x, y, 120, 24);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return shown;
  };
  edt_Year = edit("edt_Year", 200, 40, 60);
  // No digits at all and a short year such as "20" pass as well; a fifth digit cannot be typed.
  edt_Year->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,4}"), edt_Year));
  lbl_Title = new QLabel(QStringLiteral("年离（退）休干部统计表"), this);
  lbl_Title->setObjectName("lbl_Title");
  lbl_Title->setGeometry(265, 40, 260, 24);
  Label6 = label("Label6", QStringLiteral("单位代码："), 80, 90);
  edt_UnitNo = edit("edt_UnitNo", 200, 90, 320);
  Label1 = label("Label1", QStringLiteral("填报单位："), 80, 130);
  edt_UnitName = edit("edt_UnitName", 200, 130, 320);
  Label2 = label("Label2", QStringLiteral("负 责 人："), 80, 170);
  edt_UnitLeader = edit("edt_UnitLeader", 200, 170, 320);
  Label3 = label("Label3", QStringLiteral("填 表 人："), 80, 210);
  edt_Reporter = edit("edt_Reporter", 200, 210, 320);
  Label4 = label("Label4", QStringLiteral("报出时间："), 80, 250);
  edt_Time = edit("edt_Time", 200, 250, 320);
  Label5 = label("Label5", QStringLiteral("联系电话："), 80, 290);
  edt_Tel = edit("edt_Tel", 200, 290, 320);
  Label7 = label("Label7", QStringLiteral("手机："), 80, 330);
  edt_Mobile = edit("edt_Mobile", 200, 330, 320);
  for (QLineEdit* white : {edt_UnitName, edt_Reporter, edt_Time, edt_Tel, edt_Mobile})
    white->setStyleSheet("background: white;");
}

CoverEdits TFrame_Brelon::Edits() const {
  // The eight texts go in by position, so a swapped pair would still compile and land in the wrong
  // cover field.
  return CoverEdits{ToGbk(edt_Year->text()),     ToGbk(edt_UnitNo->text()), ToGbk(edt_UnitName->text()),
                    ToGbk(edt_UnitLeader->text()), ToGbk(edt_Reporter->text()), ToGbk(edt_Time->text()),
                    ToGbk(edt_Tel->text()),      ToGbk(edt_Mobile->text())};
}

void TFrame_Brelon::SetEdits(const CoverEdits& edits) {
  edt_Year->setText(ToQString(edits.year));
  edt_UnitNo->setText(ToQString(edits.unitNo));
  edt_UnitName->setText(ToQString(edits.unitName));
  edt_UnitLeader->setText(ToQString(edits.unitLeader));
  edt_Reporter->setText(ToQString(edits.reporter));
  edt_Time->setText(ToQString(edits.time));
  edt_Tel->setText(ToQString(edits.tel));
  edt_Mobile->setText(ToQString(edits.mobile));
}

QLineEdit* TFrame_Brelon::EditOf(CoverEdit edit) const {
  switch (edit) {
    case CoverEdit::Year: return edt_Year;
    case CoverEdit::UnitName: return edt_UnitName;
    case CoverEdit::UnitLeader: return edt_UnitLeader;
    case CoverEdit::Reporter: return edt_Reporter;
    case CoverEdit::Time: return edt_Time;
    case CoverEdit::Tel: return edt_Tel;
    case CoverEdit::Mobile: return edt_Mobile;
  }
  // Reached only by a value that has no case above; the year edit stands in, so the result is not
  // null.
  return edt_Year;
}

void TFrame_Brelon::LoadCover() { SetEdits(store_.Load()); }

bool TFrame_Brelon::SaveCover() {
  const CoverEdits edits = Edits();
  // The whole cover is compared, not just the edit at fault: after a refused date, leaving the
  // telephone edit unchanged ends here silently, while one new character in any edit brings a
  // fresh attempt.
  if (told_ && *told_ == edits) return false;
  std::optional<CoverTextTooLong> tooLong;
  CoverSaveResult result;
  try {
    // The length test comes before Save, so a text that is too long leaves the stored cover as it
    // was.
    tooLong = store_.FirstTooLong(edits);
    if (tooLong) {
      Refuse(platform::TextTooLongMessage(tooLong->column, tooLong->width), EditOf(tooLong->edit));
      return false;
    }
    result = store_.Save(edits);
  } catch (const std::exception& error) {
    Refuse(platform::Gbk("封面未能保存到“封面信息”：") + "\r\n" + error.what(), nullptr);
    return false;
  }
  // The settings error is looked at first; if the date was not stored either, this message is the
  // one the user gets.
  if (!result.settingsError.empty()) {
    Refuse(result.settingsError, nullptr);
    return false;
  }
  // A date that names no day is not stored; the rest of the cover is.
  if (!result.dateStored) {
    Refuse(platform::Gbk("‘报出时间’须为有效日期，如 2015年01月10日，“") + edits.time + platform::Gbk("”未被保存!"),
           edt_Time);
    return false;
  }
  // After a success the memory is emptied, so texts that failed earlier are tried and told anew if
  // they come back.
  told_.reset();
  return true;
}

void TFrame_Brelon::Refuse(const std::string& message, QLineEdit* edit) {
  // Set before the message box opens: should SaveCover run again while the box is up, it finds the
  // same texts and returns without a second message.
  told_ = Edits();
  platform::Dialogs().MessageBox(message, "", platform::MessageButtons::Ok, platform::MessageIcon::Error);
  // The focus is on its way elsewhere: it comes back once it has arrived.
  if (edit)
    QTimer::singleShot(0, edit, [edit] {
      // The edit is also the timer's context object, so this call is dropped if the edit is
      // destroyed before the timer fires.
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
    });
}

void TFrame_Brelon::edt_UnitNameExit() { SaveCover(); }

bool TFrame_Brelon::eventFilter(QObject* watched, QEvent* event) {
  // While the frame is not visible, a focus change saves nothing.
  if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) && isVisible()) {
    // Another window taking the focus (a message box, another program) is no leave.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edt_UnitNameExit();
  }
  // The event is passed on, not swallowed, so the edit still does its own focus-out work.
  return QWidget::eventFilter(watched, event);
}

}  // namespace tools::cover_register
