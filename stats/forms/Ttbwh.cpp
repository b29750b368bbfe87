/*
 * Maintains the systems and sets through the shared table main_.tb, whose rows the grid shows as
 * TbCatalogue has filtered them. systems_ holds the list of systems and the selected one, and the
 * handlers pass it to the catalogue to say which system they mean. CheckBox1 is read anew at each
 * step and decides whether the rows are systems or sets.
 */
#include "stats/forms/Ttbwh.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/sql/TKORVELTable.h"
#include "platform/errors/ApplicationException.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"
#include "stats/forms/ListChoiceBox.h"

using platform::Text;

namespace stats {

Ttbwh::Ttbwh(TmainData& main, TbCatalogue& catalogue, QWidget* parent)
    : QDialog(parent), main_(main), catalogue_(catalogue) {
  setObjectName("Ttbwh");
  setWindowTitle(Text("套表维护"));
  CheckBox1 = new QCheckBox(Text("维护系统"), this);
  btn1 = new QPushButton(Text("添加(&A)"), this);
  btn2 = new QPushButton(Text("删除(&D)"), this);
  btn3 = new QPushButton(Text("返回(&X)"), this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setStyleSheet("QListWidget::item { height: 26px; }");
  ListBox1->setFixedWidth(200);
  model_ = new platform::DataSetModel(this);
  model_->SetColumns({{platform::Gbk("编号"), "", 43}, {platform::Gbk("名称"), "", 330}});
  model_->SetDataSource(&main_.tbSource);
  DBGrid1 = new platform::DataSetGrid(this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->horizontalHeader()->setFont(platform::SongTiPixelFont(14, true));
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  DBGrid1->SetDataSetModel(model_);
  DBGrid1->installEventFilter(this);

  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
  connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
  connect(btn3, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(CheckBox1);
  buttons->addWidget(btn1);
  buttons->addWidget(btn2);
  buttons->addWidget(btn3);
  buttons->addStretch();
  auto* layout = new QGridLayout(this);
  layout->addWidget(ListBox1, 0, 0);
  layout->addWidget(DBGrid1, 0, 1);
  layout->addLayout(buttons, 0, 2);
  layout->setColumnStretch(1, 2);
  resize(760, 420);
}

Ttbwh::~Ttbwh() {
  // The data source belongs to main_ and not to this form, so the model is detached from it before
  // the form's children are destroyed.
  model_->SetDataSource(nullptr);
  DBGrid1->SetDataSetModel(nullptr);
}

// Closing leaves the row being typed as leaving it in the grid does: it is posted, so
// that a system or set typed just before 返回 is in the catalogue's file at once. An
// error of the post (a duplicate number) is reported; the form closes all the same.
void Ttbwh::done(int result) {
  try {
    if (main_.tb.Active()) main_.tb.CheckBrowseMode();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  QDialog::done(result);
}

bool Ttbwh::SystemsMode() const { return CheckBox1->isChecked(); }

void Ttbwh::ShowSystems() {
  // The null pointer stands for the list of sets, which this form does not show in a list box;
  // Ttbqh passes its own there.
  catalogue_.initlistbox(systems_, nullptr);
  ShowListChoice(*ListBox1, systems_);
}

void Ttbwh::ShowSets() {
  catalogue_.initbox2(systems_, nullptr);
  main_.tb.First();
  // Both callers come here only with CheckBox1 unchecked, so btn1Click() adds a set and not a
  // system. It also moves the focus to the grid, ready for typing.
  if (main_.tb.IsEmpty()) btn1Click();
}

void Ttbwh::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowSystems();
  // Without a system there is nothing to filter and no owner for a new set, so the automatic first
  // row of ShowSets() must not be reached.
  if (systems_.items.empty()) return;
  if (SystemsMode()) catalogue_.FilterSystems();
  else ShowSets();
}

void Ttbwh::ListBox1Click() {
  // With CheckBox1 checked, a click only records which system is selected and leaves the grid's
  // rows alone.
  systems_.selected = ListBox1->currentRow();
  if (!SystemsMode()) ShowSets();
}

void Ttbwh::CheckBox1Click() {
  // A row still being typed is posted first, because switching the mode changes what the form
  // works on.
  main_.tb.CheckBrowseMode();
  // Unchecking loads the list again, since systems may have been edited in the grid meanwhile.
  if (SystemsMode()) catalogue_.FilterSystems();
  else ShowSystems();
}

void Ttbwh::btn1Click() {
  // The row in edit is posted before another is added, so its input is not mixed up with the new
  // row.
  main_.tb.CheckBrowseMode();
  catalogue_.tbadd(systems_, SystemsMode());
  DBGrid1->setFocus();
}

void Ttbwh::btn2Click() {
  catalogue_.DeleteButton(systems_, SystemsMode());
  // The list box is drawn again from systems_ in both modes, which keeps its rows in step with the
  // choice the catalogue was given.
  ShowListChoice(*ListBox1, systems_);
}

bool Ttbwh::DBGrid1KeyDown(int key) {
  switch (key) {
    case Qt::Key_Tab: {
      const int columns = model_->columnCount();
      const QModelIndex current = DBGrid1->currentIndex();
      // Moves right and wraps within the same row: with two columns, 0 goes to 1 and 1 back to 0.
      // The test for columns > 0 also guards the modulo against zero.
      if (columns > 0 && current.isValid())
        DBGrid1->setCurrentIndex(model_->index(current.row(), (current.column() + 1) % columns));
      // Tab is swallowed even without a current cell, so it does not move the focus out of the
      // grid.
      return true;
    }
    case Qt::Key_Insert:
    case Qt::Key_Delete:
      return true;
    case Qt::Key_Down:
      // The result is inverted because true from this method means that the key is swallowed.
      return !catalogue_.DownAllowed();
    default:
      return false;
  }
}

bool Ttbwh::eventFilter(QObject* watched, QEvent* event) {
  // An event filter runs before the watched widget's own handling, so returning true keeps the key
  // from the grid.
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress)
    return DBGrid1KeyDown(static_cast<QKeyEvent*>(event)->key());
  return QDialog::eventFilter(watched, event);
}

}  // namespace stats
