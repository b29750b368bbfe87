#pragma once
// ExchangeJobForm: the layout the progress forms of the exchange functions share: the
// instruction, the file being copied (Label3), the progress bar between "0%" and
// "100%", the cancel button and a 100 ms timer whose first tick, after the form
// shows, runs the job. The job asks the form (ExchangeProgress) whether to go on,
// which lets pending window messages run at most every 50 ms; the cancel button
// clears the continue switch, and closes the form while no job runs.

#include <QDialog>

#include "platform/qt/MessagePump.h"

#include <optional>
#include <string>

#include "stats/ExchangeNames.h"
#include "stats/ExchangeProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace stats {

class ExchangeJobForm : public QDialog, public ExchangeProgress {
 public:
  ExchangeJobForm(const char* objectName, const char* caption, const char* instruction, const char* cancelCaption,
                  QWidget* parent);

  QLabel* Label1 = nullptr;    // 0%
  QLabel* Label2 = nullptr;    // 100%
  QLabel* fcLabel1 = nullptr;  // the instruction
  QLabel* Label3 = nullptr;    // the file being copied
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* CancelButton = nullptr;
  QTimer* Timer1 = nullptr;

  // The names of the medium's files, set by the caller before showing.
  std::optional<ExchangeNames> names;
  // The continue switch.
  bool proceed = true;

  void ShowFile(const std::string& winPath) override;
  void SetRange(int maximum) override;
  void SetPosition(int position) override;
  bool Proceed() override;

  void CancelClick();
  void reject() override { CancelClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The job, run by the first timer tick; it closes the form when done.
  virtual void Run() = 0;
  // Closes the tables the job used.
  virtual void CloseTables() {}
  // Lets the window paint and take the cancel, at most every 50 ms.
  void KeepAlive();

  // A job runs: the cancel button only clears the continue switch.
  bool running_ = false;

 private:
  void Timer1Timer();

  platform::MessagePump pump_;
};

}  // namespace stats
