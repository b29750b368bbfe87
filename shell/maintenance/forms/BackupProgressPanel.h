#pragma once
// BackupProgressPanel: the floating panel a backup or restore dialog shows while it
// works: a navy caption strip to drag it by, the text asking the user to wait, and the
// hidden progress label and bar that a job counting rows shows instead of the text.

#include <QFrame>

#include "platform/qt/PaceGate.h"

class QLabel;
class QProgressBar;

namespace platform {
class CaptionStrip;
}

namespace shell {

class BackupProgressPanel : public QFrame {
 public:
  // `waitText` and `progressText` as UTF-8.
  BackupProgressPanel(QWidget* dialog, const char* waitText, const char* progressText);

  // Shown in the middle of the dialog, painted at once (the job runs on this thread).
  void ShowCentred();
  // A job counting rows: the bar from 0 to `total` instead of the waiting text.
  void StartRows(int total);
  // The bar at `position`, painted at most every 50 ms (and at the end), the
  // dialog's pending paints handled then too.
  void ShowRow(int position);

  platform::CaptionStrip* pnlProgressCaption = nullptr;
  QLabel* WaitLabel = nullptr;
  QLabel* Label8 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  platform::PaceGate gate_;
};

}  // namespace shell
