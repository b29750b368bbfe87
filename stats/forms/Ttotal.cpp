#include "stats/forms/Ttotal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/ApplicationException.h"
#include "platform/Gbk.h"
#include "platform/qt/QtText.h"
#include "stats/TotalRun.h"

namespace stats {

namespace {

QString Caption(const char* utf8) { return platform::ToQString(platform::Gbk(utf8)); }

}  // namespace

Ttotal::Ttotal(TmainData& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName("Ttotal");
  setWindowTitle(Caption("汇总统计表"));
  setModal(true);
  Label1 = new QLabel("0%", this);
  Label2 = new QLabel("100%", this);
  Label4 = new QLabel(Caption("请稍侯,系统正在汇总!"), this);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  button1 = new QPushButton(Caption("&N.取消汇总"), this);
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
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(button1, &QPushButton::clicked, this, [this] { button1Click(); });
}

Ttotal::~Ttotal() = default;

void Ttotal::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Timer1->start();
}

void Ttotal::KeepAlive() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - lastPaint_ < 50) return;
  lastPaint_ = now;
  Label3->setText(platform::ToQString(currentLabel_));
  ProgressBar1->setValue(std::min(stepsDone_, ProgressBar1->maximum()));
  QCoreApplication::processEvents();
}

void Ttotal::Timer1Timer() {
  Timer1->stop();
  running = true;
  lastPaint_ = 0;
  TotalRunHooks hooks;
  stepsDone_ = 0;
  hooks.start = [this](int steps) {
    ProgressBar1->setRange(0, std::max(steps, 1));
    ProgressBar1->setValue(0);
  };
  hooks.step = [this](const std::string& label) {
    currentLabel_ = label;
    ++stepsDone_;
    KeepAlive();
  };
  // A step lets the window take a cancel, which is asked for before every unit.
  hooks.cancelled = [this] { return !running; };
  try {
    TotalRun(main_, Table1).Run(targetItem, hooks);
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  ProgressBar1->setValue(0);
  accept();
}

}  // namespace stats
