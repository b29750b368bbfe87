/*
 * Puts the cover and the two registers into one window and runs the jobs that need more than one
 * of them: receiving, exporting, printing, saving as a workbook, importing persons and closing.
 * The work mode, fixed at construction, decides whether the cover or the registers are visible;
 * the frames exist in both modes and share one connection. The job handlers catch exceptions and
 * turn them into messages. Closing first saves the cover or posts the grids' edits, then checks
 * the registers' rows, and can be refused at each of these steps.
 */
#include "tools/cover_register/forms/Tfrm_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/EAbort.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/WinFile.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WorkbookPainter.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/PersonImport.h"
#include "tools/cover_register/forms/Tfrm_CheckData.h"
#include "tools/cover_register/forms/Tfrm_SelectSubSys.h"

namespace tools::cover_register {

using platform::Gbk;

// The comparison is exact and in GBK bytes; any other text, an empty one included, selects the
// cover mode.
bool IsRegisterMode(const std::string& workMode) { return workMode == Gbk("登记表管理"); }

Tfrm_Main::Tfrm_Main(std::string workMode, std::string exeDir, int valueWidth, HiddenGesture::Clock clock,
                     QWidget* parent)
    : QMainWindow(parent), registerMode_(IsRegisterMode(workMode)), exeDir_(exeDir), gesture_(std::move(clock)) {
  setObjectName("frm_Main");
  global_ = std::make_unique<CGlobalVariant>(exeDir);
  // The frames receive this function, not the connection. It reads global_ through the window, so
  // global_ has to be there as long as a frame may call it.
  auto connection = [this] { return global_->GetSharedConnection(); };

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setStyleSheet("QTabBar::tab { height: 40px; }");
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  Frame_Brelon1 = new TFrame_Brelon(connection, exeDir, TabSheet1);
  // Hidden but still in use: LoadCover fills the edit, SaveCover reads it, and the registers take
  // the unit code from it.
  Frame_Brelon1->Label6->hide();
  Frame_Brelon1->edt_UnitNo->hide();
  // The registers read the cover's unit at the moment of use.
  auto cover = [this] {
    return RegisterLogic::CoverUnit{platform::ToGbk(Frame_Brelon1->edt_UnitNo->text()),
                                    platform::ToGbk(Frame_Brelon1->edt_UnitName->text())};
  };
  Frame_LXInfo1 = new TFrame_RegisterInfo(RegisterKind::LX, connection, cover, valueWidth, TabSheet2);
  Frame_TXInfo1 = new TFrame_RegisterInfo(RegisterKind::TX, connection, cover, valueWidth, TabSheet3);
  for (auto [sheet, frame] : {std::pair<QWidget*, QWidget*>{TabSheet1, Frame_Brelon1}, {TabSheet2, Frame_LXInfo1},
                              {TabSheet3, Frame_TXInfo1}}) {
    auto* fill = new QVBoxLayout(sheet);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame);
  }
  PageControl1->addTab(TabSheet1, QStringLiteral(" 封面"));
  PageControl1->addTab(TabSheet2, QStringLiteral("省部级离休干部登记表"));
  PageControl1->addTab(TabSheet3, QStringLiteral("省部级退休干部登记表"));
  layout->addWidget(PageControl1, 1);

  Panel4 = new QWidget(central);
  Panel4->setObjectName("Panel4");
  Panel4->setFixedHeight(41);
  auto button = [this](const char* name, const QString& caption, int left) {
    auto* made = new QPushButton(caption, Panel4);
    made->setObjectName(name);
    made->setGeometry(left, 8, 75, 25);
    return made;
  };
  btn_Print = button("btn_Print", QStringLiteral("打印"), 8);
  btn_LXImport = button("btn_LXImport", QStringLiteral("接收"), 89);
  btn_LXExport = button("btn_LXExport", QStringLiteral("上报"), 170);
  btn_Quit = button("btn_Quit", QStringLiteral("退出"), 251);
  btn_TongXinLu = button("btn_TongXinLu", QStringLiteral("打印通讯录"), 340);
  btn_TongXinLu->setFixedWidth(90);
  btn_LXExport->hide();
  btn_TongXinLu->hide();
  lbl_QuitHint = new QLabel(QStringLiteral("退出时自动保存"), Panel4);
  lbl_QuitHint->setObjectName("lbl_QuitHint");
  layout->addWidget(Panel4);
  setCentralWidget(central);

  StatusText = new QLabel(this);
  StatusText->setFixedWidth(300);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setFixedWidth(50);
  ProgressBar1->setTextVisible(false);
  statusBar()->setFont(platform::SongTiPixelFont(16));
  statusBar()->addWidget(StatusText);
  statusBar()->addWidget(ProgressBar1);

