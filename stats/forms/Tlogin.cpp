/*
 * Runs the login window from its first show to a decision. Showing it opens the user table, builds
 * login_ on that table and lays out the controls; a resize repeats the layout alone. Enter in the
 * password box and 确定 both end in Edit2Enter, which acts on the outcome of UserLogin::Try. Esc, 取消
 * and a close while waiting() is true go to exitProcess. Before the first show there is no login_,
 * so a try is ignored.
 */
#include "stats/forms/Tlogin.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <cmath>
#include <cstdio>

#include "engine/sql/TKORVELTable.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/UserLogin.h"
#include "stats/UserTable.h"

using platform::Text;

namespace stats {

namespace {

// Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

constexpr int kBevelHeight = 129;
constexpr int kButtonGap = 6;

}  // namespace

// Siblings stack in the order they are created, so Image1 comes first and the other controls lie
// over the picture. Positions are left to FormActivate, which builds on the sizes set here.
Tlogin::Tlogin(std::string exeDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      pasdbf(std::make_unique<korvel::TKORVELTable>()),
      exeDir_(std::move(exeDir)) {
  setObjectName("Tlogin");
  exitProcess = [](int code) {
    // _exit skips the flushing of stdio buffers, the atexit handlers and the static destructors,
    // so buffered output has to be written out first.
    std::fflush(nullptr);
    ::_exit(code);
  };
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap(":/stats/Tlogin.jpg"));
  Image1->setScaledContents(true);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Bevel1->setLineWidth(2);
  Bevel1->resize(297, kBevelHeight);
  // Two lines, the second about level with the password box (1.5 box heights lower).
  fcLabel1 = new QLabel(this);
  fcLabel1->setObjectName("fcLabel1");
  fcLabel1->setTextFormat(Qt::RichText);
  fcLabel1->setText("<p style=\"line-height: 180%; margin: 0\">" + Text("用户名：") + "<br>" +
                    Text("密&nbsp;&nbsp;码：") + "</p>");
  fcLabel1->setFont(platform::SongTiPixelFont(16, true));
  fcLabel1->setStyleSheet("color: blue;");
  fcLabel1->adjustSize();
  Edit1 = new QLineEdit(Text("ccc"), this);
  Edit1->setObjectName("Edit1");
  Edit1->setFont(platform::SongTiPixelFont(19));
  Edit1->resize(128, 26);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setFont(platform::SongTiPixelFont(19));
  Edit2->setEchoMode(QLineEdit::Password);
  Edit2->resize(128, 26);
  BitBtn1 = new QPushButton(Text("确定"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton(Text("取消"), this);
  BitBtn2->setObjectName("BitBtn2");
  Label1 = new QLabel(Text("请稍侯..."), this);
  Label1->adjustSize();
  Label1->hide();
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Edit2Enter(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { exitProcess(0); });
}

// Defined here, where UserLogin and TKORVELTable are complete types; the header only declares
// them, and unique_ptr needs the whole type to delete. login_ is declared after pasdbf, so it is
// destroyed before the table it was built on.
Tlogin::~Tlogin() = default;

// Also true before the first show, so a window closed that early still counts as a cancelled
// login.
bool Tlogin::waiting() const { return !login_ || login_->Waiting(); }

uint16_t Tlogin::level() const { return login_ ? login_->Level() : 0; }

void Tlogin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
  FormActivate();
  Edit1->setFocus();
}

void Tlogin::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormActivate();
}

// Closing the login window (the desktop's close) cancels the login as 取消 does;
// otherwise the start would wait for a login that can no longer come.
void Tlogin::closeEvent(QCloseEvent* event) {
  if (waiting()) exitProcess(0);
  QWidget::closeEvent(event);
}

void Tlogin::FormShow() {
  InstallUserTablePassword(exeDir_);
  OpenUserTable(*pasdbf, exeDir_);
  login_ = std::make_unique<UserLogin>(*pasdbf);
}

// Lays the controls out over the picture: H is the picture's height, W the width.
void Tlogin::FormActivate() {
  Image1->setGeometry(rect());
  // At least 1, because 2000 / H below divides by it.
  const int H = std::max(1, Image1->height());
  const int W = width();
  // In a window 800 x 600 the name box lands at y 342 with width 128, and the password box 39
  // pixels lower (26 * 1.5) at 381.
  Edit1->move(Edit1->x(), H * 342 / 600);
  Edit1->resize(W * 128 / 800, Edit1->height());
  Edit2->resize(Edit1->width(), Edit2->height());
  Edit2->move(Edit2->x(), Edit1->y() + static_cast<int>(std::trunc(Edit1->height() * 1.5)));
  Bevel1->move((W - Bevel1->width()) / 2, H * 324 / 600);
  // Centres label and name box as one pair in the frame. It needs the box width set above, and the
  // boxes then take their x from the label's right edge.
  fcLabel1->move(Bevel1->x() + (Bevel1->width() - fcLabel1->width() - Edit1->width()) / 2,
                 Edit1->y() + 2000 / H);
  Edit1->move(fcLabel1->x() + fcLabel1->width(), Edit1->y());
  Edit2->move(Edit1->x(), Edit2->y());
  // An earlier pass may have made the frame taller; buttonsTop is worked out from the standard
  // height.
  Bevel1->resize(Bevel1->width(), kBevelHeight);
  int buttonsTop = Bevel1->y() + Bevel1->height() - static_cast<int>(std::trunc(BitBtn1->height() * 1.5));
  // The boxes move down with the picture's height while the frame keeps its size: on
  // a tall screen the buttons stay below the password box and its label, and the
  // frame grows to hold them.
  const int below = std::max(Edit2->geometry().bottom(), fcLabel1->geometry().bottom()) + 1 + kButtonGap;
  // Example with buttons 24 high, boxes 26 high and the label ending no lower than the password
  // box: at H 1080 the frame starts at 583 and buttonsTop is 583 + 129 - 36 = 676, but below is
  // 686, so the buttons go to 686 and the frame grows to 133.
  if (buttonsTop < below) {
    buttonsTop = below;
    Bevel1->resize(Bevel1->width(), buttonsTop + BitBtn1->height() + kButtonGap - Bevel1->y());
  }
  const int half = Bevel1->width() / 2;
  BitBtn1->move(Bevel1->x() + (half - BitBtn1->width()) / 2, buttonsTop);
  BitBtn2->move(Bevel1->x() + half + (half - BitBtn1->width()) / 2, buttonsTop);
  Label1->move(Bevel1->x() + half - Label1->width() / 2, buttonsTop + 5);
}

bool Tlogin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || (watched != Edit1 && watched != Edit2)) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Without an open table the password box keeps its keys, Esc and Enter included; the name box is
  // not held back this way.
  if (watched == Edit2 && !pasdbf->Active()) return false;
  if (key == Qt::Key_Escape) {
    exitProcess(0);
    return true;
  }
  if (!IsEnter(key)) return false;
  if (watched == Edit1) Edit2->setFocus();
  else Edit2Enter();
  return true;
}

void Tlogin::Edit2Enter() {
  // Covers a click on 确定 as well, which does not pass through the event filter.
  if (!login_ || !pasdbf->Active()) return;
  switch (login_->Try(platform::ToGbk(Edit1->text()), platform::ToGbk(Edit2->text()))) {
    case UserLogin::Outcome::EmptyName:
      Edit1->setFocus();
      break;
    case UserLogin::Outcome::Failed:
      // The name stays, so only the password has to be typed again.
      Edit2->clear();
      break;
    case UserLogin::Outcome::Exhausted:
      exitProcess(0);
      break;
    case UserLogin::Outcome::LoggedIn:
      pasdbf->Close();
      BitBtn1->hide();
      BitBtn2->hide();
      // FormActivate has placed this label at the height of the buttons hidden just before, so it
      // takes their place.
      Label1->show();
      break;
  }
}

}  // namespace stats
