/*
 * Builds the main window and connects its commands. Two tables of definitions become the menu bar
 * and the tool buttons, and MakeAction records each governed action in governed_ under its
 * MainItem. When TmainData reports a change, ApplyItemStates carries its item states and status
 * text over to these actions and the first status panel. One timer builds the background page once
 * after the start, another drives the clock. Closing goes through closeEvent to the exit
 * confirmation, and from there to EndProgram.
 */
#include "stats/forms/Tmain.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QPixmap>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/system/ProgramStart.h"
#include "platform/files/WinPath.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/CloseRequestWatcher.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ScreenFit.h"
#include "stats/forms/CheckReportPrint.h"
#include "stats/forms/RightButtonFilter.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/Terrorinfo.h"
#include "stats/forms/Tsetup.h"
#include "stats/forms/Tzbwh.h"

namespace stats {


// One command of a menu or of the tool buttons. An item without `governed` is left alone by
// ApplyItemStates and keeps the state it was created with.
struct Tmain::MenuItemDef {
  const char* name;     // the item's name: the handler's name without "Click"
  const char* caption;  // UTF-8 source of the GBK caption
  std::optional<MainItem> governed;
  bool hidden = false;
  bool separatorAfter = false;
  std::function<void(Tmain&)> run;  // empty: its form is not part of the program yet
};

// One button of the menu bar with its menu. Without `governed` it becomes systemBar_, which the
// item states do not touch.
struct Tmain::BarDef {
  const char* name;
  const char* caption;
  std::optional<MainItem> governed;
  std::vector<MenuItemDef> items;  // none: the button runs `run` itself
};

namespace {

// Makes a command that starts a program from the program folder. The line is cut at its first
// blank: "Brelon.dll DontCloseZUR" gives the file Brelon.dll and the argument DontCloseZUR;
// whatever follows the first blank stays in one piece. The second byte of a GBK character is never
// a blank, so the cut cannot split one. Only the pointer is captured, so pass a string literal.
std::function<void(Tmain&)> Tool(const char* commandLine) {
  return [commandLine](Tmain& main) {
    const std::string line = platform::Gbk(commandLine);
    const size_t blank = line.find(' ');
    platform::StartProgram(main.Data().exeDir() + line.substr(0, blank),
                           {blank == std::string::npos ? std::string() : line.substr(blank + 1)});
  };
}

// Makes a command that opens a document of the program folder. As in Tool, the pointer is kept
// until the click, so the name must be a literal.
std::function<void(Tmain&)> Help(const char* fileName) {
  return [fileName](Tmain& main) { platform::OpenDocument(main.Data().exeDir() + platform::Gbk(fileName)); };
}

// Turns a member function into a command for the tables. The method is a template argument, so the
// lambda captures nothing and gets its window at the call.
template <void (Tmain::*method)()>
std::function<void(Tmain&)> Call() {
  return [](Tmain& main) { (main.*method)(); };
}

}  // namespace

Tmain::Tmain(std::string exeDir, int level, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      data_(std::make_unique<TmainData>(std::move(exeDir), level)) {
  // One constant for the window title and the CloseRequestWatcher below, so that the two cannot
  // drift apart.
  static const std::string kTitle = "Zursys";
  setObjectName("Tmain");
  setWindowTitle(QString::fromStdString(kTitle));
  // _exit runs no destructors and flushes no streams; hence the fflush here and the closing of the
  // tables in EndProgram before the call.
  exitProcess = [](int code) {
    std::fflush(nullptr);
    ::_exit(code);
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setFixedHeight(20 + 4);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Flat text buttons: their menus drop down without an arrow of their own.
  ToolBar1->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
  ToolBar2 = new QToolBar(this);
  ToolBar2->setObjectName("ToolBar2");
  ToolBar2->setIconSize(QSize(20, 20));
  ToolBar2->setFixedHeight(25 + 6);
  WebBrowser1 = new QTextBrowser(this);
  WebBrowser1->setObjectName("WebBrowser1");
  WebBrowser1->setFrameShape(QFrame::NoFrame);
  WebBrowser1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WebBrowser1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WebBrowser1->setHtml("<html></html>");  // about:blank
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  const QFont font = platform::SongTiPixelFont(14, true);
  StatusBar1->setFont(font);
  const int screenWidth = platform::AvailableClientArea(this).width();
  // The date and the time take 160 of the 190 pixels held back, which leaves 30 spare: a width of
  // 1024 gives panels of 834, 100 and 60. showEvent sets the first one again from the real client
  // area.
  const int panelWidths[] = {screenWidth - 190, 100, 60};
  for (size_t i = 0; i < statusPanels_.size(); ++i) {
    statusPanels_[i] = new QLabel(StatusBar1);
    statusPanels_[i]->setFont(font);
    statusPanels_[i]->setFixedWidth(panelWidths[i]);
    if (i > 0) statusPanels_[i]->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(statusPanels_[i]);
  }
  layout->addWidget(ToolBar1);
  layout->addWidget(ToolBar2);
  layout->addWidget(WebBrowser1, 1);
  layout->addWidget(StatusBar1);

  BuildMenuBar();
  BuildToolButtons();
  new platform::CloseRequestWatcher(this, "Tmain", kTitle);
  // The entry form, which takes right clicks, is not part of the program yet.
  QApplication::instance()->installEventFilter(new RightButtonFilter(this));

  // Fires once. The timeout is delivered by the event loop and not by start(), so the page is not
  // built in the middle of this constructor.
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { websetup(); });
  Timer1->start(100);
  Timer2 = new QTimer(this);
  connect(Timer2, &QTimer::timeout, this, [this] { UpdateClock(); });
  Timer2->start(1000);

  // The order matters: ApplyItemStates writes to the status panels and the governed actions, so
  // both must exist by now, and the callback is set before ReadSettings so that a change reported
  // while reading reaches the window.
  data_->OnStateChanged = [this] { ApplyItemStates(); };
  ApplyItemStates();
  data_->ReadSettings();
}

// The callback captures this window. data_ is the first of the private members and so the last of
// them to be destroyed; a report from it at that point would reach a window already half gone.
Tmain::~Tmain() { data_->OnStateChanged = nullptr; }

// Creates the action of one definition; `owner` becomes its parent and deletes it. The object name
// is what Action() searches for.
QAction* Tmain::MakeAction(const MenuItemDef& item, QWidget* owner) {
  auto* action = new QAction(platform::ToQString(platform::Gbk(item.caption)), owner);
  action->setObjectName(item.name);
  action->setVisible(!item.hidden);
  // There is one slot for each MainItem: a second definition with the same value would replace the
  // first, which would then no longer follow the item states.
  if (item.governed) governed_[static_cast<size_t>(*item.governed)] = action;
  // `run` is copied into the lambda because the definitions are local to the build methods and are
  // gone by the time of a click.
  if (item.run) connect(action, &QAction::triggered, this, [this, run = item.run] { run(*this); });
  return action;
}

// Builds the buttons of ToolBar1 and their menus from the table. Menu items and tool buttons share
// their handlers but have MainItems of their own, so each can be enabled separately.
void Tmain::BuildMenuBar() {
  using enum MainItem;
  const std::vector<BarDef> bars = {
      {"n_TB1", " &1.录  改 ", BarEntry, {}},
      {"n_TB2", " &2.查  询 ", BarQuery,
       {{"EditUndoItem", "常规查询", {}, false, false, Call<&Tmain::EditUndoItemClick>()},
        {"EditCutItem", "按行查询", {}, false, false, Call<&Tmain::EditCutItemClick>()},
        {"Copy2", "按列查询", {}, false, true, Call<&Tmain::Copy2Click>()},
        {"N2", "软盘数据查询", {}, true, false, Call<&Tmain::N2Click>()}}},
      {"n_TB3", " &3.校  核 ", BarCheck,
       {{"N4", "校核统计表", {}, false, false, Call<&Tmain::N4Click>()},
        {"Outline1", "显示校核结果", {}, false, true, Call<&Tmain::Outline1Click>()},
        {"TaskPane1", "打印校核结果", {}, false, false, Call<&Tmain::TaskPane1Click>()}}},
      {"n_TB4", " &4.汇总计算 ", BarCompute,
       {{"sssssss1", "报表汇总", {}, false, true, Call<&Tmain::sssssss1Click>()}, {"TrackChanges1", "计算生成", {}, false, false, Call<&Tmain::TrackChanges1Click>()}}},
      {"n_TB5", " &5.打  印 ", BarPrint,
       {{"N8", "封面打印", {}, true, false, Call<&Tmain::N8Click>()}, {"N9", "报表打印", {}, false, true, Call<&Tmain::N9Click>()},
        {"N13", "打印预览", {}, false, false, Call<&Tmain::N13Click>()}}},
      {"n_TB6", " &6.信息交换 ", BarExchange,
       {{"N18", "套表数据上报", N18, true, false, Call<&Tmain::N18Click>()},
        {"N19", "套表数据接收", N19, true, false, Call<&Tmain::N19Click>()},
        {"N20", "子表数据接收", N20, true, false, Call<&Tmain::N20Click>()},
        {"scjs1", "上报接收", scjs1, false, true, Tool("WinZUR上报接收.dll DontCloseZUR")},
        {"N22", "系统数据备份", N22, false, false, Call<&Tmain::N22Click>()},
        {"N23", "系统数据恢复", N23, false, false, Call<&Tmain::N23Click>()},
        {"N24", "备份数据删除", N24, false, true, Call<&Tmain::N24Click>()},
        {"Excel1", "报表存为Excel", Excel1, false, false, Call<&Tmain::Excel1Click>()},
        {"N10", "套表数据批量上报", {}, true, false, Call<&Tmain::N10Click>()},
        {"N11", "套表数据批量接收", {}, true, false, Call<&Tmain::N11Click>()}}},
      {"n_TB7", " &7.系  统 ", {},
       {{"N29", "套表切换", {}, false, false, Call<&Tmain::N29Click>()},
        {"N30", "套表填报单位维护", N30, false, false, Call<&Tmain::N30Click>()},
        {"N32", "系统公用单位维护", N32, false, false, Call<&Tmain::N32Click>()},
        {"N33", "子表定义维护", N33, false, false, Call<&Tmain::N33Click>()},
        {"N34", "套表定义维护", N34, false, true, Call<&Tmain::N34Click>()},
        {"N36", "子表数据清除", N36, false, false, Call<&Tmain::N36Click>()},
        {"N37", "套表数据清除", N37, false, true, Call<&Tmain::N37Click>()},
        {"N31", "Brelon", N31, false, false, Tool("Brelon.dll DontCloseZUR")},
        {"Dos1", "省部级离退休登记表", Dos1, false, false, Tool("Tarnel.dll DontCloseZUR")},
        {"dnjs1", "套表比对", dnjs1, false, true, Tool("Duvex.dll DontCloseZUR")},
        {"N20031", "２００３年报表指标说明", {}, true, true, Help("thelp.chm")},
        {"N39", "系统参数设置", {}, false, false, Call<&Tmain::N39Click>()},
        {"N40", "退出系统", {}, false, false, [](Tmain& main) { main.close(); }}}},
  };
  for (const BarDef& bar : bars) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(bar.name);
    button->setText(platform::ToQString(platform::Gbk(bar.caption)));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The toolbar wraps the button in an action whose parent is ToolBar1. ApplyItemStates
    // recognises a menu-bar button by that parent, and visibility has to be set on this action,
    // not on the button.
    QAction* barAction = ToolBar1->addWidget(button);
    barAction->setObjectName(QString(bar.name) + "Bar");
    // Holds a single bar, at present n_TB7; another one without a governed item would replace it.
    if (bar.governed) governed_[static_cast<size_t>(*bar.governed)] = barAction;
    else systemBar_ = barAction;
    // This applies to whichever bar has no items, so a second empty bar would open the entry form
    // too.
    if (bar.items.empty()) {  // ' &1.录  改 ' opens the entry form itself
      connect(button, &QToolButton::clicked, this, [this] { n_TB1Click(); });
      continue;
    }
    auto* menu = new QMenu(button);
    // Carries separatorAfter over to the next item; on the last item of a menu it has no effect.
    // In the 系统 menu the separator after dnjs1 is hidden along with N20031, and the one after
    // N20031 shows with N39, so a single line remains visible.
    bool separatorPending = false;
    for (const MenuItemDef& item : bar.items) {
      // A separator shows with the item after it.
      if (separatorPending) menu->addSeparator()->setVisible(!item.hidden);
      menu->addAction(MakeAction(item, menu));
      separatorPending = item.separatorAfter;
    }
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
  }
}

// Fills ToolBar2 with icon buttons in the order of the table.
void Tmain::BuildToolButtons() {
  using enum MainItem;
  struct ToolDef {
    MenuItemDef item;
    QStyle::StandardPixmap icon;
    // This is the flag used here, and the separatorAfter inside `item` is not read. The separator
    // is added even when its tool is hidden.
    bool separatorAfter;
  };
  const ToolDef tools[] = {
      {{"TBG01", "录改报表", TBG01, false, false, Call<&Tmain::n_TB1Click>()}, QStyle::SP_FileDialogDetailedView, false},
      {{"TBG02", "常规查询", TBG02, false, false, Call<&Tmain::EditUndoItemClick>()}, QStyle::SP_FileDialogContentsView, false},
      {{"TBG03", "软盘数据查询", TBG03, true, false, Call<&Tmain::N2Click>()}, QStyle::SP_DriveFDIcon, false},
      {{"TBG04", "校核统计表", TBG04, false, false, Call<&Tmain::N4Click>()}, QStyle::SP_DialogApplyButton, false},
      {{"TBG05", "报表汇总", TBG05, false, false, Call<&Tmain::sssssss1Click>()}, QStyle::SP_FileDialogListView, false},
      {{"TBG06", "计算生成", TBG06, false, false, Call<&Tmain::TrackChanges1Click>()}, QStyle::SP_BrowserReload, true},
      {{"TBG11", "打印预览", TBG11, false, false, Call<&Tmain::N13Click>()}, QStyle::SP_FileDialogInfoView, false},
      {{"TBG12", "封面打印", TBG12, true, false, Call<&Tmain::N8Click>()}, QStyle::SP_FileIcon, false},
      {{"TBG13", "报表打印", TBG13, false, false, Call<&Tmain::N9Click>()}, QStyle::SP_DialogSaveButton, true},
      {{"TBG21", "数据备份", TBG21, false, false, Call<&Tmain::N22Click>()}, QStyle::SP_DriveHDIcon, false},
      {{"TBG22", "数据恢复", TBG22, false, false, Call<&Tmain::N23Click>()}, QStyle::SP_DialogResetButton, true},
      {{"TBG31", "数据上报", TBG31, true, false, Call<&Tmain::N18Click>()}, QStyle::SP_ArrowUp, false},
      {{"TBG32", "数据接收", TBG32, false, false, Call<&Tmain::N19Click>()}, QStyle::SP_ArrowDown, true},
      {{"TBG41", "使用帮助", {}, false, false, Help("使用指南.chm")}, QStyle::SP_DialogHelpButton, false},
      {{"TBG42", "退出系统", {}, false, false, [](Tmain& main) { main.close(); }}, QStyle::SP_DialogCloseButton,
       false},
  };
  for (const ToolDef& tool : tools) {
    QAction* action = MakeAction(tool.item, ToolBar2);
    action->setIcon(style()->standardIcon(tool.icon));
    // The toolbar shows icons only, so the caption appears as the tooltip.
    action->setToolTip(action->text());
    ToolBar2->addAction(action);
    if (tool.separatorAfter) ToolBar2->addSeparator();
  }
}

// Searches all descendants, menus included, and gives null for an unknown name. The menu-bar
// actions carry the suffix "Bar" ("n_TB1Bar"), since the plain name belongs to the button.
QAction* Tmain::Action(const char* name) const { return findChild<QAction*>(name); }

// Null when no definition has this MainItem.
QAction* Tmain::BarAction(MainItem bar) const { return governed_[static_cast<size_t>(bar)]; }

// Slots without an action are skipped. Visibility is taken over for the menu-bar buttons alone, so
// an item defined as hidden stays hidden whatever its state says.
void Tmain::ApplyItemStates() {
  const MainItemStates& states = data_->ItemStates();
  for (size_t i = 0; i < kMainItemCount; ++i) {
    QAction* action = governed_[i];
    if (!action) continue;
    action->setEnabled(states[i].enabled);
    if (action->parent() == ToolBar1) action->setVisible(states[i].visible);
  }
  statusPanels_[0]->setText(platform::ToQString(data_->SetStatusText()));
}

// The numbers are not padded: five minutes and three seconds past nine shows as 9:5:3.
void Tmain::UpdateClock() {
  const QDate date = QDate::currentDate();
  const QTime time = QTime::currentTime();
  statusPanels_[1]->setText(QString::asprintf("%d.%d.%d", date.year(), date.month(), date.day()));
  statusPanels_[2]->setText(QString::asprintf("%d:%d:%d", time.hour(), time.minute(), time.second()));
}

void Tmain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  data_->star_bb();
  // Panel 0 takes what the date and the time leave of the window's width.
  platform::FillAvailableArea(this, [this](const QRect& client) { statusPanels_[0]->setFixedWidth(client.width() - 190); });
  // Fills the panels at once; the first tick of Timer2 comes a second after its start.
  UpdateClock();
}

