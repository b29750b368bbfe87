/*
 * Lets the user tick units and the entries of a second list for an exchange function, and shows
 * details from a manifest. The vectors units and second hold the choices and the list boxes
 * display them: ticks are read back by position before the vectors are used, and the boxes are
 * refilled after a change. FormShow runs at each showing before the boxes are filled, and Confirm
 * runs on 确定 after the ticks are read. Exceptions from either go to the application's handler
 * instead of into Qt.
 */
#include "stats/forms/ExchangeSelectForm.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/ExchangeLists.h"
#include "stats/SubmissionManifest.h"
#include "stats/TmainData.h"
#include "stats/forms/ButtonRow.h"
#include "stats/forms/Tdhk.h"

using platform::Text;

namespace stats {

namespace {

constexpr int kChoiceRowHeight = 26;

// A value of the medium's information panel: a text too long for the form is shown
// cut with "…" (whole on its tool tip) and never widens the form.
class ElidedValueLabel : public QLabel {
 public:
  // With the Ignored policy the layout disregards the width of the full text, which the label
  // still holds although it paints a cut one.
  explicit ElidedValueLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  }
  bool event(QEvent* e) override {
    // Decided just as the tip is about to show, so it follows the current text and width. A text
    // that fits gets an empty tip, which also removes one set earlier.
    if (e->type() == QEvent::ToolTip) setToolTip(fontMetrics().horizontalAdvance(text()) > contentsRect().width() ? text() : QString());
    return QLabel::event(e);
  }
};

// Rebuilds the box so that row i shows items[i], the match ReadTicksOf relies on. Signals are
// blocked because setting a check state would emit itemChanged and bring UnitClicked into the
// filling.
void Fill(QListWidget& box, const std::vector<CheckItem>& items) {
  const QSignalBlocker quiet(box);
  box.clear();
  const int extent = SelectionLists::ScrollExtent(items);
  for (const CheckItem& entry : items) {
    auto* item = new QListWidgetItem(platform::ToQString(entry.text), &box);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint(QSize(extent, kChoiceRowHeight));
  }
}

// Matches rows to items by position, so the box must still show the same items in the same order.
// The shorter of the two bounds the loop: with 3 rows and an empty vector nothing is read.
void ReadTicksOf(const QListWidget& box, std::vector<CheckItem>& items) {
  for (int i = 0; i < box.count() && i < static_cast<int>(items.size()); ++i)
    items[static_cast<size_t>(i)].checked = box.item(i)->checkState() == Qt::Checked;
}

std::vector<std::string> Checked(const std::vector<CheckItem>& items) {
  std::vector<std::string> texts;
  for (const CheckItem& item : items)
    if (item.checked) texts.push_back(item.text);
  return texts;
}

}  // namespace

