/*
 * Runs an exchange job behind a modal progress form. Showing the form starts a timer whose tick
 * calls the derived form's Run; the job reports files and positions through the progress methods
 * and asks Proceed, which pumps messages so that a cancel click can arrive meanwhile. A click
 * during the job only clears proceed, and the job has to stop by itself.
 */
#include "stats/forms/ExchangeJobForm.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/errors/ApplicationException.h"
#include "platform/files/ShownPath.h"
#include "platform/text/Gbk.h"
#include "platform/qt/QtText.h"
#include "platform/qt/MessagePump.h"

namespace stats {
namespace {

// The width a file's path is cut to before the form is laid out, in pixels.
constexpr int kNarrowestFileLine = 400;

}  // namespace

ExchangeJobForm::ExchangeJobForm(const char* objectName, const char* caption, const char* instruction,
                                 const char* cancelCaption, QWidget* parent)
    : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(platform::ToQString(platform::Gbk(caption)));
  setModal(true);
  Label1 = new QLabel("0%", this);
  Label2 = new QLabel("100%", this);
  fcLabel1 = new QLabel(platform::ToQString(platform::Gbk(instruction)), this);
  fcLabel1->setObjectName("fcLabel1");
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  // A long path on a chosen medium never widens the form; ShowFile cuts it.
  Label3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  CancelButton = new QPushButton(platform::ToQString(platform::Gbk(cancelCaption)), this);
  CancelButton->setObjectName("CancelButton");
  auto* layout = new QGridLayout(this);
  layout->addWidget(fcLabel1, 0, 0, 1, 3);
  layout->addWidget(Label3, 1, 0, 1, 3);
  layout->addWidget(Label1, 2, 0);
  layout->addWidget(ProgressBar1, 2, 1);
  layout->addWidget(Label2, 2, 2);
  layout->addWidget(CancelButton, 3, 1, Qt::AlignCenter);
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
  resize(460, 160);
}

void ExchangeJobForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The job starts from the event loop, not from within this event, so the form can appear before
  // the work begins.
  Timer1->start();
}

void ExchangeJobForm::closeEvent(QCloseEvent* event) {
  ProgressBar1->setValue(0);
  CloseTables();
  QDialog::closeEvent(event);
}

// Reached from the button and, through reject(), from Esc. While a job runs the tables are still
// in use, so closing them and the form is left to the job.
void ExchangeJobForm::CancelClick() {
  proceed = false;
  if (running_) return;
  ProgressBar1->setValue(0);
  CloseTables();
  // The qualified call is needed: the overridden reject() leads back here and would recurse
  // without end.
  QDialog::reject();
}

void ExchangeJobForm::Timer1Timer() {
  Timer1->stop();
  // An earlier cancel may have left this false, and the form is reused.
  proceed = true;
  running_ = true;
  try {
    Run();
  } catch (...) {
    running_ = false;
    CloseTables();
    platform::HandleApplicationException(std::current_exception());
    QDialog::reject();
    return;
  }
  running_ = false;
}

void ExchangeJobForm::ShowFile(const std::string& winPath) {
  // The file as the user knows it; a path wider than the label loses its middle,
  // keeping the drive or the first folders, and the file.
  const QString path = platform::ToQString(platform::ShownPath(winPath));
  const int width = std::max(Label3->contentsRect().width(), kNarrowestFileLine);
  Label3->setText(Label3->fontMetrics().elidedText(path, Qt::ElideMiddle, width));
  Label3->setToolTip(path);
}

// A range of 0 to 0 would turn the bar into a busy indicator, so an empty job gets a maximum of 1.
void ExchangeJobForm::SetRange(int maximum) { ProgressBar1->setRange(0, std::max(maximum, 1)); }

void ExchangeJobForm::SetPosition(int position) {
  ExchangeProgress::SetPosition(position);
  // QProgressBar ignores a value beyond its range; clamped, position 12 of 10 shows a full bar.
  ProgressBar1->setValue(std::min(position, ProgressBar1->maximum()));
}

bool ExchangeJobForm::Proceed() {
  KeepAlive();
  return proceed;
}

void ExchangeJobForm::KeepAlive() { pump_.Run(); }

}  // namespace stats
