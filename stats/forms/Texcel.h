#pragma once
// Texcel: the progress form of "报表存为Excel". Activated, it writes one sheet per
// chosen sub-table of the chosen unit (ExcelExport), showing the table being written
// and letting "&N.取消转换" stop after the current sheet; then the workbook is saved
// where the user says and opened, and the form closes. Closing removes the filters
// of data and zb. It also saves the entry form's query view as a one-sheet workbook
// (savefromtoexcel).

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace stats {

class Tdatawh;
class TmainData;
struct SubTableGrids;

class Texcel : public QDialog {
 public:
  Texcel(TmainData& main, SubTableGrids& grids, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;  // 请稍侯,系统正在将报表存为Excel!
  QLabel* Label3 = nullptr;  // the table being written
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button1 = nullptr;  // &N.取消转换
  QTimer* Timer1 = nullptr;

  void Timer1Timer();
  void Button1Click();
  // The entry form's query by row or column (as it shows it) as the one sheet of a
  // workbook; "保 存 Excel 文 档 完 成 !" once it is saved.
  void savefromtoexcel(Tdatawh& form);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TmainData& main_;
  SubTableGrids& grids_;
  bool continueFlag_ = false;
  bool running_ = false;
};

}  // namespace stats
