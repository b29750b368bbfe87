#pragma once
// Tmain: the main window of the statistics program ("Zursys"): the menu bar of seven
// text buttons whose menus drop down below them, the tool buttons, the background
// page and the status bar with the current set, the date and the time. It shows the
// state of TmainData (rights, current set, item states) and hands each command to the
// form that carries it out; a command whose form the program does not have does
// nothing. Closing the window only asks the exit confirmation (TQuit); its 确定
// closes the tables and ends the program. Other programs close it by a close request
// to the window class "Tmain" and title "Zursys".

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "stats/MainItems.h"
#include "stats/TmainData.h"

class QAction;
class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QStatusBar;
class QTextBrowser;
class QTimer;
class QToolBar;

namespace stats {

class TQuit;
class Tsetup;
class Ttbqh;
class Ttbwh;
class Tzbwh;
class Tlists1;
class Tlist;
class Tdatawh;
class Tcxdh;
class Tcalc_win;
class Tlist5;
class Texcel;
class Twh1;
class Twh;
class Tcheck;
class Terrorinfo;
class Tlists2;
class Tbackup_restore;
class Ttbdatadele;
class Tclear;
class Tlist6;
class Tprview;
class Tlist1;
class Ttotal;
struct ExchangeForms;

class Tmain : public QWidget {
 public:
  // `exeDir`: the program folder (Windows form, trailing "\"); `level`: the 级别 of
  // the logged-in user. Reads the settings file.
  Tmain(std::string exeDir, int level, QWidget* parent = nullptr);
  ~Tmain() override;

  TmainData& Data() { return *data_; }

  // The forms the commands open, once they exist.
  TQuit* quitForm = nullptr;
  Tsetup* setupForm = nullptr;
  Ttbqh* tbqhForm = nullptr;
  Ttbwh* tbwhForm = nullptr;
  Tzbwh* zbwhForm = nullptr;
  Tlists1* lists1Form = nullptr;
  Tlist* listForm = nullptr;
  Tdatawh* datawhForm = nullptr;
  Tcxdh* cxdhForm = nullptr;
  Tcalc_win* calcForm = nullptr;
  Tlist5* list5Form = nullptr;
  Texcel* excelForm = nullptr;
  Twh1* wh1Form = nullptr;
  Twh* whForm = nullptr;
  Tcheck* checkForm = nullptr;
  Terrorinfo* errorinfoForm = nullptr;
  Tlists2* lists2Form = nullptr;
  Tbackup_restore* backupForm = nullptr;
  Ttbdatadele* tbdatadeleForm = nullptr;
  Tclear* clearForm = nullptr;
  Tlist6* list6Form = nullptr;
  Tprview* prviewForm = nullptr;
  Tlist1* list1Form = nullptr;
  Ttotal* totalForm = nullptr;
  ExchangeForms* exchangeForms = nullptr;

  // The unit and sub-table selection before a function: Tlist shown with the
  // function's name as caption; true when it closed with OK (data and zb filtered).
  bool SelectUnitsAndSubTables(const std::string& caption);

  // Ends the process after 确定 of the exit confirmation; tests replace it.
  std::function<void(int code)> exitProcess;

  // Rebuilds the background page and its music from the settings.
  void websetup();
  // The action of a menu item or tool button by its name ("N39", "TBG42").
  QAction* Action(const char* name) const;
  // The menu-bar button of a menu-bar item (BarEntry ... BarExchange, or "系统").
  QAction* BarAction(MainItem bar) const;
  QAction* SystemBarAction() const { return systemBar_; }
  QLabel* StatusPanel(int index) const { return statusPanels_.at(static_cast<size_t>(index)); }
  QTextBrowser* WebBrowser1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolBar* ToolBar2 = nullptr;
  QStatusBar* StatusBar1 = nullptr;

  // Commands the window carries out itself.
  void N4Click();          // 校核统计表 (TmainSelection.cpp)
  void Outline1Click();    // 显示校核结果
  void TaskPane1Click();   // 打印校核结果
  void N8Click();          // 封面打印 (TmainSetCommands.cpp)
  void N29Click();         // 套表切换
  void N33Click();         // 子表定义维护
  void N34Click();         // 套表定义维护
  void N39Click();         // 系统参数设置
  void n_TB1Click();       // 录改 (TmainEntry.cpp)
  void EditUndoItemClick();  // 常规查询
  void EditCutItemClick();   // 按行查询
  void Copy2Click();         // 按列查询
  void TrackChanges1Click();  // 计算生成 (TmainSelection.cpp)
  void Excel1Click();       // 报表存为Excel (TmainExcel.cpp)
  void N30Click();         // 套表填报单位维护 (TmainUnits.cpp)
  void N32Click();         // 系统公用单位维护
  void N22Click();         // 系统数据备份 (TmainBackupCommands.cpp)
  void N23Click();         // 系统数据恢复
  void N24Click();         // 备份数据删除
  void N36Click();         // 子表数据清除
  void N37Click();         // 套表数据清除
  void N9Click();          // 报表打印 (TmainPrint.cpp)
  void N13Click();         // 打印预览
  void sssssss1Click();       // 报表汇总 (TmainSelection.cpp)
  void N18Click();         // 套表数据上报 (TmainExchange.cpp)
  void N10Click();         // 套表数据批量上报
  void N19Click();         // 套表数据接收
  void N11Click();         // 套表数据批量接收
  void N20Click();         // 子表数据接收
  void N2Click();          // 软盘数据查询
  void UpdateClock();      // the date and time panels

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct MenuItemDef;
  struct BarDef;
  void BuildMenuBar();
  void BuildToolButtons();
  QAction* MakeAction(const MenuItemDef& item, QWidget* owner);
  void ApplyItemStates();
  void EndProgram();
  void ShowPicture(const std::string& picturePath);
  bool CheckReportMissing();

  std::unique_ptr<TmainData> data_;
  std::array<QAction*, kMainItemCount> governed_{};
  QAction* systemBar_ = nullptr;
  std::array<QLabel*, 3> statusPanels_{};
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QMediaPlayer* music_ = nullptr;
  QAudioOutput* musicOutput_ = nullptr;
};

}  // namespace stats
