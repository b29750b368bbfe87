#pragma once
// Tfrm_Main: the cover and register tool's only window. In cover mode (Brelon) it shows
// the cover tab and saves the cover when it closes; in register mode (Tarnel) it shows
// the two register tabs, posts the rows being typed when it closes and refuses to
// close while a register row is incomplete. Input that cannot be saved (a refused
// text, a failed save or post) keeps the window open unless the user chooses to
// drop it.

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <string>

#include "platform/qt/MessagePump.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/common/HiddenGesture.h"
#include "tools/cover_register/ReportExchange.h"
#include "tools/cover_register/WorkbookJobs.h"
#include "tools/cover_register/forms/TFrame_Brelon.h"
#include "tools/cover_register/forms/TFrame_RegisterInfo.h"

namespace tools::cover_register {

// The work mode of a build: "登记表管理" (GBK) makes the register mode, any other text
// the cover mode.
bool IsRegisterMode(const std::string& workMode);

class Tfrm_Main : public QMainWindow {
 public:
  // `valueWidth`: the search rows' value box width of the build.
  Tfrm_Main(std::string workMode, std::string exeDir, int valueWidth, HiddenGesture::Clock clock = {},
            QWidget* parent = nullptr);
  ~Tfrm_Main() override;

  // The loading of FormCreate (the cover, then both registers); raises what the
  // working file raises, leaving what was loaded before.
  void LoadAll();
  bool RegisterMode() const { return registerMode_; }

  void StepProgress();
  bool CheckCoverComplete();
  void btn_LXImportClick();  // 接收
  void btn_LXExportClick();  // 上报
  void btn_PrintClick();     // 打印: the print workbook in a print preview
  void btn_TongXinLuClick();  // 打印通讯录
  // 另存为Xls of a register tab.
  void btn_SaveAsXlsClick(RegisterKind kind);
  // 从库中读取 of a register tab: persons of a chosen subsystem appended to the register.
  void btn_ReadFromDBClick(RegisterKind kind);
  void act_Ctrl_FExecute();
  void acrl_F3Execute();
  void act_HiddenKey1Execute();
  void act_HiddenKey2Execute();

  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3;
  TFrame_Brelon* Frame_Brelon1;
  TFrame_RegisterInfo *Frame_LXInfo1, *Frame_TXInfo1;
  QWidget* Panel4;
  QPushButton *btn_Print, *btn_Quit, *btn_LXImport, *btn_LXExport, *btn_TongXinLu;
  QLabel* lbl_QuitHint;
  QLabel* StatusText;
  QProgressBar* ProgressBar1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool FormCloseAllowed();
  bool LeaveUnsaved(const char* question);
  ReportExchange Exchange();
  WorkbookJobs Jobs();
  // The status text and progress of a workbook button's start, and of its end.
  void StartWorkbookJob();
  void EndWorkbookJob();

  bool registerMode_;
  std::string exeDir_;
  std::unique_ptr<CGlobalVariant> global_;
  HiddenGesture gesture_;
  bool stepping_ = false;
  platform::MessagePump pump_;  // paces the repaints between progress steps
};

}  // namespace tools::cover_register
