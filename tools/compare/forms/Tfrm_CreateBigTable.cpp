/*
 * Builds the big table of one year in a workbook shown on a tab, and lets the user save it or run
 * Word reports on the same year and connection. The constructor loads the book and wires the
 * buttons; the first showing starts a short timer, whose handler runs the builder into the book
 * and reloads the view. The build disables the buttons and enables them again if it succeeds. The
 * three report buttons also stay hidden until a two-key gesture is completed.
 */
#include "tools/compare/forms/Tfrm_CreateBigTable.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"
#include "tools/common/CDataOperate.h"
#include "tools/compare/BigTableBuilder.h"
#include "tools/compare/BigTableWorkbook.h"

namespace tools::compare {

using platform::Gbk;
using platform::Text;

Tfrm_CreateBigTable::Tfrm_CreateBigTable(QWidget* owner, std::string year,
                                         platform::access::TADOConnection* connection, tools::HiddenGesture::Clock clock)
    : QDialog(owner), year_(std::move(year)), connection_(connection), gesture_(std::move(clock)) {
  setObjectName("frm_CreateBigTable");
  setWindowTitle("");
  // The book is filled before TF1Book is created, whose constructor already reads the sheets,
  // merges and sizes from it.
  book_.SetBook(BigTableWorkbook());

  PageControl1 = new QTabWidget(this);
  F1Book1 = new TF1Book(book_);
  PageControl1->addTab(F1Book1, Text("大数表"));
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);

  btn_SaveAsXls = new QPushButton(Text("另存为xls"), this);
  btn_Word_LX = new QPushButton(Text("分地区离休情况"), this);
  btn_Word_Simple = new QPushButton(Text("统计主要数据"), this);
  btn_Word_Description = new QPushButton(Text("汇总表说明"), this);
  auto* panel1 = new QHBoxLayout;
  panel1->addStretch();
  for (QPushButton* button : {btn_Word_LX, btn_Word_Simple, btn_Word_Description, btn_SaveAsXls})
    panel1->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(panel1);
  layout->addWidget(StatusBar1);

  WordReportButtons::Window window;
  // The report code reaches the buttons and the status bar through these callbacks. Captions cross
  // as GBK text, and the structure must be complete before it is moved into reports_.
  window.enableButtons = [this](bool on) { EnableButtons(on); };
  window.enableLx = [this](bool on) { btn_Word_LX->setEnabled(on); };
  window.lxCaption = [this] { return platform::ToGbk(btn_Word_LX->text()); };
  window.setLxCaption = [this](const std::string& text) { btn_Word_LX->setText(platform::ToQString(text)); };
  window.status = [this](const std::string& text) { StatusBar1->showMessage(platform::ToQString(text)); };
  window.pendingEvents = [this] { PendingEvents(); };
  reports_ = std::make_unique<WordReportButtons>(connection_, year_, std::move(window));
  connect(btn_SaveAsXls, &QPushButton::clicked, this, [this] { btn_SaveAsXlsClick(); });
  connect(btn_Word_LX, &QPushButton::clicked, this, [this] { reports_->btn_Word_LXClick(); });
  connect(btn_Word_Simple, &QPushButton::clicked, this, [this] { reports_->btn_Word_SimpleClick(); });
  connect(btn_Word_Description, &QPushButton::clicked, this, [this] { reports_->btn_Word_DescriptionClick(); });

  // The gesture's two shortcuts, each also in its Ctrl+Shift form.
  act_HiddenKey1 = new QAction(this);
  act_HiddenKey1->setShortcuts({QKeySequence(tools::kHiddenFirstKeys[0]), QKeySequence(tools::kHiddenFirstKeys[1])});
  connect(act_HiddenKey1, &QAction::triggered, this, [this] { act_HiddenKey1Execute(); });
  act_HiddenKey2 = new QAction(this);
  act_HiddenKey2->setShortcuts({QKeySequence(tools::kHiddenSecondKeys[0]), QKeySequence(tools::kHiddenSecondKeys[1])});
  connect(act_HiddenKey2, &QAction::triggered, this, [this] { act_HiddenKey2Execute(); });
  // An action's shortcuts work only once it belongs to a widget, so both are added to the dialog
  // though no menu shows them.
  addAction(act_HiddenKey1);
  addAction(act_HiddenKey2);

  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  resize(900, 600);
}

void Tfrm_CreateBigTable::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The work starts once, after the window has painted.
  if (!started_) {
    // A dialog that is hidden and shown again gets another show event; the flag keeps that from
    // building the table a second time.
    started_ = true;
    Timer1->start();
  }
}

void Tfrm_CreateBigTable::PendingEvents() { pump_.Run(); }

void Tfrm_CreateBigTable::Timer1Timer() {
  Timer1->stop();
  for (QPushButton* button : {btn_Word_LX, btn_Word_Simple, btn_Word_Description}) button->hide();
  // The builder's OnStep lets pending events run, so a click during the build could otherwise save
  // or report on a half-filled book.
  EnableButtons(false);
  BigTableBuilder builder(connection_, year_);
  builder.OnStatus = [this](const std::string& text) { StatusBar1->showMessage(platform::ToQString(text)); };
  builder.OnStep = [this] { PendingEvents(); };
  const bool built = builder.Run(book_);
  // The view rereads tabs, merges and sizes here, after a failed build too; in that case the
  // buttons stay disabled.
  F1Book1->Reload();
  if (built) EnableButtons(true);
}

void Tfrm_CreateBigTable::EnableButtons(bool on) {
  for (QPushButton* button : {btn_SaveAsXls, btn_Word_LX, btn_Word_Simple, btn_Word_Description})
    button->setEnabled(on);
}

void Tfrm_CreateBigTable::btn_SaveAsXlsClick() {
  platform::FileRequest request;
  request.save = true;
  request.filter = "*.xlsx|*.xlsx";
  request.fileName = year_ + Gbk("离退休大数表");
  std::optional<std::string> path = platform::Dialogs().FileDialog(request);
  if (!path) return;
  // An extension the user typed is kept; a bare name such as 2012 becomes 2012.xlsx.
  if (platform::ExtractFileExt(*path).empty()) *path += ".xlsx";
  std::string error;
  if (!book_.Write(*path, &error)) tools::CDataOperate::ShowError(platform::ShownPath(*path) + ": " + error);
}

void Tfrm_CreateBigTable::act_HiddenKey1Execute() { gesture_.FirstKey(); }

void Tfrm_CreateBigTable::act_HiddenKey2Execute() {
  // A second key that the gesture does not accept changes nothing. Once shown, the buttons remain,
  // since the timer handler that hides them runs a single time.
  if (!gesture_.SecondKey()) return;
  for (QPushButton* button : {btn_Word_LX, btn_Word_Simple, btn_Word_Description}) button->show();
}

}  // namespace tools::compare