  // The actions stand in no menu, so adding them to the window is what makes their keys work. The
  // window context lets them act wherever in the window the focus is.
  auto action = [this](const QList<QKeySequence>& keys, void (Tfrm_Main::*handler)()) {
    auto* made = new QAction(this);
    made->setShortcuts(keys);
    made->setShortcutContext(Qt::WindowShortcut);
    connect(made, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    addAction(made);
  };
  action({QKeySequence("Ctrl+F")}, &Tfrm_Main::act_Ctrl_FExecute);
  action({QKeySequence("F3")}, &Tfrm_Main::acrl_F3Execute);
  action({QKeySequence(kHiddenFirstKeys[0]), QKeySequence(kHiddenFirstKeys[1])}, &Tfrm_Main::act_HiddenKey1Execute);
  action({QKeySequence(kHiddenSecondKeys[0]), QKeySequence(kHiddenSecondKeys[1])}, &Tfrm_Main::act_HiddenKey2Execute);
  connect(btn_Quit, &QPushButton::clicked, this, [this] { close(); });
  connect(btn_LXImport, &QPushButton::clicked, this, [this] { btn_LXImportClick(); });
  connect(btn_LXExport, &QPushButton::clicked, this, [this] { btn_LXExportClick(); });
  connect(btn_Print, &QPushButton::clicked, this, [this] { btn_PrintClick(); });
  connect(btn_TongXinLu, &QPushButton::clicked, this, [this] { btn_TongXinLuClick(); });
  connect(Frame_LXInfo1->btn_SaveAsXls, &QPushButton::clicked, this, [this] { btn_SaveAsXlsClick(RegisterKind::LX); });
  connect(Frame_TXInfo1->btn_SaveAsXls, &QPushButton::clicked, this, [this] { btn_SaveAsXlsClick(RegisterKind::TX); });
  connect(Frame_LXInfo1->btn_ReadFromDB, &QPushButton::clicked, this, [this] { btn_ReadFromDBClick(RegisterKind::LX); });
  connect(Frame_TXInfo1->btn_ReadFromDB, &QPushButton::clicked, this, [this] { btn_ReadFromDBClick(RegisterKind::TX); });

  // The tabs are hidden, not removed, so the cover keeps index 0 and the registers 1 and 2. The
  // checks further down switch tabs by these numbers.
  if (!registerMode_) {
    setWindowTitle("Brelon");
    PageControl1->setTabVisible(1, false);
    PageControl1->setTabVisible(2, false);
    PageControl1->setCurrentIndex(0);
    btn_LXExport->hide();
    btn_LXImport->hide();
    // Moves up to the place of the hidden import button.
    btn_Quit->move(89, btn_Quit->y());
  } else {
    setWindowTitle(QStringLiteral("省部级离退休干部登记表管理"));
    PageControl1->setTabVisible(0, false);
    PageControl1->setCurrentIndex(1);
  }
  // QRect::right() is left + width - 1, hence the added 1 before the gap of 5. The hint starts at
  // 89 + 75 + 5 = 169 in cover mode and at 251 + 75 + 5 = 331 in register mode.
  lbl_QuitHint->setGeometry(btn_Quit->geometry().right() + 1 + 5, 8, 120, 25);
}

// Left to the base class, the frames would be deleted after the members, when global_ is already
// gone. That is why the tabs are deleted here by hand, after both data sets have been closed.
Tfrm_Main::~Tfrm_Main() {
  Frame_LXInfo1->Logic().DataSet().Close();
  Frame_TXInfo1->Logic().DataSet().Close();
  // The frames go while the shared connection they use is still there (an edit that
  // loses the focus on the way saves the cover).
  delete PageControl1;
}

// The cover comes first, so the unit is already in its edits when the registers load and may ask
// for it.
void Tfrm_Main::LoadAll() {
  Frame_Brelon1->LoadCover();
  Frame_LXInfo1->ReloadRecords();
  Frame_TXInfo1->ReloadRecords();
}

// One step of the progress bar, which wraps at its end; the window repaints between
// the steps of long work, at most every 50 ms, so that the work is not spent on
// repainting. A step while one runs is refused.
void Tfrm_Main::StepProgress() {
  // Running the pump can deliver events that lead back here; the flag keeps such a call from
  // starting a second pump inside the first.
  if (stepping_) return;
  stepping_ = true;
  // With a maximum of 100, 98 goes to 99, and 99 goes to 0 because 99 + 1 reaches the maximum.
  ProgressBar1->setValue(ProgressBar1->value() + 1 >= ProgressBar1->maximum() ? 0 : ProgressBar1->value() + 1);
  pump_.Run();
  stepping_ = false;
}

bool Tfrm_Main::CheckCoverComplete() {
  const auto empty = FirstEmptyCoverEdit(Frame_Brelon1->Edits());
  if (!empty) return true;
  platform::Dialogs().ShowMessage(CoverEditMessage(*empty));
  // The cover tab must be in front before the focus is set, since an edit on a tab at the back
  // cannot take it at once.
  PageControl1->setCurrentIndex(0);
  Frame_Brelon1->EditOf(*empty)->setFocus();
  return false;
}

// Built anew for each job, with the connection and the registers' logic as they are at that
// moment.
ReportExchange Tfrm_Main::Exchange() {
  return ReportExchange(exeDir_, global_->GetSharedConnection(), Frame_LXInfo1->Logic(), Frame_TXInfo1->Logic());
}

void Tfrm_Main::btn_LXImportClick() {
  try {
    Exchange().Receive();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("接收"), error);
  }
}

