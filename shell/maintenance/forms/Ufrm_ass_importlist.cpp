/*
 * Shows the templates found in an exchange folder as a tick list and hands the ticked ones to the
 * importer. The kind string picks, through one switch for listing and one for importing, a pair of
 * thin methods that pass the same query member and descriptor to Load and Import. Load runs at the
 * end of construction and leaves its query attached to ds, and Import later hands that same query
 * on together with the grid's ticks. The order is therefore fixed: controls first, then Load, then
 * Import.
 */
#include "shell/maintenance/forms/Ufrm_ass_importlist.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/TemplateExchangeFolder.h"
#include "shell/maintenance/TemplateImport.h"
#include "shell/maintenance/TemplateKind.h"
#include "shell/maintenance/forms/ReadOnlyListLook.h"

namespace shell {

using platform::Gbk;
using platform::Text;

// The font is set before BuildGrid because the grid's look and the dialog's width are computed
// from font(). FormCreate comes last, since Load works on the Grid made here.
Tfrm_ASS_ImportList::Tfrm_ASS_ImportList(QWidget* owner, std::string kind, std::string folder)
    : QDialog(owner), kind_(std::move(kind)), folder_(std::move(folder)) {
  setObjectName("frm_ASS_ImportList");
  setWindowTitle(Text("导入代码"));
  setFont(platform::SongTiFont(9));
  BuildGrid();
  BuildButtons();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_SelectAll);
  buttons->addWidget(btn_UnSelectAll);
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  layout->addLayout(buttons);
  FormCreate();
}

// Grid is a child widget, which Qt deletes in the base destructor, after the members model_ and ds
// are gone. Detaching both here keeps the grid from reaching a destroyed model.
Tfrm_ASS_ImportList::~Tfrm_ASS_ImportList() {
  Grid->SetDataSetModel(nullptr);
  model_.SetDataSource(nullptr);
}

void Tfrm_ASS_ImportList::BuildGrid() {
  Grid = new platform::TickGrid(this);
  Grid->setObjectName("Grid");
  model_.SetDataSource(&ds);
  model_.SetReadOnly(true);
  SetReadOnlyListLook(*Grid, font(), 130);
  const int character = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
  // With a digit 7 pixels wide the dialog opens 60 * 7 + 80 = 500 pixels wide.
  resize(60 * character + 80, 400);
}

