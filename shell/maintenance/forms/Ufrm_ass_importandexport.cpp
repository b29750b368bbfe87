/*
 * Lists the templates of one kind in a grid with several ticks, writes the ticked ones to a folder
 * and opens the import list on a folder. What differs between kinds, such as the query, columns,
 * captions and messages, comes from the descriptor kind_, so the code here is shared. Export goes
 * from the ticks through CollectExport to WriteExchangeFolder; import leaves the work to
 * Tfrm_ASS_ImportList and then reads the rows again. Errors in writing or reading the folder end
 * in a message and leave the dialog open.
 */
#include "shell/maintenance/forms/Ufrm_ass_importandexport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/TemplateExchangeFolder.h"
#include "shell/maintenance/TemplateExport.h"
#include "shell/maintenance/forms/ReadOnlyListLook.h"
#include "shell/maintenance/forms/Ufrm_ass_importlist.h"

namespace shell {

using platform::Gbk;
using platform::Text;

namespace {

// Where the brief statistics dialog stands on the screen.
const QPoint kTJListDesignedPlace(200, 120);

}  // namespace

TemplateExchangeDialog::TemplateExchangeDialog(QWidget* owner, TemplateKind kind)
    : QDialog(owner), kind_(KindDescriptor(kind)) {
  setObjectName(kind_.formName);
  setWindowTitle(Text(kind_.caption));
  setFont(platform::SongTiFont(9));
  ds.SetDataSet(&Rs);
  BuildGrid();
  BuildButtons();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_SelectAll);
  buttons->addWidget(btn_UnSelectAll);
  buttons->addStretch();
  for (QPushButton* button : {btn_Import, btn_Export, btn_Exit}) buttons->addWidget(button);
  layout->addLayout(buttons);
  // Comes last: it opens the list and may tick a row, for which the grid and its model must be in
  // place.
  FormCreate();
}

TemplateExchangeDialog::~TemplateExchangeDialog() {
  // The child grid is deleted after the members, so it is parted from model_ here, and model_ from
  // ds, while they still exist.
  Grid->SetDataSetModel(nullptr);
  model_.SetDataSource(nullptr);
}

void TemplateExchangeDialog::BuildGrid() {
  Grid = new platform::TickGrid(this);
  Grid->setObjectName("Grid");
  model_.SetDataSource(&ds);
  model_.SetReadOnly(true);
  // Display widths in characters of the grid's font (a Latin character, half a Chinese
  // one).
  const int character = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
  std::vector<platform::DataSetModel::Column> columns;
  int width = 0;
  for (const ListColumn& column : kind_.visibleColumns) {
    columns.push_back({column.field, Gbk(column.title), column.width * character + 8, true});
    // Adds up the same widths the columns get, for the window size below: a column of 10
    // characters at 6 pixels each takes 10 * 6 + 8 = 68.
    width += column.width * character + 8;
  }
  model_.SetColumns(std::move(columns));
  Grid->SetDataSetModel(&model_);
  // Rows at 130 % of a line's height.
  SetReadOnlyListLook(*Grid, font(), 130);
  Grid->UseTicks(0, platform::TickSelection::Mode::Multi);
  Grid->SetRowColouring(kind_.rowColouring);
  resize(width + Grid->verticalHeader()->sizeHint().width() + 48, 420);
}

void TemplateExchangeDialog::BuildButtons() {
  auto button = [this](QPushButton*& made, const char* name, const char* caption,
                       void (TemplateExchangeDialog::*run)()) {
    made = new QPushButton(Text(caption), this);
    made->setObjectName(name);
    made->setAutoDefault(false);
    connect(made, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
  };
  button(btn_Import, "btn_Import", "导入", &TemplateExchangeDialog::btn_ImportClick);
  button(btn_Export, "btn_Export", "导出", &TemplateExchangeDialog::btn_ExportClick);
  button(btn_Exit, "btn_Exit", "退出", &TemplateExchangeDialog::btn_ExitClick);
  button(btn_SelectAll, "btn_SelectAll", "全部选中", &TemplateExchangeDialog::btn_SelectAllClick);
  button(btn_UnSelectAll, "btn_UnSelectAll", "全部解选", &TemplateExchangeDialog::btn_UnSelectAllClick);
}

void TemplateExchangeDialog::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, as when a minimised window is restored;
  // moving then would undo the place the user gave the dialog.
  if (!kind_.centred && !event->spontaneous()) move(kTJListDesignedPlace);
  QDialog::showEvent(event);
}

