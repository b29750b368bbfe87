/*
 * Rebuilds the data table from a timer tick while the form shows how far it is. Showing the form
 * starts the timer; the tick stops it, runs DataTableRebuild on the set folder and the main
 * window's tables, and keeps the outcome. Progress reports move the bar and let events through,
 * and a guard object closes the form at the end of the tick.
 */
#include "stats/forms/Tcreadbf.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "platform/qt/QtText.h"
#include "stats/TmainData.h"

namespace stats {

Tcreadbf::Tcreadbf(TmainData& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName("creadbf");
  setWindowTitle(QString::fromUtf8("重新构建数据库"));
  setModal(true);
  auto* layout = new QGridLayout(this);
  auto* wait = new QLabel(QString::fromUtf8("请稍侯,系统正在构库!"), this);
  layout->addWidget(wait, 0, 0, 1, 3, Qt::AlignHCenter);
  layout->addWidget(new QLabel(QStringLiteral("0%"), this), 1, 0);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("100%"), this), 1, 2);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  layout->addWidget(Label3, 2, 0, 1, 3, Qt::AlignHCenter);
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  resize(420, 130);
}

Tcreadbf::~Tcreadbf() = default;

// The work waits for the timer so that the form is on the screen first.
void Tcreadbf::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void Tcreadbf::FormActivate() { Timer1->start(); }

void Tcreadbf::Timer1Timer() {
  // The timer repeats every 100 ms and ShowProgress processes events, so without this stop a
  // second rebuild could start inside the first.
  Timer1->stop();
  DataTableRebuild rebuild(main_.SetFolder(), main_.zb, main_.data, main_.tmp);
  rebuild.OnProgress = [this](const std::string& label, int step, int total) { ShowProgress(label, step, total); };
  // Closing comes first whatever the rebuild raises; the error report then shows it.
  struct CloseAtEnd {
    Tcreadbf& form;
    ~CloseAtEnd() { form.close(); }
  } closeAtEnd{*this};
  // If Run throws, the assignment does not happen and lastOutcome keeps its earlier value.
  lastOutcome = rebuild.Run();
}

void Tcreadbf::ShowProgress(const std::string& label, int step, int total) {
  ProgressBar1->setMaximum(total);
  ProgressBar1->setValue(step);
  Label3->setText(platform::ToQString(label));
  QCoreApplication::processEvents();
}

void Tcreadbf::done(int result) {
  FormClose();
  QDialog::done(result);
}

void Tcreadbf::FormClose() {
  // Needed when the form closes before its first tick: no rebuild then starts behind a closed
  // form.
  Timer1->stop();
  ProgressBar1->setValue(0);
}

}  // namespace stats
