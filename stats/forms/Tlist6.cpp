/*
 * Adds a panel of print settings below the unit and sub-table lists and checks them before the
 * selection is confirmed. Values hands the number settings out as typed text, and
 * CheckPrintNumbers judges them. The margins depend on the paper: paperWidth_ remembers the width
 * they belong to, and a change of paper rescales them from it. The resolution goes its own way,
 * from the printer into the edit on each show and into PrinterDpi when the form closes.
 */
#include "stats/forms/Tlist6.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

using platform::Text;

namespace stats {

namespace {

std::string EditText(const QLineEdit* edit) { return platform::ToGbk(edit->text()); }

// An edit with its label above it, in the settings panel's next column.
QLineEdit* LabeledEdit(QWidget* panel, QGridLayout* grid, const char* name, const char* label, const char* text) {
  auto* edit = new QLineEdit(Text(text), panel);
  edit->setObjectName(name);
  // Read once before the label goes in: adding the label raises columnCount, and a second reading
  // would put the edit one column to the right of it.
  const int column = grid->columnCount();
  grid->addWidget(new QLabel(Text(label), panel), 0, column);
  grid->addWidget(edit, 1, column);
  return edit;
}

QComboBox* LabeledCombo(QWidget* panel, QGridLayout* grid, const char* name, const char* label) {
  auto* combo = new QComboBox(panel);
  combo->setObjectName(name);
  const int column = grid->columnCount();
  grid->addWidget(new QLabel(Text(label), panel), 0, column);
  grid->addWidget(combo, 1, column);
  return combo;
}

}  // namespace

Tlist6::Tlist6(TmainData& main, Tdhk& dhk, QWidget* parent)
    : Tlist(main, dhk, parent), paperWidth_(PrintPaperAt(kDefaultPaperIndex).width) {
  setObjectName("Tlist6");
  Panel3 = new QWidget(this);
  Panel3->setObjectName("Panel3");
  auto* grid = new QGridLayout(Panel3);
  ComboBox1 = LabeledCombo(Panel3, grid, "ComboBox1", "纸张");
  for (const PrintPaper& paper : PrintPapers()) ComboBox1->addItem(platform::ToQString(paper.item));
  ComboBox1->setCurrentIndex(kDefaultPaperIndex);
  LabeledEdit1 = LabeledEdit(Panel3, grid, "LabeledEdit1", "打印份数", "1");
  ComboBox2 = LabeledCombo(Panel3, grid, "ComboBox2", "页码打印");
  for (const char* place : {"左边", "右边", "中间", "左右", "不打印"}) ComboBox2->addItem(Text(place));
  ComboBox2->setCurrentIndex(4);
  LabeledEdit2 = LabeledEdit(Panel3, grid, "LabeledEdit2", "起始页码", "1");
  LabeledEdit3 = LabeledEdit(Panel3, grid, "LabeledEdit3", "正面左距", "31");
  LabeledEdit4 = LabeledEdit(Panel3, grid, "LabeledEdit4", "反面左距", "23");
  LabeledEdit5 = LabeledEdit(Panel3, grid, "LabeledEdit5", "打印机DPI", "1");
  qobject_cast<QVBoxLayout*>(layout())->addWidget(Panel3);
  // Connected last, so that filling the box and setting its index above cannot run ComboBox1Change
  // while the margin edits are still null.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) { ComboBox1Change(index); });
  resize(720, 540);
}

PrintFormValues Tlist6::Values() const {
  PrintFormValues values;
  values.paperIndex = ComboBox1->currentIndex();
  values.copies = EditText(LabeledEdit1);
  values.pageNumberPlace = ComboBox2->currentIndex();
  values.startPage = EditText(LabeledEdit2);
  values.frontLeft = EditText(LabeledEdit3);
  values.backLeft = EditText(LabeledEdit4);
  return values;
}

// paperWidth_ stays as it is, so the next change of paper rescales these margins as values for the
// current paper.
void Tlist6::SetMargins(const std::string& frontLeft, const std::string& backLeft) {
  LabeledEdit3->setText(platform::ToQString(frontLeft));
  LabeledEdit4->setText(platform::ToQString(backLeft));
}

void Tlist6::ComboBox1Change(int index) {
  const PrintPaper& paper = PrintPaperAt(index);
  if (paper.Empty()) return;  // the empty item names no paper: nothing to fit
  for (QLineEdit* margin : {LabeledEdit3, LabeledEdit4}) {
    const int rescaled = RescaleMargin(EditNumber(EditText(margin), 0), paperWidth_, paper.width);
    margin->setText(QString::number(rescaled));
  }
  // Updated only after the loop, as both margins are rescaled from the old width. The empty item
  // skips this, so going over it from one paper to another still rescales from the first.
  paperWidth_ = paper.width;
}

int Tlist6::PrinterResolution() { return platform::SuitePrinter::Instance().Resolution(); }

void Tlist6::CheckListBox1Click(QListWidgetItem*) {}

void Tlist6::Button1Click() {
  const PrintNumbersRefusal refusal = CheckPrintNumbers(Values(), EditText(LabeledEdit5));
  if (refusal.field < 0) return Tlist::Button1Click();
  platform::Dialogs().ShowMessage(refusal.message);
  // The order must match the field numbers of CheckPrintNumbers: field 2, for example, selects
  // LabeledEdit3, the front margin.
  QLineEdit* const edits[] = {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4, LabeledEdit5};
  edits[refusal.field]->setFocus();
  edits[refusal.field]->selectAll();
}

void Tlist6::FormShow() {
  Tlist::FormShow();
  // Replaces a resolution typed at an earlier show; the other print settings keep their values.
  LabeledEdit5->setText(QString::number(PrinterResolution()));
}

// Qt's accept and reject both end in done, so cancelling stores the resolution too. An edit with
// "300" gives 300, while "-5" is raised to 0.
void Tlist6::done(int result) {
  // A resolution below 1 would scale every page to nothing or mirror it: it counts as
  // no number, and the printer's own resolution serves.
  PrinterDpi = std::max(EditNumber(EditText(LabeledEdit5), 0), 0);
  Tlist::done(result);
}

}  // namespace stats
