/*
 * Builds a small panel that is a child of the dialog and takes it through two states: the waiting
 * text alone, then a label and a bar in its place once a job knows its row count. The job runs on
 * the window's own thread, so the methods paint by themselves, with repaint for the two states and
 * a filtered event loop for the bar. StartRows must come before ShowRow, which compares with the
 * maximum it sets.
 */
#include "shell/maintenance/forms/BackupProgressPanel.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/qt/CaptionStrip.h"
#include "platform/qt/QtText.h"

namespace shell {

BackupProgressPanel::BackupProgressPanel(QWidget* dialog, const char* waitText, const char* progressText)
    : QFrame(dialog) {
  setObjectName("pnlProgress");
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  pnlProgressCaption = new platform::CaptionStrip(this, this);
  pnlProgressCaption->setObjectName("pnlProgressCaption");
  pnlProgressCaption->setFixedHeight(10);
  pnlProgressCaption->setStyleSheet("background: navy;");
  WaitLabel = new QLabel(platform::Text(waitText), this);
  Label8 = new QLabel(platform::Text(progressText), this);
  Label8->setObjectName("Label8");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 8);
  layout->addWidget(pnlProgressCaption);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 8, 12, 4);
  body->addWidget(WaitLabel);
  body->addWidget(Label8);
  body->addWidget(ProgressBar1);
  layout->addLayout(body);
  Label8->hide();
  ProgressBar1->hide();
  setFixedWidth(280);
  adjustSize();
  hide();
}

void BackupProgressPanel::ShowCentred() {
  const QWidget* dialog = parentWidget();
  // In the dialog's own coordinates: a dialog 400 wide puts this 280 wide panel at x = 60.
  move((dialog->width() - width()) / 2, (dialog->height() - height()) / 2);
  show();
  raise();
  repaint();
}

void BackupProgressPanel::StartRows(int total) {
  WaitLabel->hide();
  Label8->show();
  ProgressBar1->setRange(0, total);
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  adjustSize();
  parentWidget()->repaint();
}

void BackupProgressPanel::ShowRow(int position) {
  if (!gate_.Due() && position != ProgressBar1->maximum()) return;
  ProgressBar1->setValue(position);
  // User input stays queued, so no click can start something else in the middle of the job.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace shell