void Tfrm_Main::btn_LXExportClick() {
  // The cover has to be complete only in cover mode; in register mode its tab is not shown.
  if (!registerMode_ && !CheckCoverComplete()) return;
  try {
    Tfrm_CheckData check(exeDir_, this);
    const int result = check.CompareWithStatistics(platform::ToGbk(Frame_Brelon1->edt_Year->text()),
                                                   Frame_LXInfo1->Logic().DataSet(),
                                                   Frame_TXInfo1->Logic().DataSet());
    // With 0 the export goes on and the dialog is not shown. With 1 the report is shown and the
    // export ends there, even after the dialog is closed. With -1 it ends without the report.
    if (result == 1) check.exec();
    if (result != 0) return;
    Exchange().Export();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("报送"), error);
  }
}

WorkbookJobs Tfrm_Main::Jobs() {
  // The progress callback points back to this window; the handlers use the object as a temporary,
  // so it does not outlive the call.
  return WorkbookJobs(exeDir_, global_->GetSharedConnection(), [this] { StepProgress(); });
}

void Tfrm_Main::StartWorkbookJob() {
  StatusText->setText(QStringLiteral("正在生成报表，请稍候..."));
  ProgressBar1->setValue(0);
  // Lets the status text be painted now, before the job occupies the thread.
  QCoreApplication::processEvents();
}

void Tfrm_Main::EndWorkbookJob() {
  StatusText->clear();
  ProgressBar1->setValue(0);
}

void Tfrm_Main::btn_PrintClick() {
  StartWorkbookJob();
  const std::string path = WorkbookJobs::TemporaryWorkbookPath();
  // Stays empty when the preparation throws. The status line is thus reset on both paths, and the
  // preview is skipped after the error message.
  std::optional<platform::Workbook> book;
  try {
    book = Jobs().PreparePrint(registerMode_, {platform::ToGbk(Frame_Brelon1->edt_Year->text()),
                                               platform::ToGbk(Frame_Brelon1->edt_UnitName->text())});
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("准备打印"), error);
  }
  EndWorkbookJob();
  if (!book) return;
  // The preview stands in for the window while it is up.
  hide();
  platform::PreviewWorkbook(*book, platform::ToGbk(windowTitle()), nullptr);
  show();
  platform::WinDeleteFile(path);
}

void Tfrm_Main::btn_TongXinLuClick() {
  StartWorkbookJob();
  try {
    Jobs().ShowAddressBook();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("打印通讯录"), error);
  }
  EndWorkbookJob();
}

void Tfrm_Main::btn_SaveAsXlsClick(RegisterKind kind) {
  TFrame_RegisterInfo* frame = kind == RegisterKind::LX ? Frame_LXInfo1 : Frame_TXInfo1;
  try {
    // The register's current search condition goes along with the unit name.
    Jobs().SaveRegisterAsXls(kind, platform::ToGbk(Frame_Brelon1->edt_UnitName->text()),
                             frame->Logic().SearchCommand());
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("另存为xls"), error);
  }
}