void TemplateExchangeDialog::FormCreate() {
  // Made for this kind alone, and ahead of OpenList, which runs the kind's query.
  if (kind_.kind == TemplateKind::FixQuery) {
    CreateCXTJMasterTable();
    CreateCXTJTable();
  }
  OpenList();
  // An empty list has no row to tick, even for a kind that starts with one ticked.
  if (kind_.firstRowTicked && !Rs.IsEmpty()) {
    Rs.First();
    Grid->Ticks()->TickWithoutAsking();
  }
}

void TemplateExchangeDialog::OpenList() {
  Rs.Close();
  Rs.SetConnection(gDatConnection);
  // The list is opened again after an import; without clearing, the query would be added a second
  // time to the old text.
  Rs.SQL().Clear();
  Rs.SQL().Add(kind_.listQuery);
  Rs.Open();
}

void TemplateExchangeDialog::Notice(const char* text) {
  platform::Dialogs().MessageBox(Gbk(text), Gbk("确认"), platform::MessageButtons::Ok);
}

// Gives nullopt when no folder was chosen; export and import both take that as a quiet end,
// without a message.
std::optional<std::string> TemplateExchangeDialog::AskFolder() {
  platform::FolderRequest request;
  request.caption = Gbk("请选择您需转换数据库所在的目录:");
  return platform::Dialogs().SelectFolder(request);
}

void TemplateExchangeDialog::btn_ExportClick() {
  // A copy of the ticks, so the export keeps to the choice as it stood when the button was
  // pressed.
  const std::vector<platform::TBookmark> ticked = Grid->Ticks()->Ticked();
  if (ticked.empty()) return Notice(kind_.nothingTicked);
  const std::optional<std::string> folder = AskFolder();
  if (!folder) return;
  // The rows are all collected before the folder is written, so a failure while reading them
  // leaves the folder untouched. Such a failure is not caught here but goes on to the caller.
  const std::vector<ExchangeTableRows> tables = CollectExport(kind_, Rs, ticked, gDatConnection);
  try {
    WriteExchangeFolder(*folder, kind_, tables);
  } catch (const ExchangeTableNotCreated&) {
    // A table that could not be created has the kind's own message. Its handler stands before the
    // general one, which would otherwise take it if it derives from std::exception.
    return Notice(kind_.createFailed);
  } catch (const std::exception& error) {
    // A table that could not be written or moved into the folder: the folder is as it was.
    return platform::Dialogs().ReportError(
        platform::RefusalText(Gbk("导出到文件夹“") + platform::ShownPath(*folder) + Gbk("”"), error));
  }
  // Reached only when the folder was written, as both handlers return.
  Notice(kind_.exported);
}

void TemplateExchangeDialog::btn_ImportClick() {
  const std::optional<std::string> folder = AskFolder();
  if (!folder) return;
  try {
    // Constructed inside the try, because reading the folder can already fail here, before exec.
    Tfrm_ASS_ImportList list(this, kind_.kindString, *folder);
    list.exec();
  } catch (const std::exception& error) {
    // The folder's table is read as the list opens: another layout or a damaged file.
    platform::Dialogs().ReportError(
        platform::RefusalText(Gbk("读取文件夹“") + platform::ShownPath(*folder) + Gbk("”中的模板"), error));
  }
  // The list shows what the import added or replaced; no row stays ticked.
  Grid->UnselectAll();
  OpenList();
}

void TemplateExchangeDialog::btn_SelectAllClick() { Grid->SelectAll(); }

void TemplateExchangeDialog::btn_UnSelectAllClick() {
  Grid->UnselectAll();
  Grid->viewport()->update();
}

void TemplateExchangeDialog::btn_ExitClick() { close(); }

}  // namespace shell
