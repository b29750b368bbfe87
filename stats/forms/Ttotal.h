#pragma once
// Ttotal: the summing window (汇总统计表). Shown after the choice in Tlist1, it adds
// the chosen units into the target unit for every chosen sub-table, showing the unit
// and table in progress; 取消汇总 stops it before the next unit. It writes the target
// through its own table on the set's data file.

#include <QDialog>

#include <string>

#include "engine/sql/TKORVELTable.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace stats {

class TmainData;

class Ttotal : public QDialog {
 public:
  explicit Ttotal(TmainData& main, QWidget* parent = nullptr);
  ~Ttotal() override;

  QLabel* Label1 = nullptr;  // 0%
  QLabel* Label2 = nullptr;  // 100%
  QLabel* Label4 = nullptr;  // 请稍侯,系统正在汇总!
  QLabel* Label3 = nullptr;  // the unit and table in progress
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* button1 = nullptr;  // &N.取消汇总
  QTimer* Timer1 = nullptr;
  korvel::TKORVELTable Table1;

  // The target as the selection's combo box holds it ("编号.单位").
  std::string targetItem;
  // True while the run may go on; 取消汇总 clears it.
  bool running = false;

  void Timer1Timer();
  void button1Click() { running = false; }
  // Escape or closing the window cancels like 取消汇总; the run closes the window.
  void reject() override { running = false; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Shows the unit and table in progress and the progress, lets the window paint and
  // take the cancel: at most every 50 ms, since a repaint per step costs more than
  // the step.
  void KeepAlive();

  TmainData& main_;
  qint64 lastPaint_ = 0;
  std::string currentLabel_;
  int stepsDone_ = 0;
};

}  // namespace stats
