/*
 * Edits the cover texts of the current set, which come from two places: its row in the catalogue
 * table main_.tb and the program's settings. FormShow filters tb down to that row and fills the
 * boxes, and BitBtn1Click writes them back through the same two box tables. The filter has to last
 * from showing to storing, so it is lifted only in done.
 */
#include "stats/forms/Tfmzz.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "engine/sql/TKORVELTable.h"
#include "platform/errors/ApplicationException.h"
#include "platform/text/Gbk.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "stats/forms/ButtonRow.h"
#include "stats/CoverText.h"
#include "stats/TmainData.h"

using platform::Text;

namespace stats {

namespace {

// The boxes that show fields of the set's catalogue row: box number and field.
const std::pair<int, const char*> kCatalogueBoxes[] = {{1, "封面标题1"}, {2, "封面标题2"}, {3, "套表范围"},
                                                      {4, "制表单位1"}, {5, "制表单位2"}, {8, "密级"}};
// The boxes that show settings.
const std::pair<int, std::string platform::Settings::*> kSettingsBoxes[] = {
    {6, &platform::Settings::periodFrom}, {7, &platform::Settings::periodTo}, {9, &platform::Settings::reportUnit},
    {10, &platform::Settings::coverDate}, {12, &platform::Settings::reporter}, {13, &platform::Settings::phone}};

}  // namespace

Tfmzz::Tfmzz(TmainData& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName("Tfmzz");
  setWindowTitle("Brelon");
  // All the boxes are made before any is placed, because Edit(n) just reads this array. Box
  // numbers start at 1, so index 10 is Edit11.
  for (size_t i = 0; i < Edits.size(); ++i) {
    Edits[i] = new QLineEdit(this);
    Edits[i]->setObjectName(QString("Edit%1").arg(i + 1));
  }
  auto* grid = new QGridLayout;
  const std::pair<const char*, int> kRows[] = {{"标题１:", 1},   {"标题２:", 2},    {"填报范围:", 3},
                                               {"制表单位1:", 4}, {"制表单位2:", 5}, {"密级:", 8},
                                               {"报送单位:", 9},  {"日期:", 10},     {"填报人:", 12},
                                               {"电话:", 13}};
  int row = 0;
  for (const auto& [label, box] : kRows) {
    grid->addWidget(new QLabel(Text(label), this), row, 0);
    // The label has used the same row just before; the increment here moves on to the next line.
    // The box spans columns 1 to 5.
    grid->addWidget(Edit(box), row++, 1, 1, 5);
  }
  // The period line shares that grid: box 6 takes columns 1 and 2, the dash column 3, box 7
  // columns 4 and 5.
  grid->addWidget(new QLabel(Text("起止日期:"), this), row, 0);
  grid->addWidget(Edit(6), row, 1, 1, 2);
  grid->addWidget(new QLabel(Text("—"), this), row, 3);
  grid->addWidget(Edit(7), row++, 4, 1, 2);
  grid->addWidget(new QLabel(Text("报送时间:"), this), row, 0);
  const std::pair<int, const char*> kDateBoxes[] = {{11, "年"}, {14, "月"}, {15, "日"}};
  int column = 1;
  for (const auto& [box, mark] : kDateBoxes) {
    // Boxes and marks alternate: year in column 1 with its mark in 2, month in 3 and 4, day in 5
    // and 6.
    grid->addWidget(Edit(box), row, column++);
    grid->addWidget(new QLabel(Text(mark), this), row, column++);
  }
  BitBtn1 = new QPushButton(Text("&Y.确定"), this);
  BitBtn2 = new QPushButton(Text("&N.取消"), this);
  // Storing comes before accept, since accept leads to done, which lifts the filter that holds tb
  // on the set's row.
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    BitBtn1Click();
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(ButtonRow({BitBtn1, BitBtn2}));
  resize(560, 460);
}

void Tfmzz::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    FormShow();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
}

void Tfmzz::FormShow() {
  static const std::string kNumber = platform::Gbk("编号");
  Edit(1)->setFocus();
  korvel::TKORVELTable& tb = main_.tb;
  tb.SetFiltered(false);
  tb.Open();
  // The set number enters the filter text only when IsSetNumber passes it; otherwise -1 stands in.
  // Set 12 gives 编号=12.
  tb.SetFilterText(kNumber + "=" + (IsSetNumber(main_.setNo()) ? main_.setNo() : std::string("-1")));
  tb.SetFiltered(true);
  tb.First();
  // Without a matching row the boxes are blanked, so texts of a set shown earlier do not linger.
  for (const auto& [box, field] : kCatalogueBoxes)
    Edit(box)->setText(tb.IsEmpty() ? QString() : platform::ToQString(tb.FieldByName(platform::Gbk(field))->AsString()));
  const platform::Settings& settings = main_.settings();
  // The table holds pointers to members of Settings, so one list serves both this reading and the
  // storing. A new plain setting needs one entry there and a box in the layout.
  for (const auto& [box, value] : kSettingsBoxes) Edit(box)->setText(platform::ToQString(settings.*value));
  // The submit date is a single setting shown in three boxes, which is why 11, 14 and 15 are in
  // neither table.
  const SubmitDateParts parts = SplitSubmitDate(settings.submitDate);
  Edit(11)->setText(platform::ToQString(parts.year));
  Edit(14)->setText(platform::ToQString(parts.month));
  Edit(15)->setText(platform::ToQString(parts.day));
}

void Tfmzz::BitBtn1Click() {
  korvel::TKORVELTable& tb = main_.tb;
  // An error in the catalogue part is reported and goes no further, so the settings below are
  // stored all the same.
  try {
    // With no row for the set there is nothing to edit, and only the settings are stored.
    if (!tb.IsEmpty()) {
      tb.Edit();
      for (const auto& [box, field] : kCatalogueBoxes)
        tb.FieldByName(platform::Gbk(field))->SetAsString(platform::ToGbk(Edit(box)->text()));
      tb.Post();
    }
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  platform::Settings& settings = main_.settings();
  for (const auto& [box, value] : kSettingsBoxes) settings.*value = platform::ToGbk(Edit(box)->text());
  settings.submitDate = JoinSubmitDate(
      {platform::ToGbk(Edit(11)->text()), platform::ToGbk(Edit(14)->text()), platform::ToGbk(Edit(15)->text())});
  main_.RewriteSettings(platform::SettingsPart::Cover);
}

// Both accept and reject pass through here, so the shared tb loses its filter however the form is
// closed.
void Tfmzz::done(int result) {
  main_.tb.SetFiltered(false);
  QDialog::done(result);
}

}  // namespace stats
