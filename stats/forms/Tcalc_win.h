#pragma once
// Tcalc_win: the calculation window. Shown after the unit and sub-table choice, it
// computes every chosen sub-table of every chosen unit from its formulas and saves
// it, showing the unit and table in progress; 取消计算 stops the run. It owns the
// program's formula engine and table cache, which the check rules share.

#include <QDialog>

#include "stats/forms/MessagePump.h"

#include <memory>
#include <string>

#include "stats/CalcCache.h"
#include "stats/CalcEngine.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace stats {

class TmainData;

class Tcalc_win : public QDialog {
 public:
  explicit Tcalc_win(TmainData& main, QWidget* parent = nullptr);
  ~Tcalc_win() override;

  QLabel* Label1 = nullptr;  // 0%
  QLabel* Label2 = nullptr;  // 100%
  QLabel* Label4 = nullptr;  // 请稍侯,系统正在计算!
  QLabel* Label3 = nullptr;  // the unit and table in progress
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* button1 = nullptr;  // &N.取消计算
  QTimer* Timer1 = nullptr;

  CalcEngine& engine() { return engine_; }
  CalcCache& cache() { return cache_; }

  // True while the run may go on; 取消计算 clears it.
  bool running = false;
  // The report of the last run.
  std::string report;

  void Timer1Timer();
  void button1Click() { running = false; }
  // Escape or closing the window cancels like 取消计算; the run closes the window.
  void reject() override { running = false; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Lets the window paint and take the cancel, at most every 50 ms.
  void KeepAlive();

  TmainData& main_;
  CalcCache cache_;
  CalcEngine engine_;
  MessagePump pump_;
};

}  // namespace stats
