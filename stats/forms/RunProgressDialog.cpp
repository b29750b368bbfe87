/*
 * Builds the progress window and connects a formula run to it through hooks. Showing the window
 * starts a timer whose handler, supplied by the derived class, does the run; the hooks then move
 * the bar, pump events and report a cancel. `running` links the two sides: it starts false, so the
 * handler must set it before the run first asks whether it is cancelled.
 */
#include "stats/forms/RunProgressDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <ctime>

#include "platform/qt/QtText.h"

namespace stats {

namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

RunProgressDialog::RunProgressDialog(const std::string& caption, const std::string& busyText,
                                     const std::string& cancelCaption, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(platform::ToQString(caption));
  setModal(true);
  Label1 = new QLabel("0%", this);
  Label2 = new QLabel("100%", this);
  Label4 = new QLabel(platform::ToQString(busyText), this);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  button1 = new QPushButton(platform::ToQString(cancelCaption), this);
  button1->setObjectName("button1");
  auto* layout = new QGridLayout(this);
  layout->addWidget(Label4, 0, 0, 1, 3);
  layout->addWidget(Label3, 1, 0, 1, 3);
  layout->addWidget(Label1, 2, 0);
  layout->addWidget(ProgressBar1, 2, 1);
  layout->addWidget(Label2, 2, 2);
  layout->addWidget(button1, 3, 1, Qt::AlignCenter);
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  // Single shot, so each showing starts the run once.
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(button1, &QPushButton::clicked, this, [this] { button1Click(); });
}

void RunProgressDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Timer1->start();
}

FormulaRunHooks RunProgressDialog::Hooks() {
  FormulaRunHooks hooks;
  hooks.now = LocalNow;
  hooks.start = [this](int steps) {
    // At least 1, because a range of 0 to 0 turns a QProgressBar into a busy indicator.
    ProgressBar1->setRange(0, std::max(steps, 1));
    ProgressBar1->setValue(0);
  };
  hooks.step = [this](const std::string& label) {
    Label3->setText(platform::ToQString(label));
    // Steps beyond the announced count leave the bar full: with 3 steps, a fourth call stays at 3.
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    pump_.Run();
  };
  hooks.cancelled = [this] {
    // Events are pumped before the flag is read, so a waiting click on cancel can take effect at
    // this check.
    pump_.Run();
    return !running;
  };
  return hooks;
}

}  // namespace stats
