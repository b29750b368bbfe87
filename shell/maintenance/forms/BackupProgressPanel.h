#pragma once
// BackupProgressPanel: the floating panel a backup or restore dialog shows while it
// works: a navy caption strip to drag it by, the text asking the user to wait, and the
// hidden progress label and bar that a job counting rows shows instead of the text.

#include <QFrame>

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

  platform::CaptionStrip* pnlProgressCaption = nullptr;
  QLabel* WaitLabel = nullptr;
  QLabel* Label8 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
};

}  // namespace shell
