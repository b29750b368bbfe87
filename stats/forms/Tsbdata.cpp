/*
 * Works in two stages: Run() builds the submission tables for the checked units and sets, and
 * WriteMedium() copies them to a medium, reports the outcome and closes the form. The single form
 * waits between the stages for OkClick(), while the batch form goes straight on to the chosen
 * folder. builder_ carries the built sets from one stage to the other, so it has to stay alive
 * after the build.
 */
#include "stats/forms/Tsbdata.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/MediumWriter.h"
#include "stats/TmainData.h"
#include "stats/forms/ExchangeSelectForm.h"
#include "stats/forms/Tlist7.h"

using platform::Text;

namespace stats {

namespace {

// The widest the medium's folder line of the instruction is shown, in pixels.
constexpr int kWidestFolderLine = 640;

// The unit numbers of the checked unit items: the text before the first ".".
std::vector<std::string> UnitNumbers(const std::vector<std::string>& items) {
  std::vector<std::string> numbers;
  // An item "12.Name" gives "12". An item without a "." is kept whole, since find() then returns
  // npos and substr() runs to the end.
  for (const std::string& item : items) numbers.push_back(item.substr(0, item.find('.')));
  return numbers;
}

}  // namespace

Tsbdata::Tsbdata(TmainData& main, ExchangeSelectForm& list, QWidget* parent)
    : Tsbdata(main, list, "Tsbdata", "套表数据上报", false, parent) {}

Tsbdata::Tsbdata(TmainData& main, ExchangeSelectForm& list, const char* objectName, const char* caption, bool batch,
                 QWidget* parent)
    : ExchangeJobForm(objectName, caption, "请稍侯，系统正在形成上报数据!", "&N.取消上报", parent),
      main_(main),
      list_(list),
      batch_(batch) {
  fcLabel2 = new QLabel("-", this);
  fcLabel2->setObjectName("fcLabel2");
  OkButton = new QPushButton(Text("&Y.确定"), this);
  OkButton->setObjectName("OkButton");
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(fcLabel2, 0, 3);
  grid->addWidget(OkButton, 3, 0, Qt::AlignCenter);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
}

Tsbdata::~Tsbdata() = default;

void Tsbdata::showEvent(QShowEvent* event) {
  fcLabel1->setText(Text("请稍侯，系统正在形成上报数据!"));
  fcLabel2->show();
  for (QWidget* hidden : std::initializer_list<QWidget*>{ProgressBar1, Label1, Label2, Label3, OkButton, CancelButton})
    hidden->hide();
  // Index 0 is the "-" that the label is created with, so the first turn shows "\".
  mark_ = 1;
  ExchangeJobForm::showEvent(event);
}

void Tsbdata::TurnMark() {
  static const char* const kMarks[] = {"-", "\\", "|", "-", "/"};
  fcLabel2->setText(kMarks[mark_]);
  mark_ = (mark_ + 1) % 5;
  KeepAlive();
}

void Tsbdata::CloseTables() {
  if (builder_) {
    // Until Run() has made a builder there are no tables to close.
    builder_->filtdata.Close();
    builder_->sbdbf.Close();
  }
}

void Tsbdata::Run() {
  // Each run starts with a fresh builder, kept as a member because WriteMedium() reads its sets
  // after Run() has returned.
  builder_ = std::make_unique<SubmissionBuilder>(main_.exeDir());
  builder_->OnSet = [this] { TurnMark(); };
  const std::string error = builder_->Build(UnitNumbers(list_.CheckedUnits()), list_.CheckedSecond(), batch_);
  // A failed build closes the form with accept() as well, so the dialog's result does not tell
  // failure from success.
  if (!error.empty()) {
    ExchangeWarning("\r\n" + error + "\r\n");
    accept();
    return;
  }
  // The batch form asks for no disk; Tsbdata1::Run() carries on from here.
  if (batch_) return;
  fcLabel2->hide();
  // The instruction names the folder that stands for drive A: (the drive settings);
  // a long one is cut in its middle rather than widen the form.
  const QString folder = names ? platform::ToQString(MediumFolderLine(*names)) : QString();
  fcLabel1->setText(Text("请将软盘放入A软驱中，按确定键继续!") + "\n" +
                    fcLabel1->fontMetrics().elidedText(folder, Qt::ElideMiddle, kWidestFolderLine));
  OkButton->show();
}

void Tsbdata::OkClick() {
  if (!names || !builder_) return;
  WriteMedium(*names);
}

void Tsbdata::WriteMedium(const ExchangeNames& medium) {
  // The floppy gets only its table folder; a chosen folder every level it lacks.
  OkButton->hide();
  fcLabel1->setText(Text("请稍侯，系统正在形成上报数据盘!"));
  for (QWidget* shown : std::initializer_list<QWidget*>{ProgressBar1, Label1, Label2, Label3, CancelButton})
    shown->show();
  proceed = true;
  running_ = true;
  KeepAlive();
  const MediumWriter::Outcome outcome = MediumWriter(medium, builder_->sets(), batch_).Write(*this);
  running_ = false;
  MediumWriter::Report(outcome, medium);
  accept();
}

Tsbdata1::Tsbdata1(TmainData& main, Tlist7& list, QWidget* parent)
    : Tsbdata(main, list, "Tsbdata1", "套表数据批量上报", true, parent), folderList_(list) {}

void Tsbdata1::Run() {
  Tsbdata::Run();
  // The base step closes the form when the build fails, so a form no longer visible means that
  // there is nothing to copy.
  if (!isVisible() || !names) return;
  // The target folder comes from the list form, while the system number is kept from the names
  // already set.
  WriteMedium(ExchangeNames(main_.exeDir(), folderList_.ChosenFolder(), names->systemNumber()));
}

}  // namespace stats
