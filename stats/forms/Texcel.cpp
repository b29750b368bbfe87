/*
 * Exports report tables to a workbook in two ways. Shown as a dialog, it starts a timer whose
 * single tick runs the whole export on the GUI thread, and the progress callback pumps events so
 * that the cancel button can clear continueFlag_. Called through savefromtoexcel, it writes the
 * entry form's query as one sheet without showing itself, so done is not run.
 */
#include "stats/forms/Texcel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/ExcelExport.h"
#include "stats/ExportDelivery.h"
#include "stats/TmainData.h"
#include "stats/forms/Tdatawh.h"

using platform::Text;

namespace stats {

Texcel::Texcel(TmainData& main, SubTableGrids& grids, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), main_(main), grids_(grids) {
  setObjectName("Texcel");
  setWindowTitle(Text("报表存为Excel"));
  Label1 = new QLabel(Text("请稍侯,系统正在将报表存为Excel!"), this);
  Label3 = new QLabel(this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setTextVisible(false);
  Button1 = new QPushButton(Text("&N.取消转换"), this);
  Button1->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  // One tick per showing; a repeating timer could start a second export while the first processes
  // events.
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  auto* progress = new QHBoxLayout;
  progress->addWidget(new QLabel("0%", this));
  progress->addWidget(ProgressBar1, 1);
  progress->addWidget(new QLabel("100%", this));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(progress);
  layout->addWidget(Label3);
  layout->addWidget(Button1, 0, Qt::AlignRight);
  resize(420, 150);
}

void Texcel::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The delay lets the dialog paint before the export occupies the event loop.
  Timer1->start();
}

// 取消转换 stops after the current sheet and, as a cancel button, closes the form:
// during the export only once it has stopped, since closing drops the filters the
// export walks.
void Texcel::Button1Click() {
  continueFlag_ = false;
  if (!running_) reject();
}

void Texcel::Timer1Timer() {
  Timer1->stop();
  continueFlag_ = true;
  running_ = true;
  try {
    int tables = 0;
    // A first pass over zb counts its rows to size the progress bar.
    for (main_.zb.First(); !main_.zb.Eof(); main_.zb.Next()) ++tables;
    // An empty table still gets a range of 0 to 1, because Qt shows a range of 0 to 0 as a busy
    // indicator.
    ProgressBar1->setRange(0, std::max(tables, 1));
    ProgressBar1->setValue(0);
    ExcelExport exporter(main_, grids_);
    const platform::Workbook workbook = exporter.Run([this](int sheet, const std::string& label) {
      // Returning false asks the exporter to stop; the flag was cleared by a click handled in an
      // earlier call's processEvents.
      if (!continueFlag_) return false;
      ProgressBar1->setValue(sheet);
      Label3->setText(platform::ToQString(label));
      QApplication::processEvents();
      return true;
    });
    ProgressBar1->setValue(0);
    // A workbook without sheets is not offered for saving.
    if (!workbook.sheets.empty()) SaveWorkbook(workbook, ExportUnitName(main_));
  } catch (...) {
    // The error is reported here and not passed on, so the lines below still reset running_ and
    // close the form.
    platform::HandleApplicationException(std::current_exception());
  }
  running_ = false;
  // The dialog may have been closed while events were processed; it is then not accepted a second
  // time.
  if (isVisible()) accept();
}

void Texcel::savefromtoexcel(Tdatawh& form) {
  static const std::string kDone = platform::Gbk("保 存 Excel 文 档 完 成 !");
  static const std::string kCaption = platform::Gbk("系统对话框");
  Timer1->stop();
  continueFlag_ = true;
  platform::Workbook workbook;
  workbook.sheets.push_back(WriteExcelSheet(form.QuerySheetSource()));
  // The completion message depends on the Opened outcome; any other outcome ends without it.
  if (SaveWorkbook(workbook, form.QueryExportName()) == ExportOutcome::Opened)
    platform::Dialogs().MessageBox(kDone, kCaption, platform::MessageButtons::Ok, platform::MessageIcon::Question);
}

// Both accept and reject come through here, so the filters are dropped however the dialog ends.
void Texcel::done(int result) {
  main_.data.SetFiltered(false);
  main_.zb.SetFiltered(false);
  QDialog::done(result);
}

}  // namespace stats
