#pragma once
// The window of a run over the chosen units and sub-tables (the calculation and the
// check of all tables): a line of text, the unit and sub-table in progress, a
// progress bar between "0%" and "100%" and a cancel button. Shown modally, it starts
// its run from a 100 ms timer; the cancel button, Escape and closing the window stop
// the run before its next step.

#include <QDialog>

#include <string>

#include "stats/FormulaRun.h"
#include "platform/qt/MessagePump.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace stats {

class RunProgressDialog : public QDialog {
 public:
  // `caption`, `busyText` and `cancelCaption` are GBK.
  RunProgressDialog(const std::string& caption, const std::string& busyText, const std::string& cancelCaption,
                    QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;  // 0%
  QLabel* Label2 = nullptr;  // 100%
  QLabel* Label4 = nullptr;  // what the run does
  QLabel* Label3 = nullptr;  // the unit and table in progress
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* button1 = nullptr;  // cancel
  QTimer* Timer1 = nullptr;

  // True while the run may go on; the cancel clears it.
  bool running = false;
  // The report of the last run.
  std::string report;

  virtual void Timer1Timer() = 0;
  void button1Click() { running = false; }
  // Escape or closing the window cancels; the run closes the window.
  void reject() override { running = false; }

 protected:
  void showEvent(QShowEvent* event) override;
  // The hooks of a run: the local clock, the progress bar and label, and the cancel,
  // which also lets the window paint and take the cancel at most every 50 ms.
  FormulaRunHooks Hooks();

 private:
  platform::MessagePump pump_;
};

}  // namespace stats