// Can be called repeatedly. setHtml replaces the document together with its root frame format, so
// ShowPicture has to follow it.
void Tmain::websetup() {
  const BackgroundPage page = data_->websetup();
  WebBrowser1->setHtml(platform::ToQString(page.Html(platform::WinPathToLinux)));
  ShowPicture(page.picturePath);
  const std::string musicFile = platform::WinPathToLinux(page.musicPath);
  // Without a usable music file a running player is stopped but kept for a later call.
  if (page.musicPath.empty() || !std::filesystem::is_regular_file(musicFile)) {
    if (music_) music_->stop();
    return;
  }
  // The player and its output are created with the first playable file and reused afterwards; both
  // belong to the window.
  if (!music_) {
    music_ = new QMediaPlayer(this);
    musicOutput_ = new QAudioOutput(this);
    music_->setAudioOutput(musicOutput_);
    music_->setLoops(QMediaPlayer::Infinite);
  }
  music_->setSource(QUrl::fromLocalFile(QString::fromStdString(musicFile)));
  music_->play();
}

// The browser's document takes no body picture: the picture becomes the background
// of its root frame, tiled over the whole window as a page's body picture is.
void Tmain::ShowPicture(const std::string& picturePath) {
  if (picturePath.empty()) return;
  const QPixmap picture(QString::fromStdString(platform::WinPathToLinux(picturePath)));
  // An unreadable picture leaves the page as its HTML made it.
  if (picture.isNull()) return;
  QTextFrame* root = WebBrowser1->document()->rootFrame();
  // frameFormat() returns a copy, so the change takes effect only through setFrameFormat.
  QTextFrameFormat format = root->frameFormat();
  format.setBackground(QBrush(picture));
  root->setFrameFormat(format);
}

