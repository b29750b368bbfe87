/*
 * Lets the user tick one subsystem and closes as accepted only when the list confirms it. The
 * constructor loads the list first, so a failed read leaves before any widget is made, then chains
 * data set, source and model to feed the grid. btn_OkClick turns the list's verdict into
 * acceptance, a message or an error report.
 */
#include "tools/cover_register/forms/Tfrm_SelectSubSys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"

namespace tools::cover_register {

Tfrm_SelectSubSys::Tfrm_SelectSubSys(QWidget* owner, std::string exeDir, std::string mode)
    : QDialog(owner), list_(std::move(exeDir), std::move(mode)) {
  setObjectName("frm_SelectSubSys");
  setWindowTitle(platform::Text("选择子系统"));
  list_.Load();
  wwDBGrid1 = new platform::TickGrid(this);
  wwDBGrid1->setObjectName("wwDBGrid1");
  source_.SetDataSet(&list_.DataSet());
  model_.SetDataSource(&source_);
  model_.SetColumns({{"Selected", " ", 30, false},  // a blank title: an empty one shows the field name
                     {"NAME", platform::Gbk("子系统名称"), 330, true},
                     {"ANO", platform::Gbk("编号"), 60, true}});
  wwDBGrid1->SetDataSetModel(&model_);
  // ToggleCurrent works on the data set's current row, not on a row passed in. The whole viewport
  // is redrawn, so a tick taken off another row disappears there too.
  wwDBGrid1->SetTickColumn(0, [this] {
    list_.ToggleCurrent();
    wwDBGrid1->viewport()->update();
  });
  wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  QFont titles = wwDBGrid1->horizontalHeader()->font();
  titles.setPixelSize(19);
  wwDBGrid1->horizontalHeader()->setFont(titles);
  // Integer arithmetic: a font height of 18 gives 18 * 4 / 3 + 6 = 30 pixels.
  wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() * 4 / 3 + 6);

  btn_Ok = new QPushButton(platform::Text("确定"), this);
  btn_Ok->setObjectName("btn_Ok");
  btn_Cancel = new QPushButton(platform::Text("取消"), this);
  btn_Cancel->setObjectName("btn_Cancel");
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wwDBGrid1, 1);
  layout->addLayout(buttons);
  resize(480, 360);
}

void Tfrm_SelectSubSys::btn_OkClick() {
  std::string refusal;
  try {
    // An empty text means confirmed; any other text is shown and the dialog stays open.
    refusal = list_.Confirm();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取子系统"), error);
    return;  // the dialog stays
  }
  if (refusal.empty()) accept();
  else platform::Dialogs().ShowMessage(refusal);
}

}  // namespace tools::cover_register
