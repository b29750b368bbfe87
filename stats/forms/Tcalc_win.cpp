#include "stats/forms/Tcalc_win.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <ctime>

#include "platform/Gbk.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "stats/forms/MessagePump.h"
#include "stats/FormulaRun.h"
#include "stats/SubTableGrids.h"
#include "stats/TmainData.h"

namespace stats {

namespace {

QString Caption(const char* utf8) { return platform::ToQString(platform::Gbk(utf8)); }

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

Tcalc_win::Tcalc_win(TmainData& main, QWidget* parent)
    : QDialog(parent),
      main_(main),
      cache_(main.exeDir(),
             [&main] {
               static const std::string number = platform::Gbk("编号");
               return main.data.FieldByName(number)->AsInteger();
             }),
      engine_(SharedSubTableGrids(), &cache_) {
  setObjectName("calc_win");
  setWindowTitle(Caption("计算统计表"));
  setModal(true);
  Label1 = new QLabel("0%", this);
  Label2 = new QLabel("100%", this);
  Label4 = new QLabel(Caption("请稍侯,系统正在计算!"), this);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  button1 = new QPushButton(Caption("&N.取消计算"), this);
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

Tcalc_win::~Tcalc_win() = default;

void Tcalc_win::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  cache_.initcache();
  Timer1->start();
}

void Tcalc_win::closeEvent(QCloseEvent* event) {
  ProgressBar1->setValue(0);
  cache_.CloseLookupTables();
  QDialog::closeEvent(event);
}

void Tcalc_win::KeepAlive() { pump_.Run(); }

void Tcalc_win::Timer1Timer() {
  Timer1->stop();
  running = true;
  FormulaRunHooks hooks;
  hooks.now = LocalNow;
  hooks.start = [this](int steps) {
    ProgressBar1->setRange(0, std::max(steps, 1));
    ProgressBar1->setValue(0);
  };
  hooks.step = [this](const std::string& label) {
    Label3->setText(platform::ToQString(label));
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    KeepAlive();
  };
  hooks.cancelled = [this] {
    KeepAlive();
    return !running;
  };
  FormulaRun run(main_, engine_, cache_, SharedSubTableGrids());
  run.Run(hooks);
  report = run.report();
  ProgressBar1->setValue(0);
  accept();
}

}  // namespace stats