ExchangeSelectForm::ExchangeSelectForm(TmainData& main, Tdhk& dhk, const char* objectName, const char* caption,
                                       const char* unitsHeading, const char* secondHeading, const char* secondAll,
                                       bool singleUnit, QWidget* parent)
    : QDialog(parent), main_(main), dhk_(dhk), singleUnit_(singleUnit) {
  setObjectName(objectName);
  setWindowTitle(Text(caption));
  secondAll_ = platform::Gbk(secondAll);
  secondNone_ = secondAll_;
  static const std::string kAll = platform::Gbk("全选");
  static const std::string kNone = platform::Gbk("撤选");
  // secondAll has to contain 全选: find would otherwise return npos and replace would throw
  // std::out_of_range. Only those characters change, so the shortcut prefix of the caption stays
  // the same.
  secondNone_.replace(secondNone_.find(kAll), kAll.size(), kNone);
  unitAllCaption_ = platform::Gbk("&A.单位全选");
  Label1 = new QLabel(Text(unitsHeading), this);
  Label2 = new QLabel(Text(secondHeading), this);
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox2 = new QListWidget(this);
  CheckListBox2->setObjectName("CheckListBox2");
  auto* panelTitle = new QLabel(Text("上报盘\n信  息"), this);
  Label4 = new ElidedValueLabel(this);
  Label5 = new ElidedValueLabel(this);
  Label6 = new ElidedValueLabel(this);
  Label7 = new QLabel(Text("DOS版干部统计上报盘"), this);
  Label7->setObjectName("Label7");
  Label7->hide();
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->hide();
  Button1 = new QPushButton(Text("&Y.确定"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(Text("&A.单位全选"), this);
  Button2->hide();
  Button3 = new QPushButton(Text("&S.单位检索"), this);
  Button4 = new QPushButton(Text("&N.取消"), this);
  Button5 = new QPushButton(platform::ToQString(secondAll_), this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  // itemChanged also reports ticks made with the keyboard, so the single-unit rule holds for them
  // too. The second list instead reports a click on a row, whether or not its tick changed.
  connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { UnitClicked(item); });
  connect(CheckListBox2, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { SecondClicked(CheckListBox2->row(item)); });

  auto* panel = new QGridLayout;
  panel->addWidget(panelTitle, 0, 0, 3, 1);
  const char* const labels[] = {"填报单位:", "填 表 人:", "联系电话:"};
  QLabel* const values[] = {Label4, Label5, Label6};
  for (int i = 0; i < 3; ++i) {
    panel->addWidget(new QLabel(Text(labels[i]), this), i, 1);
    panel->addWidget(values[i], i, 2);
  }
  panel->addWidget(Label7, 3, 0, 1, 3);
  panel->setColumnStretch(2, 1);
  auto* lists = new QGridLayout;
  lists->addWidget(Label1, 0, 0);
  lists->addWidget(Label2, 0, 1);
  lists->addWidget(CheckListBox1, 1, 0);
  lists->addWidget(CheckListBox2, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panel);
  layout->addLayout(lists);
  layout->addLayout(ButtonRow({Button1, Button2, Button3, Button4, Button5}));
  resize(680, 500);
}

void ExchangeSelectForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The form is reused, so both select-all buttons go back to their first caption, and with it to
  // ticking on the next click. This comes before FormShow, which can then still set other
  // captions.
  Button5->setText(platform::ToQString(secondAll_));
  unitAllCaption_ = platform::Gbk("&A.单位全选");
  Button2->setText(platform::ToQString(unitAllCaption_));
  try {
    FormShow();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  // Runs after a failed FormShow as well, so the boxes match whatever units and second hold by
  // then.
  ShowLists();
  CheckListBox1->setFocus();
}

std::vector<CheckItem> ExchangeSelectForm::Items(const std::vector<std::string>& texts, bool checked) {
  std::vector<CheckItem> items;
  for (const std::string& text : texts) items.push_back({text, checked});
  return items;
}

void ExchangeSelectForm::ShowLists() {
  Fill(*CheckListBox1, units);
  Fill(*CheckListBox2, second);
}

// Sets the unit ticks in place instead of rebuilding that box, which keeps its scroll position and
// current row; only the second box is refilled. The unit rows must therefore still be the ones in
// units. Signals are blocked so that UnitClicked does not answer ticks set by code.
void ExchangeSelectForm::ShowSecondList() {
  {
    const QSignalBlocker quiet(CheckListBox1);
    for (int i = 0; i < CheckListBox1->count() && i < static_cast<int>(units.size()); ++i)
      CheckListBox1->item(i)->setCheckState(units[static_cast<size_t>(i)].checked ? Qt::Checked : Qt::Unchecked);
  }
  Fill(*CheckListBox2, second);
}

void ExchangeSelectForm::ReadTicks() {
  ReadTicksOf(*CheckListBox1, units);
  ReadTicksOf(*CheckListBox2, second);
}

// Takes the ticks from the screen first, so the result is current even if the user changed them
// since the last read.
std::vector<std::string> ExchangeSelectForm::CheckedUnits() {
  ReadTicks();
  return Checked(units);
}

std::vector<std::string> ExchangeSelectForm::CheckedSecond() {
  ReadTicks();
  return Checked(second);
}

void ExchangeSelectForm::ClearInformation() {
  for (QLabel* label : {Label4, Label5, Label6}) label->clear();
  RichEdit1->clear();
  reporter.clear();
  phone.clear();
}

// Shows the manifest in the panel and keeps reporter and phone as the manifest has them, apart
// from the text converted for the labels. Its full content goes to RichEdit1, which the
// constructor hides. ClearInformation empties the same set, so a field added here belongs there
// too.
void ExchangeSelectForm::ShowManifest(const SubmissionManifest& manifest) {
  Label4->setText(platform::ToQString(manifest.unit));
  Label5->setText(platform::ToQString(manifest.reporter));
  Label6->setText(platform::ToQString(manifest.phone));
  reporter = manifest.reporter;
  phone = manifest.phone;
  RichEdit1->setPlainText(platform::ToQString(manifest.Bytes()));
}

// Keeps at most one unit ticked when singleUnit_ is set: with row 0 ticked, ticking row 2 clears
// row 0. Clearing a tick returns early, so having no unit ticked is allowed. The blocked signals
// keep the clearing of other rows from calling back here.
void ExchangeSelectForm::UnitClicked(QListWidgetItem* item) {
  if (!singleUnit_ || item->checkState() != Qt::Checked) return;
  const QSignalBlocker quiet(CheckListBox1);
  for (int i = 0; i < CheckListBox1->count(); ++i)
    if (CheckListBox1->item(i) != item) CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
}

void ExchangeSelectForm::Button1Click() {
  // Confirm can then work from units and second directly. Nothing here closes the dialog
  // afterwards.
  ReadTicks();
  try {
    Confirm();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
}

void ExchangeSelectForm::Button2Click() {
  ReadTicks();
  static const std::string kNone = platform::Gbk("&A.单位撤选");
  // The caption kept in unitAllCaption_ is the toggle's state: anything but 撤选 means tick all. The
  // first click after showing ticks every unit and switches to 撤选, the second clears them and
  // switches back.
  const bool tick = unitAllCaption_ != kNone;
  for (CheckItem& item : units) item.checked = tick;
  unitAllCaption_ = tick ? kNone : platform::Gbk("&A.单位全选");
  Button2->setText(platform::ToQString(unitAllCaption_));
  ShowLists();
}

void ExchangeSelectForm::Button5Click() {
  ReadTicks();
  // Here the state is the button's visible text, turned back to GBK for the comparison. Any
  // caption other than secondAll_ clears the list.
  const bool tick = platform::ToGbk(Button5->text()) == secondAll_;
  for (CheckItem& item : second) item.checked = tick;
  Button5->setText(platform::ToQString(tick ? secondNone_ : secondAll_));
  ShowLists();
}

void ExchangeSelectForm::Button3Click() {
  dhk_.Label1->setText(Text("请要输入要检索的关键字:"));
  if (dhk_.exec() != QDialog::Accepted) return;
  // ShowLists refills both boxes from the vectors, so the second list's ticks must be read now or
  // they would be lost. The unit ticks go anyway, since the search rebuilds units.
  ReadTicks();
  try {
    SearchUnits(platform::ToGbk(dhk_.Edit1->text()));
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  ShowLists();
}

// Searches all the units of the main data, not just those now listed, so a new keyword replaces
// the previous result instead of narrowing it. Matches start unticked, and no match leaves the
// list empty.
void ExchangeSelectForm::SearchUnits(const std::string& keyword) {
  units.clear();
  for (const auto& [number, item] : UnitItemsOf(main_.data))
    if (platform::GbkContains(item, keyword)) units.push_back({item, false});
}

}  // namespace stats