void Tfrm_ASS_ImportList::BuildButtons() {
  auto button = [this](QPushButton*& made, const char* name, const char* caption, void (Tfrm_ASS_ImportList::*run)()) {
    made = new QPushButton(Text(caption), this);
    made->setObjectName(name);
    // Without auto-default, Enter in the dialog does not press whichever button Qt would otherwise
    // make the default.
    made->setAutoDefault(false);
    connect(made, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
  };
  button(btn_Ok, "btn_Ok", "确定", &Tfrm_ASS_ImportList::btn_OkClick);
  button(btn_Cancel, "btn_Cancel", "取消", &Tfrm_ASS_ImportList::btn_CancelClick);
  button(btn_SelectAll, "btn_SelectAll", "全部选中", &Tfrm_ASS_ImportList::btn_SelectAllClick);
  button(btn_UnSelectAll, "btn_UnSelectAll", "全部解选", &Tfrm_ASS_ImportList::btn_UnSelectAllClick);
}

// A kind string without a descriptor returns before Load, so the grid then gets neither a model
// nor UseTicks.
void Tfrm_ASS_ImportList::FormCreate() {
  const TemplateKindDescriptor* kind = KindOfString(kind_);
  if (kind == nullptr) return;
  switch (kind->kind) {
    case TemplateKind::FixQuery: return LoadCXTJMaster();
    case TemplateKind::FixSheetOut: return LoadTBList();
    case TemplateKind::ProofreadExpression: return LoadXHK();
    case TemplateKind::QueryOutFormat: return LoadCXJGMaster();
    case TemplateKind::TJList: return LoadTJList();
  }
}

void Tfrm_ASS_ImportList::Load(platform::TQuery& list, const TemplateKindDescriptor& kind) {
  ds.SetDataSet(&list);
  const int character = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
  // With digits 7 pixels wide the columns are 78, 44 and 260 pixels. "Selected" has to stay first,
  // because UseTicks below names the tick column by its index 0.
  model_.SetColumns({{"Selected", Gbk("请选择"), 10 * character + 8, true},
                     {kind.importListKey, Gbk("编号"), 4 * character + 16, true},
                     {kind.importListName, Gbk("名称"), 36 * character + 8, true}});
  OpenExchangeList(list, kind, folder_);
  Grid->SetDataSetModel(&model_);
  Grid->UseTicks(0, platform::TickSelection::Mode::Multi);
}

void Tfrm_ASS_ImportList::LoadCXTJMaster() { Load(RsCXTJMASTER, KindDescriptor(TemplateKind::FixQuery)); }
void Tfrm_ASS_ImportList::LoadTBList() { Load(RsTBList, KindDescriptor(TemplateKind::FixSheetOut)); }
void Tfrm_ASS_ImportList::LoadXHK() { Load(RsXHK, KindDescriptor(TemplateKind::ProofreadExpression)); }
void Tfrm_ASS_ImportList::LoadCXJGMaster() { Load(RsCXJGMASTER, KindDescriptor(TemplateKind::QueryOutFormat)); }
void Tfrm_ASS_ImportList::LoadTJList() { Load(RsTJLIST, KindDescriptor(TemplateKind::TJList)); }

void Tfrm_ASS_ImportList::btn_OkClick() {
  const TemplateKindDescriptor* kind = KindOfString(kind_);
  // This test also has to stay ahead of the switch: for an unknown kind string UseTicks was not
  // called and kind is null, so the switch must not be reached.
  if (Grid->Ticks() == nullptr || Grid->Ticks()->Ticked().empty()) {
    platform::Dialogs().MessageBox(Gbk("请选择要导入的项目"), Gbk("确认"), platform::MessageButtons::Ok);
    return;
  }
  switch (kind->kind) {
    case TemplateKind::FixQuery: return ImportCXTJ();
    case TemplateKind::FixSheetOut: return ImportTBList();
    case TemplateKind::ProofreadExpression: return ImportXHK();
    case TemplateKind::QueryOutFormat: return ImportCXJG();
    case TemplateKind::TJList: return ImportTJList();
  }
}

// The details come from the same folder_ that Load listed, so the ticked rows and their details
// belong together. The dialog is accepted once ImportTemplates returns.
void Tfrm_ASS_ImportList::Import(platform::TQuery& list, const TemplateKindDescriptor& kind) {
  ExchangeFolderDetails details(kind, folder_);
  ImportTemplates(kind, list, Grid->Ticks()->Ticked(), &details, gDatConnection);
  accept();
}

void Tfrm_ASS_ImportList::ImportCXTJ() { Import(RsCXTJMASTER, KindDescriptor(TemplateKind::FixQuery)); }
void Tfrm_ASS_ImportList::ImportTBList() { Import(RsTBList, KindDescriptor(TemplateKind::FixSheetOut)); }
void Tfrm_ASS_ImportList::ImportXHK() { Import(RsXHK, KindDescriptor(TemplateKind::ProofreadExpression)); }
void Tfrm_ASS_ImportList::ImportCXJG() { Import(RsCXJGMASTER, KindDescriptor(TemplateKind::QueryOutFormat)); }
void Tfrm_ASS_ImportList::ImportTJList() { Import(RsTJLIST, KindDescriptor(TemplateKind::TJList)); }

void Tfrm_ASS_ImportList::btn_CancelClick() { reject(); }

void Tfrm_ASS_ImportList::btn_SelectAllClick() {
  if (Grid->Ticks() != nullptr) Grid->SelectAll();
}

void Tfrm_ASS_ImportList::btn_UnSelectAllClick() {
  if (Grid->Ticks() == nullptr) return;
  Grid->UnselectAll();
  Grid->viewport()->update();
}

}  // namespace shell
