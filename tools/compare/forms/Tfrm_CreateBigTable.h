#pragma once
// Tfrm_CreateBigTable: the big-table window of one statistics year. 10 ms after it
// shows it builds the year's big tables and shows them on the two sheets of its
// workbook (BigTableBuilder), letting pending events run at most every 50 ms so the
// window stays live without repainting per cell; the four buttons are disabled
// meanwhile, and stay so after an error. "另存为xls" saves the workbook; the three
// Word buttons are hidden until the gesture Ctrl+Alt+F3, then Ctrl+Alt+F10 within
// 15 s, shows them.

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/qt/MessagePump.h"
#include "tools/common/HiddenGesture.h"
#include "tools/compare/F1Workbook.h"
#include "tools/compare/WordReportButtons.h"
#include "tools/compare/forms/TF1Book.h"

namespace tools::compare {

class Tfrm_CreateBigTable : public QDialog {
 public:
  // `year`: GBK digits as 统计年度 holds them. `clock`: the gesture's clock (tests).
  Tfrm_CreateBigTable(QWidget* owner, std::string year, platform::access::TADOConnection* connection,
                      tools::HiddenGesture::Clock clock = {});

  void Timer1Timer();
  void btn_SaveAsXlsClick();
  void EnableButtons(bool on);
  void act_HiddenKey1Execute();
  void act_HiddenKey2Execute();

  WordReportButtons& Reports() { return *reports_; }
  F1Workbook& Book() { return book_; }

  QPushButton* btn_SaveAsXls;
  QPushButton* btn_Word_LX;
  QPushButton* btn_Word_Simple;
  QPushButton* btn_Word_Description;
  QTabWidget* PageControl1;
  TF1Book* F1Book1;
  QStatusBar* StatusBar1;
  QTimer* Timer1;
  QAction* act_HiddenKey1;
  QAction* act_HiddenKey2;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PendingEvents();

  std::string year_;
  platform::access::TADOConnection* connection_;
  F1Workbook book_;
  tools::HiddenGesture gesture_;
  std::unique_ptr<WordReportButtons> reports_;
  platform::MessagePump pump_;
  bool started_ = false;
};

}  // namespace tools::compare
