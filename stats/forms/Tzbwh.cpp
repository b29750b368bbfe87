/*
 * Puts a grid, a navigator bar and a column of buttons over the sub-table list zb, with work_
 * doing the imports, the deletion and the opening and closing steps. Most commands pass through
 * Guarded, which turns an exception into a report and returns the focus to the grid. Showing the
 * form starts the work and may close the form again; done() ends the work and, if that asks for
 * it, runs the rebuild before the dialog goes.
 */
#include "stats/forms/Tzbwh.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/errors/ApplicationException.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/NumberedRows.h"
#include "stats/TmainData.h"
#include "stats/forms/NavigatorBar.h"

using platform::Text;

namespace stats {

Tzbwh::Tzbwh(TmainData& main, QWidget* parent) : QDialog(parent), main_(main), work_(main) {
  setObjectName("Tzbwh");
  setWindowTitle(Text("子表维护"));
  model_ = new platform::DataSetModel(this);
  model_->SetColumns({{platform::Gbk("编号"), "", 60}, {platform::Gbk("表名"), platform::Gbk("表        名"), 504}});
  model_->SetDataSource(&main_.zbSource);
  DBGrid1 = new platform::DataSetGrid(this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->horizontalHeader()->setFont(platform::SongTiPixelFont(16, true));
  DBGrid1->SetDataSetModel(model_);
  DBGrid1->installEventFilter(this);

  korvel::TKORVELTable& zb = main_.zb;
  DBNavigator1 = new NavigatorBar(
      zb,
      [&zb] {
        zb.Insert();
        zb.Post();  // an inserted row is posted at once
      },
      [this] { work_.DeleteCurrent(); }, [this](const std::function<void()>& step) { Guarded(step); }, this);

  Button1 = new QPushButton(Text("&E.编辑"), this);
  Button2 = new QPushButton(Text("&L.导入"), this);
  Button3 = new QPushButton(Text("&P.批量导入"), this);
  Button6 = new QPushButton(Text("&I.XLS导入"), this);
  Button5 = new QPushButton(Text("&C.构库"), this);
  Button4 = new QPushButton(Text("&X.返回"), this);
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { work_.Import(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { work_.BatchImport(); }); });
  connect(Button6, &QPushButton::clicked, this, [this] { Guarded([this] { work_.ExcelImport(); }); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {Button1, Button2, Button3, Button6, Button5, Button4}) buttons->addWidget(button);
  buttons->addStretch();
  auto* layout = new QGridLayout(this);
  layout->addWidget(DBNavigator1, 0, 0);
  layout->addWidget(DBGrid1, 1, 0);
  layout->addLayout(buttons, 1, 1);
  resize(720, 480);
}

Tzbwh::~Tzbwh() {
  // The data source belongs to main_ and is not the form's to delete, so the model lets go of it;
  // the grid then lets go of the model, which as the older child is deleted first.
  model_->SetDataSource(nullptr);
  DBGrid1->SetDataSetModel(nullptr);
}

// Nothing is returned, so a caller learns of a failure through a captured variable: shown, build
// and swallow each keep their starting value when the step raises before assigning it.
template <typename Step>
void Tzbwh::Guarded(Step step) {
  try {
    step();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  DBGrid1->setFocus();
}

void Tzbwh::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  bool shown = false;
  Guarded([this, &shown] { shown = work_.Show(); });
  // Covers both a Show() that says no and one that raised. The zero timer puts the close off until
  // control is back in the event loop, so the dialog is not rejected in the middle of its own show
  // event.
  if (!shown) QTimer::singleShot(0, this, &QDialog::reject);
}

void Tzbwh::done(int result) {
  bool build = false;
  Guarded([this, &build] {
    // An edit in zb is settled before work_.Close() looks at the table. If either call raises,
    // build stays false and no rebuild follows.
    if (main_.zb.Active()) main_.zb.CheckBrowseMode();
    build = work_.Close();
  });
  // Runs before QDialog::done(), so this form is still on the screen beneath the rebuild form.
  if (build && rebuildDataTable) rebuildDataTable();
  QDialog::done(result);
}

void Tzbwh::Button1Click() {
  if (!editDefinition) return;
  // The editor returns when it is closed, and whatever lines it gives back are imported, changed
  // or not.
  const std::vector<std::string> lines = editDefinition(work_.EditText());
  work_.ImportEdited(lines);
}

// The rebuild form runs modally over this form, which stays on the screen: hiding a
// dialog ends its modal run, and showing it again afterwards would leave a window
// that blocks the whole program while no one waits for it to close.
void Tzbwh::Button5Click() {
  if (!rebuildDataTable) return;
  rebuildDataTable();
}

bool Tzbwh::DBGrid1KeyDown(int key) {
  if (key != Qt::Key_Down) return false;
  static const std::string kNumber = platform::Gbk("编号");
  // Starts as true so that an error also stops the key: the grid moves down when
  // NumberBelowLastRow() returns true, and stays where it is when that returns false or raises.
  bool swallow = true;
  Guarded([&] { swallow = !NumberBelowLastRow(main_.zb, kNumber); });
  return swallow;
}

// A true result ends the key here; false lets the grid handle it, which is what happens to every
// key but Down.
bool Tzbwh::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress)
    return DBGrid1KeyDown(static_cast<QKeyEvent*>(event)->key());
  return QDialog::eventFilter(watched, event);
}

}  // namespace stats
