/*
 * Connects a unit grid, a navigator bar and four buttons to work_, which does the actual changes
 * to the units. The steps that change units run through Guarded, so an error is reported and the
 * grid gets the focus back. Showing the form puts the key wording in place and then starts the
 * work; closing passes through done(), which ends the work first and may refuse; hiding takes the
 * wording away.
 */
#include "stats/forms/Twh1.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"
#include "stats/forms/NavigatorBar.h"
#include "stats/forms/Tlists.h"
#include "stats/forms/UnitGridLook.h"
#include "stats/forms/UnitRosterPrint.h"

using platform::Text;

namespace stats {

namespace {

using platform::Gbk;

}  // namespace

Twh1::Twh1(TmainData& main, Tdhk& dhk, Tlists& lists, QWidget* parent)
    : QDialog(parent), main_(main), dhk_(dhk), lists_(lists), work_(main) {
  setObjectName("Twh1");
  setWindowTitle(Text("填报单位维护"));
  model_ = new platform::DataSetModel(this);
  model_->SetColumns({{Gbk("编号"), "", 47, true},
                      {Gbk("单位"), "", 261, true},
                      {Gbk("填报人"), "", 84, false},
                      {Gbk("电话号码"), "", 179, false}});
  model_->SetDataSource(&main_.DataSource);
  DBGrid1 = MakeUnitGrid(this, model_);
  DBGrid1->installEventFilter(this);
  // Insertion goes to the grid, deletion to DeleteClick(), where Ctrl+Delete ends too, so both
  // ways of deleting follow one rule.
  DBNavigator1 = new NavigatorBar(main_.data, [this] { DBGrid1->InsertRow(); }, [this] { DeleteClick(); },
                                  [this](const std::function<void()>& step) { Guarded(step); }, this);

  Button1 = new QPushButton(Text("&E.返回"), this);
  Button2 = new QPushButton(Text("&A.单位名导入"), this);
  Button3 = new QPushButton(Text("&D.清空"), this);
  Button4 = new QPushButton(Text("&P.打印"), this);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { work_.ClearAll(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { dbprint(*DBGrid1, dhk_); }); });
  LayOutUnitForm(this, DBNavigator1, DBGrid1, {Button1, Button2, Button3, Button4});
}

Twh1::~Twh1() {
  // Both links are cut while all parties still exist: the data source belongs to main_, and
  // model_, created before the grid, is deleted before it when Qt clears the dialog's children.
  model_->SetDataSource(nullptr);
  DBGrid1->SetDataSetModel(nullptr);
}

bool Twh1::Guarded(const std::function<void()>& step) { return RunGuarded(step, DBGrid1); }

void Twh1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // In place before the work starts, so that a key violation raised by Show() already gets the
  // units' wording.
  keyWording_.emplace();
  Guarded([this] { work_.Show(); });
}

void Twh1::hideEvent(QHideEvent* event) {
  keyWording_.reset();
  QDialog::hideEvent(event);
}

// A unit the table refuses to take (a number another unit has) keeps the form open
// with it, so that it is neither lost nor left half-entered behind a closed form.
void Twh1::done(int result) {
  // Two things together hold the form open: Close() raised, and a record is still being edited.
  // After an error that leaves no edit open the form closes.
  if (!Guarded([this] { work_.Close(); }) && work_.Editing()) return;
  QDialog::done(result);
}

void Twh1::DeleteClick() { work_.DeleteCurrent(); }

void Twh1::Button2Click() {
  const std::vector<std::string> items = work_.CommonUnitItems();
  if (items.empty()) {
    platform::Dialogs().ShowMessage(Gbk("请执行“系统单位维护”菜单添加单位!"));
    return;
  }
  lists_.SetItems(items);
  if (lists_.exec() != QDialog::Accepted) return;
  work_.TakeOver(lists_.TickedItems());
}

// The grid's own delete key follows the navigator's rules: the summary unit stays.
bool Twh1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
      Guarded([this] { DeleteClick(); });
      // True keeps the key from the grid, which would otherwise receive it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace stats
