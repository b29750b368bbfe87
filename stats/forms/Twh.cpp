#include "stats/forms/Twh.h"

#include <QCoreApplication>
#include <QPushButton>

#include "platform/qt/DataSetGrid.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"
#include "stats/forms/NavigatorBar.h"
#include "stats/forms/UnitGridLook.h"
#include "stats/forms/UnitRosterPrint.h"

using platform::Text;

namespace stats {

namespace {

using platform::Gbk;

}  // namespace

Twh::Twh(TmainData& main, Tdhk& dhk, QWidget* parent) : QDialog(parent), dhk_(dhk), work_(main) {
  setObjectName("Twh");
  setWindowTitle(Text("系统公用单位维护"));
  model_ = new platform::DataSetModel(this);
  model_->SetColumns({{Gbk("编号"), "", 40, false},
                      {Gbk("单位"), "", 275, false},
                      {Gbk("联系人"), "", 79, false},
                      {Gbk("联系电话"), "", 163, false}});
  model_->SetDataSource(&main.alldwsource);
  DBGrid1 = MakeUnitGrid(this, model_);
  DBNavigator1 = new NavigatorBar(main.alldw, [this] { DBGrid1->InsertRow(); }, [this] { work_.DeleteCurrent(); },
                                  [this](const std::function<void()>& step) { Guarded(step); }, this);

  Button1 = new QPushButton(Text("&A.Excel导入"), this);
  Button2 = new QPushButton(Text("&E.返回"), this);
  Button3 = new QPushButton(Text("&P.打印"), this);
  Button4 = new QPushButton(Text("&D.清空"), this);
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { dbprint(*DBGrid1, dhk_); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { work_.ClearAll(); }); });
  LayOutUnitForm(this, DBNavigator1, DBGrid1, {Button1, Button2, Button3, Button4});
}

Twh::~Twh() {
  model_->SetDataSource(nullptr);
  DBGrid1->SetDataSetModel(nullptr);
}

bool Twh::Guarded(const std::function<void()>& step) { return RunGuarded(step, DBGrid1); }

void Twh::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  keyWording_.emplace();
  Guarded([this] { work_.Show(); });
}

void Twh::hideEvent(QHideEvent* event) {
  keyWording_.reset();
  QDialog::hideEvent(event);
}

// A unit the table refuses to take (a number another unit has) keeps the form open
// with it, so that it is neither lost nor left half-entered behind a closed form.
void Twh::done(int result) {
  if (!Guarded([this] { work_.Close(); }) && work_.Editing()) return;
  QDialog::done(result);
}

// The button stays disabled while the workbook is chosen and read, and the window
// repaints before the reading starts.
void Twh::Button1Click() {
  Button1->setEnabled(false);
  struct Enable {
    QPushButton* button;
    ~Enable() { button->setEnabled(true); }
  } enableAgain{Button1};
  work_.ImportWorkbook([] { QCoreApplication::processEvents(); });
}

}  // namespace stats
