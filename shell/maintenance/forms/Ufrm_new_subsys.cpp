/*
 * Collects the name, number and template choice for a new subsystem and hands them on once
 * CheckNewSubsystem accepts them. The constructor builds the page and then runs FormCreate, which
 * proposes a number and fills the template list. On OK, TypedInput turns the controls into one
 * NewSubsystemInput; that object is checked and, if accepted, kept in input_ and spread over the
 * public template members. A refused input leaves the dialog open and those members untouched.
 */
#include "shell/maintenance/forms/Ufrm_new_subsys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"

namespace shell {

using platform::Text;

Tfrm_New_SubSys::Tfrm_New_SubSys(QWidget* owner) : QDialog(owner) {
  setObjectName("frm_New_SubSys");
  setWindowTitle(Text("子系统 --- 新建"));
  // Set before the controls are built, because BuildGeneralPage and FillTemplateList derive widths
  // from font().
  setFont(MaintenanceDialogFont());
  PageControl = new QTabWidget(this);
  PageControl->addTab(BuildGeneralPage(), Text("常规"));
  btnOK = new QPushButton(Text("确定"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton(Text("取消"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, [this] { act_OkExecute(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { act_CancelExecute(); });
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl, 1);
  layout->addLayout(bottom);
  // Has to run after BuildGeneralPage, whose controls it fills.
  FormCreate();
}

// The page is created without a parent; addTab in the constructor hands it to the tab widget,
// which then owns it.
QWidget* Tfrm_New_SubSys::BuildGeneralPage() {
  auto* page = new QWidget;
  f_NAME = new QLineEdit(page);
  f_NAME->setObjectName("f_NAME");
  f_NAME->setMaxLength(24);
  f_ANO = new QLineEdit(page);
  f_ANO->setObjectName("f_ANO");
  f_ANO->setMaxLength(2);
  f_ANO->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 8);

  auto* group = new QGroupBox(page);
  chkbx_DefaultTemplate = new QCheckBox(Text("默认模板"), group);
  chkbx_DefaultTemplate->setObjectName("chkbx_DefaultTemplate");
  chkbx_DefaultTemplate->setChecked(true);
  rdBtn_SubSysTemplate = new QRadioButton(Text("引用已有子系统模板"), group);
  rdBtn_SubSysTemplate->setObjectName("rdBtn_SubSysTemplate");
  // Stays checked beneath the ticked default box, so clearing that box leaves a valid choice at
  // once. Both flags can therefore be true in the typed input, and the default has to be tested
  // first.
  rdBtn_SubSysTemplate->setChecked(true);
  rdbtn_NullTemplate = new QRadioButton(Text("空模板"), group);
  rdbtn_NullTemplate->setObjectName("rdbtn_NullTemplate");
  wwDBlkpCmb_SubSysTemplate = new QComboBox(group);
  wwDBlkpCmb_SubSysTemplate->setObjectName("wwDBlkpCmb_SubSysTemplate");
  wwDBlkpCmb_SubSysTemplate->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 24);
  connect(chkbx_DefaultTemplate, &QCheckBox::clicked, this, [this] { chkbx_DefaultTemplateClick(); });
  connect(rdBtn_SubSysTemplate, &QRadioButton::clicked, this, [this] { rdBtn_SubSysTemplateClick(); });
  auto* choices = new QGridLayout(group);
  choices->addWidget(chkbx_DefaultTemplate, 0, 0, 1, 2);
  choices->addWidget(rdBtn_SubSysTemplate, 1, 0);
  choices->addWidget(wwDBlkpCmb_SubSysTemplate, 1, 1);
  choices->addWidget(rdbtn_NullTemplate, 2, 0);
  choices->setColumnStretch(1, 1);

  auto* fields = new QGridLayout(page);
  fields->addWidget(new QLabel(Text("子系统名称："), page), 0, 0);
  fields->addWidget(f_NAME, 0, 1);
  fields->addWidget(new QLabel(Text("编号："), page), 1, 0);
  fields->addWidget(f_ANO, 1, 1, Qt::AlignLeft);
  fields->addWidget(new QLabel(Text("模板"), page), 2, 0, Qt::AlignTop);
  fields->addWidget(group, 2, 1);
  fields->setColumnStretch(1, 1);
  fields->setRowStretch(3, 1);
  return page;
}

void Tfrm_New_SubSys::FormCreate() {
  f_ANO->setText(platform::ToQString(ProposedSubsystemNumber()));
  FillTemplateList();
  // setChecked sends no clicked signal, so the handler is called directly to bring the template
  // controls in line with the ticked box: they start disabled.
  chkbx_DefaultTemplateClick();
}

void Tfrm_New_SubSys::FillTemplateList() {
  // The combo box does not take ownership of a model given to setModel, so the model is made its
  // child to be freed with it.
  auto* rows = new QStandardItemModel(0, 2, wwDBlkpCmb_SubSysTemplate);
  rows->setHorizontalHeaderLabels({Text("子系统名"), Text("编号")});
  try {
    platform::access::TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add(" Select NAME,ANO From TOVU_SysName Order by ANo");
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      const std::string name = query.FieldByName("NAME")->AsString();
      auto* nameItem = new QStandardItem(platform::ToQString(name));
      // Keeps the name's bytes as read from the table beside the text shown, so the picked
      // template needs no conversion back from QString.
      nameItem->setData(QByteArray::fromStdString(name), Qt::UserRole);
      rows->appendRow({nameItem, new QStandardItem(platform::ToQString(query.FieldByName("ANO")->AsString()))});
    }
  } catch (const std::exception&) {
    // No list to choose from: the default and the empty template remain.
  }
  // The drop-down shows both columns under their titles.
  auto* view = new QTableView(wwDBlkpCmb_SubSysTemplate);
  view->verticalHeader()->hide();
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setShowGrid(false);
  wwDBlkpCmb_SubSysTemplate->setModel(rows);
  wwDBlkpCmb_SubSysTemplate->setView(view);
  const int character = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
  // The view has columns only once setView has given it the combo's model, so widths set earlier
  // would be lost. With digits 8 pixels wide the columns get 240 and 48 pixels, and the view at
  // least 296.
  view->setColumnWidth(0, 30 * character);
  view->setColumnWidth(1, 4 * character + 16);
  view->setMinimumWidth(34 * character + 24);
  // Filling an empty combo box selects its first row. Clearing that makes the template a
  // deliberate pick, and TypedInput then leaves pickedTemplate empty until one is made.
  wwDBlkpCmb_SubSysTemplate->setCurrentIndex(-1);
}

// Disabling keeps the radio choice and the picked row, so they are back unchanged when the default
// box is cleared again.
void Tfrm_New_SubSys::chkbx_DefaultTemplateClick() {
  const bool choose = !chkbx_DefaultTemplate->isChecked();
  rdBtn_SubSysTemplate->setEnabled(choose);
  rdbtn_NullTemplate->setEnabled(choose);
  wwDBlkpCmb_SubSysTemplate->setEnabled(choose);
}

void Tfrm_New_SubSys::rdBtn_SubSysTemplateClick() { wwDBlkpCmb_SubSysTemplate->setEnabled(true); }

// Reads the controls as they stand, the disabled ones included. A row picked earlier is reported
// even when the default or the empty template is chosen, and act_OkExecute sorts that out.
NewSubsystemInput Tfrm_New_SubSys::TypedInput() const {
  NewSubsystemInput input;
  input.name = platform::ToGbk(f_NAME->text());
  input.number = platform::ToGbk(f_ANO->text());
  input.defaultTemplate = chkbx_DefaultTemplate->isChecked();
  input.subsystemTemplate = rdBtn_SubSysTemplate->isChecked();
  if (wwDBlkpCmb_SubSysTemplate->currentIndex() >= 0)
    input.pickedTemplate = wwDBlkpCmb_SubSysTemplate->currentData(Qt::UserRole).toByteArray().toStdString();
  return input;
}

void Tfrm_New_SubSys::act_OkExecute() {
  const NewSubsystemInput input = TypedInput();
  switch (CheckNewSubsystem(input)) {
    case NewSubsystemCheck::Accepted:
      // The object that passed the check is kept, rather than the controls being read again.
      input_ = input;
      UseDefaultTemplate = input.defaultTemplate;
      // One of three cases results. Default ticked: no name and UseEmptyTemplate false. Default
      // clear with a subsystem chosen: the picked name. Default clear with the empty template: no
      // name and UseEmptyTemplate true. An empty name alone thus does not mean the empty template.
      TemplateSubSysName = !input.defaultTemplate && input.subsystemTemplate ? input.pickedTemplate : std::string();
      UseEmptyTemplate = !input.defaultTemplate && !input.subsystemTemplate;
      accept();
      return;
    case NewSubsystemCheck::FocusName:
      f_NAME->setFocus();
      return;
    case NewSubsystemCheck::FocusNumber:
      f_ANO->setFocus();
      return;
    case NewSubsystemCheck::StayOpen:
      return;
  }
}

void Tfrm_New_SubSys::act_CancelExecute() { reject(); }

}  // namespace shell