void Tfrm_Main::btn_ReadFromDBClick(RegisterKind kind) {
  TFrame_RegisterInfo* frame = kind == RegisterKind::LX ? Frame_LXInfo1 : Frame_TXInfo1;
  // Declared outside because the dialog ends with the first try block. The two blocks also give a
  // failure to list the subsystems and a failure to import their own captions.
  std::string path;
  try {
    Tfrm_SelectSubSys dialog(this, exeDir_, Gbk(kind == RegisterKind::LX ? "离休子系统" : "退休子系统"));
    if (dialog.exec() != QDialog::Accepted) return;
    path = dialog.ChosenPath();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取子系统列表"), error);  // the subsystem list cannot be read
    return;
  }
  try {
    const int count = frame->Logic().ImportPersons(path);
    // A count of 0 is still reported; a negative one passes without a message.
    if (count >= 0) platform::Dialogs().ShowMessage(PersonImportMessage(kind, count));
  } catch (const platform::EAbort&) {
    // the duplicate question answered No: the row stays in editing
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("导入人员"), error);
  }
}

void Tfrm_Main::act_Ctrl_FExecute() {
  // In cover mode both registers are hidden, so there is nothing to search.
  if (!registerMode_) return;
  if (PageControl1->currentWidget() == TabSheet2) Frame_LXInfo1->FindByName();
  else if (PageControl1->currentWidget() == TabSheet3) Frame_TXInfo1->FindByName();
}

void Tfrm_Main::acrl_F3Execute() {
  if (!registerMode_) return;
  if (PageControl1->currentWidget() == TabSheet2) Frame_LXInfo1->FindAgain();
  else if (PageControl1->currentWidget() == TabSheet3) Frame_TXInfo1->FindAgain();
}

void Tfrm_Main::act_HiddenKey1Execute() { gesture_.FirstKey(); }

void Tfrm_Main::act_HiddenKey2Execute() {
  // SecondKey is asked first, so the gesture takes note of the key in register mode too. Being
  // hidden is passed on as the new visibility, which makes this a toggle: one completed gesture
  // shows the button, the next hides it.
  if (gesture_.SecondKey() && !registerMode_) btn_TongXinLu->setVisible(btn_TongXinLu->isHidden());
}

// Asks whether to close over input that could not be saved; No keeps the window.
bool Tfrm_Main::LeaveUnsaved(const char* question) {
  return platform::Dialogs().MessageBox(Gbk(question), Gbk("提示"), platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Question, 1) == platform::MessageAnswer::Yes;
}

// Decides whether the window may close, and may post or drop edits on the way. The order matters:
// typed rows are settled first, so the completeness checks judge the rows as they will remain.
bool Tfrm_Main::FormCloseAllowed() {
  // SaveCover also gives false, without a message, for texts it has already refused; the question
  // then comes alone.
  if (!registerMode_) return Frame_Brelon1->SaveCover() || LeaveUnsaved("封面未能保存，是否放弃修改并退出？");
  // The rows being typed are posted first, through the grids as any leave posts them.
  std::vector<TFrame_RegisterInfo*> unsaved;
  for (TFrame_RegisterInfo* frame : {Frame_LXInfo1, Frame_TXInfo1})
    if (!frame->wwDBGrid1->SettleEdits()) unsaved.push_back(frame);
  if (!unsaved.empty()) {
    // Brings up the first register with unsaved input, so the user sees what the question is
    // about.
    PageControl1->setCurrentIndex(unsaved.front() == Frame_LXInfo1 ? 1 : 2);
    if (!LeaveUnsaved("登记表中有未能保存的修改，是否放弃这些修改并退出？")) return false;
    // Dropped only after a Yes to the question; a No has already returned with the edits
    // untouched.
    for (TFrame_RegisterInfo* frame : unsaved) frame->wwDBGrid1->Model()->CancelEdit();
  }
  // The registers are checked one after the other, so if both have incomplete rows the user hears
  // of the second at a later attempt.
  if (!Frame_LXInfo1->Logic().AllRowsComplete()) {
    PageControl1->setCurrentIndex(1);
    platform::Dialogs().ShowMessage(Frame_LXInfo1->Logic().Info().incompleteMessage);
    return false;
  }
  if (!Frame_TXInfo1->Logic().AllRowsComplete()) {
    PageControl1->setCurrentIndex(2);
    platform::Dialogs().ShowMessage(Frame_TXInfo1->Logic().Info().incompleteMessage);
    return false;
  }
  return true;
}

void Tfrm_Main::closeEvent(QCloseEvent* event) {
  // Starts as true, so a failure other than EAbort is reported and the window still closes; a
  // refusal needs an explicit false.
  bool allowed = true;
  try {
    allowed = FormCloseAllowed();
  } catch (const platform::EAbort&) {
    allowed = false;  // a row being edited was kept in editing (the duplicate question)
  } catch (const std::exception& error) {
    platform::Dialogs().ReportError(platform::RefusalText(Gbk("保存记录"), error));
  }
  if (allowed) event->accept();
  else event->ignore();
}

}  // namespace tools::cover_register