// Returns true after telling the user that there is no report. False guarantees that errorinfoForm
// is set and its text is not empty, which both callers rely on when they use the form unchecked.
bool Tmain::CheckReportMissing() {
  static const std::string kNoReport = platform::Gbk("\r\n 尚未执行校核统计表！  \r\n");
  static const std::string kCaption = platform::Gbk("系统提示");
  if (errorinfoForm && !errorinfoForm->reportText.empty()) return false;
  platform::Dialogs().MessageBox(kNoReport, kCaption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  return true;
}

void Tmain::Outline1Click() {
  if (!CheckReportMissing()) errorinfoForm->showerrinfo();
}

void Tmain::TaskPane1Click() {
  if (CheckReportMissing()) return;
  // Nothing is printed unless PrinterSetup returns true.
  if (platform::Dialogs().PrinterSetup({})) PrintCheckReport(errorinfoForm->reportText);
}

void Tmain::N33Click() {
  static const std::string kNoSet = platform::Gbk("套表编号为空,请运行套表维护!");
  if (data_->setNo().empty()) platform::Dialogs().ShowMessage(kNoSet);
  else if (zbwhForm) zbwhForm->exec();
  // Runs in every case, also after the message and without a form.
  data_->star_bb();
}

void Tmain::N39Click() {
  if (setupForm) setupForm->exec();
}

void Tmain::closeEvent(QCloseEvent* event) {
  // 退出系统 in the menu and among the tool buttons calls close() and so arrives here too. Without a
  // quitForm the request has no effect.
  event->ignore();  // the window never closes by itself
  if (quitForm && quitForm->exec() == QDialog::Accepted) EndProgram();
}

void Tmain::EndProgram() {
  // Must come before exitProcess, which by default does not return and runs no destructors that
  // could close the tables.
  data_->CloseTables();
  exitProcess(0);
}

}  // namespace stats
