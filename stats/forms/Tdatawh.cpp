/*
 * Shows one sub-table of one unit in a grid for typing, viewing or querying by row or column.
 * Cells travel in two stages: my_svld and my_svld1 work between the data tables and the shared
 * text grids, while gridtogrid, GridsToAppendix and AppendixToGrids work between those grids and
 * the widgets. showbb reloads the current record and lays it out anew, so typed cells have to be
 * saved before it runs. In the query modes several buttons take on another job. The state behind
 * datawhe() carries the direction, the view and the mark for unsaved changes between the methods.
 */
#include "stats/forms/Tdatawh.h"

#include <QClipboard>
#include <QHeaderView>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include "engine/sql/TKORVELTable.h"
#include "platform/errors/ApplicationException.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ScreenFit.h"
#include "stats/CellText.h"
#include "stats/DatawhText.h"
#include "stats/DatawheState.h"
#include "stats/EntryButtonLayout.h"
#include "stats/EntryCheck.h"
#include "stats/EntryWorkbookImport.h"
#include "stats/FigureRoom.h"
#include "stats/GridLineEdit.h"
#include "stats/LineFormula.h"
#include "stats/PageRenderer.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableLookRecord.h"
#include "stats/RowColumnQuery.h"
#include "stats/SubTableRecord.h"
#include "stats/TmainData.h"
#include "stats/forms/BoxTextLabel.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/Tbbmemo.h"
#include "stats/forms/Tcxdh.h"
#include "stats/forms/Terrorinfo.h"

using platform::Text;

namespace stats {

namespace {

using platform::Gbk;
using platform::ToQString;

const QColor kCurrentCellColor(0xA6, 0xCA, 0xF0);  // the Windows colour 15780518
constexpr int kPanel1Height = 30;
constexpr int kPanel2Height = 40;
constexpr int kAppendixRowHeight = 24;
// The number row and the value row plus 4 pixels: 2 * 24 + 4 = 52.
constexpr int kAppendixGridHeight = 2 * kAppendixRowHeight + 4;
// The most the appendix block grows to show its value row; a longer text scrolls.
constexpr int kAppendixMostHeight = 200;

// Windows colours keep red in the lowest byte: 15780518 is 0xF0CAA6, which gives red A6, green CA
// and blue F0.
QColor FromWindowsColor(int32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// Takes UTF-8 and hands GBK to the dialog service; the callers go on only when the answer equals
// Ok.
platform::MessageAnswer AskWarning(const char* utf8Text) {
  static const std::string caption = Gbk("系统提示");
  return platform::Dialogs().MessageBox(Gbk(utf8Text), caption, platform::MessageButtons::OkCancel,
                                        platform::MessageIcon::Warning);
}

// Enter moves, line formulas, inserting and deleting all ask here, so the switch in Button1Click
// turns them together.
FormulaDirection Direction() { return datawhe().rowDirection ? FormulaDirection::Rows : FormulaDirection::Columns; }

}  // namespace

// Builds the widgets and connections; whatever depends on the mode, the current record or the
// screen is set again at each show.
Tdatawh::Tdatawh(TmainData& main, QWidget* parent)
    : QDialog(parent), main_(main), data_(main.data), zb_(main.zb), grids_(SharedSubTableGrids()) {
  setObjectName("Tdatawh");
  setWindowTitle(Text("录改"));
  area_ = platform::AvailableClientArea(this);
  Panel1 = new QLabel(this);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameShape(QFrame::Panel);
  Label1 = new BoxTextLabel(this);
  Label2 = new BoxTextLabel(this);
  Label3 = new BoxTextLabel(this);
  ProfGrid1 = new ProfGrid(this);
  // The filter sees the grid's keys before the grid does, which is how GridKey takes over Enter,
  // Tab, F5 and F6.
  ProfGrid1->installEventFilter(this);
  ProfGrid1->RefusalOf = [this](int column, const std::string& text) {
    // Read at the moment of the check, since layout_ is replaced with each table and screen size;
    // a column beyond the list is judged with width 0, as the appendix values are.
    const std::vector<int>& widths = layout_.columnWidths;
    return FigureRefusal(text, column, static_cast<size_t>(column) < widths.size() ? widths[column] : 0);
  };
  ScrollBox1 = new QScrollArea(this);
  auto* appendix = new QWidget;
  Label4 = new QLabel(appendix);
  Label4->setWordWrap(true);
  StringGrid2 = new ProfGrid(appendix);
  StringGrid2->setRowCount(2);
  StringGrid2->horizontalHeader()->resetDefaultSectionSize();
  StringGrid2->verticalHeader()->setDefaultSectionSize(kAppendixRowHeight);
  StringGrid2->setFrameShape(QFrame::StyledPanel);
  StringGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid2->installEventFilter(this);
  // The values go into the notes' text, which has no column width.
  StringGrid2->RefusalOf = [](int column, const std::string& text) { return FigureRefusal(text, column, 0); };
  ScrollBox1->setWidget(appendix);
  ScrollBox1->setWidgetResizable(true);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Panel2 = new QWidget(this);
  const std::pair<QPushButton**, const char*> buttons[] = {
      {&Button1, "&A.转列方式"}, {&Button2, "&B.插行"},   {&Button3, "&C.删行"}, {&Button6, "&D.上表"},
      {&Button7, "&E.下表"},     {&Button8, "&F.上单位"}, {&Button9, "&G.下单位"}, {&Button4, "&H.校核"},
      {&Button5, "&I.存退"},     {&Button10, "&J.放弃"}};
  // Push buttons in a dialog are auto-default from the start, so Enter could press one; here Enter
  // belongs to the grids.
  for (const auto& [button, caption] : buttons) {
    *button = new QPushButton(Text(caption), Panel2);
    (*button)->setAutoDefault(false);
  }
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
  connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
  connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });

  PopupMenu1 = new QMenu(this);
  // ApplyModeControls finds the actions by these object names, so a renamed one would no longer
  // follow the mode.
  PopupMenu1->addAction(Text("剪    切"), QKeySequence("Ctrl+X"), this, [this] { CutCells(); })->setObjectName("Cut");
  PopupMenu1->addAction(Text("复    制"), QKeySequence("Ctrl+C"), this, [this] { CopyCells(); })->setObjectName("Copy");
  PopupMenu1->addAction(Text("粘    贴"), QKeySequence("Ctrl+V"), this, [this] { PasteCells(); })->setObjectName("Paste");
  PopupMenu1->addAction(Text("Excel 数据导入"), QKeySequence("Ctrl+I"), this, [this] { ImportWorkbook(); })
      ->setObjectName("ExcelImport");
  PopupMenu1->addAction(Text("报表说明  "), QKeySequence("Ctrl+E"), this, [this] { EditRemark(); })->setObjectName("Remark");
  AddExportActions();
  ProfGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ProfGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ProfGrid1->viewport()->mapToGlobal(at)); });
  // Adding the menu's actions to the form as well lets their shortcuts work while the menu is
  // closed.
  addActions(PopupMenu1->actions());

  connect(ProfGrid1, &QTableWidget::currentCellChanged, this, &Tdatawh::MarkCurrentCell);
  connect(ProfGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { GridScrolled(); });
  connect(ProfGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { GridScrolled(); });
  bbmemo = new Tbbmemo(this);
  PlaceButtons();
}

void Tdatawh::PlaceButtons() {
  const int width = area_.width();
  Bevel1->setFixedWidth(width);
  ScrollBox1->setFixedWidth(width - 5);
  // The order on the screen from left to right, not by button number; places[i] belongs to the
  // button at the same position here.
  const QPushButton* order[] = {Button1, Button2, Button3, Button6, Button7, Button8, Button9, Button4, Button5, Button10};
  // A width without a layout of its own takes the places computed for 801 pixels, which therefore
  // must exist; the buttons' fonts are then left alone.
  const std::optional<EntryButtonLayout> layout = LayOutEntryButtons(width);
  // The drawn layout of an 800-pixel screen: the font's own size and even spacing.
  const EntryButtonLayout drawn = layout ? *layout : *LayOutEntryButtons(801);
  for (size_t i = 0; i < std::size(order); ++i) {
    auto* button = const_cast<QPushButton*>(order[i]);
    if (layout) {
      QFont font = button->font();
      font.setPointSize(layout->fontSize);
      button->setFont(font);
    }
    // In the 40-pixel panel a button is 30 high, with 5 pixels above and below.
    button->setGeometry(drawn.places[i].x, 5, drawn.places[i].width, kPanel2Height - 10);
  }
}

// The order counts: ApplyModeControls sets the mode caption that showbb puts into the title, and
// area_ must hold the final size before showbb computes the layout.
void Tdatawh::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  gridColor = FromWindowsColor(main_.settings().gridColor);
  showSupplement = main_.settings().supplementOn;
  datawhe().gridModified = false;
  ApplyModeControls();
  // A preset screenArea fixes the form's size; otherwise the form fills the available area and
  // FitToArea adapts the layout to the client size it is given.
  area_ = screenArea.isEmpty() ? platform::AvailableClientArea(this) : screenArea;
  setGeometry(area_);
  PlaceButtons();
  showbb();
  if (screenArea.isEmpty()) platform::FillAvailableArea(this, [this](const QRect& client) { FitToArea(client); });
  ProfGrid1->setFocus();
}

void Tdatawh::ApplyModeControls() {
  static const char* const kModeCaptions[] = {"录改", "查询", "按行查询", "按列查询"};
  // A mode outside 0 to 3 takes the nearest caption; 5 would show as 按列查询.
  datawhe().modeCaption = Gbk(kModeCaptions[std::clamp(mode, 0, 3)]);
  const bool entry = mode == 0;
  ProfGrid1->SetReadOnly(!entry);
  StringGrid2->SetReadOnly(!entry);
  for (QAction* action : PopupMenu1->actions()) {
    // These three change cells, so they are open in mode 0 only; disabling an action switches off
    // its shortcut too. Copy stays enabled in each mode.
    if (action->objectName() == "Cut" || action->objectName() == "Paste" || action->objectName() == "ExcelImport")
      action->setEnabled(entry);
    if (action->objectName() == "Remark") action->setEnabled(mode <= 1);
  }
  // In entry these switch the direction, insert and delete; in the queries they step back, step on
  // and ask for the number again. Plain viewing has neither job for them.
  for (QPushButton* button : {Button1, Button2, Button3}) button->setEnabled(mode != 1);
  for (QPushButton* button : {Button4, Button5}) button->setEnabled(entry);
  for (QPushButton* button : {Button6, Button7, Button10}) button->setEnabled(true);
  // In the queries these two print the query and save it as a workbook.
  Button8->setEnabled(!QueryMode() || printQuery != nullptr);
  Button9->setEnabled(true);
}

// Works on the shared grids and leaves the widgets alone, so a caller brings the typed cells over
// before a save and fills the widgets after a load.
void Tdatawh::my_save_or_load(bool save) {
  if (!QueryMode()) {
    my_svld(data_, zb_, save, grids_);
    return;
  }
  // The queries only load; a sub-table smaller than the chosen number lowers it.
  const SubTableSize size = ReadSubTableSize(zb_);
  // The number carries over from table to table: if column 12 was chosen and the next table has 8
  // columns, column 8 is shown and stays the choice afterwards. cxdh must be set before a query
  // mode is shown.
  cxdh->SetMaximum(mode == 2 ? size.rows : size.columns);
  if (cxdh->Value() > cxdh->Maximum()) cxdh->SetValue(cxdh->Maximum());
  query_ = my_svld1(data_, zb_, grids_.StringGrid1, cxdh->Value(), mode == 3);
}

// True shows the shared cells, false takes over what is on the screen. True just before a save
// would replace the typed figures with the stored ones.
void Tdatawh::gridtogrid(bool toVisible) {
  if (toVisible) ProfGrid1->LoadFrom(grids_.StringGrid1);
  else ProfGrid1->SaveTo(grids_.StringGrid1);
}

void Tdatawh::GridsToAppendix() {
  const TextGrid& appendix = grids_.StringGrid2;
  StringGrid2->setColumnCount(appendix.ColCount());
  for (int c = 0; c < appendix.ColCount(); ++c)
    for (int r = 0; r < 2; ++r) {
      auto* cell = new QTableWidgetItem(ToQString(appendix.CellOrEmpty(c, r)));
      // Row 0 numbers the columns; only the values are typed.
      if (r == 0) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
      // The table widget owns the item from here on and deletes the one it replaces.
      StringGrid2->setItem(r, c, cell);
    }
}

void Tdatawh::AppendixToGrids() {
  // A value still being typed is not in its item yet; without the commit it would be missing from
  // the save.
  StringGrid2->CommitEdit();
  TextGrid& appendix = grids_.StringGrid2;
  // Runs to the smaller of the two column counts, and a place without an item keeps its stored
  // value.
  for (int c = 0; c < appendix.ColCount() && c < StringGrid2->columnCount(); ++c)
    if (const QTableWidgetItem* cell = StringGrid2->item(1, c)) appendix.Cells(c, 1) = platform::ToGbk(cell->text());
}

// Reloads the current sub-table and builds the screen for it. Typed cells that were not saved are
// replaced, which is why F5, F6 and the table moves save first in entry mode.
void Tdatawh::showbb() {
  // While this is set, GridScrolled and FitToArea return at once; the scrolling and resizing below
  // would otherwise make them work with the layout of the previous table.
  datawhe().layoutBusy = true;
  ProfGrid1->show();
  ProfGrid1->scrollToTop();
  ProfGrid1->horizontalScrollBar()->setValue(0);
  // Hidden first, because ApplyLayout shows these two again only when the new table has an
  // appendix block.
  ScrollBox1->hide();
  Bevel1->hide();
  my_save_or_load(false);
  if (!QueryMode()) GridsToAppendix();
  look_ = ReadSubTableLook(zb_);
  // Comes after the load, since the settings include query_, which a query load has just set.
  layout_ = LayOutSubTable(look_, CurrentLayoutSettings());
  datawhe().headRule = layout_.headRule;
  Panel1->setText(ToQString(look_.title));
  if (QueryMode())
    setWindowTitle(ToQString(QueryCaption(datawhe().modeCaption, look_.number, cxdh->Value(), cxdh->Maximum(), mode == 3)));
  else
    SetCaption(CaptionSource::Layout);
  ApplyLayout();
  datawhe().layoutBusy = false;
  ProfGrid1->setCurrentCell(0, 0);
  // Making 0, 0 current raises no change signal if it was current already, so the cell is coloured
  // here directly; -1, -1 stands for no previous cell.
  MarkCurrentCell(0, 0, -1, -1);
}

void Tdatawh::FitToArea(const QRect& client) {
  // An unchanged size needs no work, and during showbb the layout is still being replaced.
  if (client.size() == area_.size() || datawhe().layoutBusy) return;
  area_ = client;
  PlaceButtons();
  // With no cells in the grid yet, only the buttons follow the new size.
  if (ProfGrid1->rowCount() == 0 && ProfGrid1->columnCount() == 0) return;
  // The cells as shown, typed ones included, survive the new layout.
  gridtogrid(false);
  // look_ and query_ are still those of the last load, so the new size needs no second read of the
  // tables.
  layout_ = LayOutSubTable(look_, CurrentLayoutSettings());
  ApplyLayout();
}

LayoutSettings Tdatawh::CurrentLayoutSettings() {
  LayoutSettings settings;
  settings.mode = mode;
  settings.numberedView = datawhe().numberedView;
  settings.showSupplement = showSupplement;
  settings.screenWidth = area_.width();
  settings.headTop = kPanel1Height;
  // The grid and the appendix share the space between the two panels: an area 600 high leaves the
  // pixels from 30 to 560.
  settings.buttonsTop = area_.height() - kPanel2Height;
  settings.query = query_;
  // The block holds its text as this screen's font sets it and the whole value row.
  const AppendixBlock block = AppendixBlockOf(look_, showSupplement);
  if (block.shown && mode <= 1) {
    Label4->setText(ToQString(block.text));
    // The gaps of 5 and 3 pixels match those in ApplyLayout. With a frame width of 1, an empty
    // text gives 5 + 52 + 2 = 59, while a text 150 high gives 153 + 52 + 2 = 207, cut to 200.
    const int text = block.text.empty() ? 5 : Label4->sizeHint().height() + 3;
    const int frame = 2 * ScrollBox1->frameWidth();
    settings.appendixMinHeight = std::min(text + kAppendixGridHeight + frame, kAppendixMostHeight);
  }
  return settings;
}

// Puts layout_ on the screen: labels beside the grid, the cells with their widths, and the
// appendix block above the buttons.
void Tdatawh::ApplyLayout() {
  const int width = area_.width(), height = area_.height();
  Panel1->setGeometry(0, 0, width, kPanel1Height);
  Panel2->setGeometry(0, height - kPanel2Height, width, kPanel2Height);
  Label1->SetText(layout_.leftHead);
  Label1->move(0, layout_.headY);
  Label2->SetText(layout_.rightHead);
  Label2->move(layout_.rightHeadX, layout_.headY);
  Label3->SetText(layout_.stubsShown);
  Label3->move(0, layout_.stubsY);
  ClampStubs();
  const QColor labels = layout_.aquaLabels ? QColor(Qt::cyan) : gridColor;
  for (BoxTextLabel* label : {Label1, Label2, Label3}) label->SetBackground(labels);
  QPalette palette = ProfGrid1->palette();
  palette.setColor(QPalette::Base, gridColor);
  ProfGrid1->setPalette(palette);
  // Fills the grid from the shared cells, so these must be current: showbb has just loaded them,
  // and FitToArea has just taken them from the screen.
  gridtogrid(true);
  ProfGrid1->SetColumnWidths(layout_.columnWidths);
  ProfGrid1->setGeometry(layout_.gridX, layout_.gridY, layout_.gridWidth, layout_.gridHeight);
  if (layout_.appendix.shown) {
    // The block stands directly on the button panel: with an area 600 high and a block of 100, its
    // top is at 460 and the dividing line at 458.
    const int boxTop = height - kPanel2Height - layout_.appendix.height;
    ScrollBox1->setGeometry(0, boxTop, width - 5, layout_.appendix.height);
    Label4->setText(ToQString(layout_.appendix.text));
    Label4->setGeometry(0, 0, width - 11, layout_.appendix.text.empty() ? 0 : Label4->sizeHint().height());
    StringGrid2->setGeometry(0, layout_.appendix.text.empty() ? 5 : Label4->height() + 3, width - 11, kAppendixGridHeight);
    // The scroll box's page: the text and the value row, whatever their sum.
    Label4->parentWidget()->setMinimumHeight(StringGrid2->geometry().bottom() + 1);
    Bevel1->setGeometry(0, boxTop - 2, width, 2);
    ScrollBox1->show();
    Bevel1->show();
  }
}

void Tdatawh::SetCaption(CaptionSource source) {
  // The unit is read from data_ at this moment, so a move to another unit has to come before the
  // call.
  setWindowTitle(ToQString(EntryCaption(datawhe().modeCaption, datawhe().directionCaption, ReadCaptionUnit(data_),
                                        look_.number, source)));
}

void Tdatawh::MarkCurrentCell(int row, int column, int previousRow, int previousColumn) {
  // The old cell is reset before the new one is coloured, so a cell that is both ends up marked.
  // item() gives null for a place outside the grid, and nothing is painted there.
  if (QTableWidgetItem* previous = ProfGrid1->item(previousRow, previousColumn)) previous->setBackground(gridColor);
  if (QTableWidgetItem* current = ProfGrid1->item(row, column)) current->setBackground(kCurrentCellColor);
}

// The heads and stubs are labels beside the grid and do not scroll with it, so their text is cut
// anew for the first visible column and row. The numbered view keeps the texts ApplyLayout set.
void Tdatawh::GridScrolled() {
  if (datawhe().layoutBusy || datawhe().numberedView) return;
  Label2->SetText(ScrolledHead(layout_, ProfGrid1->LeftCol()));
  Label3->SetText(ScrolledStubs(layout_, ProfGrid1->TopRow(), ProfGrid1->height()));
  ClampStubs();
}

// The stubs end with the grid: more lines than the grid shows would run over the
// appendix block and the buttons.
void Tdatawh::ClampStubs() {
  // The label's present height is the upper limit, so this can only shrink it and has to follow
  // SetText. With the grid at 100, 300 high, and the stubs starting at 110, at most 290 remains.
  const int gridBottom = layout_.gridY + layout_.gridHeight;
  Label3->resize(Label3->width(), std::clamp(gridBottom - layout_.stubsY, 0, Label3->height()));
}

// Takes key presses of the two grids only; returning true keeps the key from the grid.
bool Tdatawh::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == ProfGrid1) return GridKey(key->key(), key->modifiers());
  if (watched == StringGrid2) return AppendixKey(key->key());
  return QDialog::eventFilter(watched, event);
}

bool Tdatawh::GridKey(int key, Qt::KeyboardModifiers modifiers) {
  switch (key) {
    case Qt::Key_F5:
    case Qt::Key_F6:
      // F5 switches the numbered view and F6 the supplement. Both alter the layout and end in
      // showbb, which reloads the cells, so in entry mode the main grid and the appendix are saved
      // before it.
      if (key == Qt::Key_F5) datawhe().numberedView = !datawhe().numberedView;
      else showSupplement = !showSupplement;
      if (mode == 0) {
        gridtogrid(false);
        AppendixToGrids();
        my_save_or_load(true);
      }
      showbb();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EnterOrTab(false, false);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go back.
      EnterOrTab(true, key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
      return true;
    case Qt::Key_Escape:
      // The key that closes the form (or drops an edit) changes no cell.
      return false;
    default:
      // Set for each key not handled above, without comparing any text, so moving with the arrow
      // keys is enough for 放弃 to ask.
      datawhe().gridModified = true;
      return false;
  }
}

bool Tdatawh::AppendixKey(int key) {
  // These keys concern the whole form, so they act the same from either grid.
  if (key == Qt::Key_F5 || key == Qt::Key_F6 || key == Qt::Key_Escape) return GridKey(key, Qt::NoModifier);
  datawhe().gridModified = true;
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  const int columns = StringGrid2->columnCount();
  // Enter goes round the value row: with 6 columns, column 5 leads to (5 + 1) % 6 = 0. The check
  // above it keeps the remainder from dividing by 0.
  if (columns > 0) StringGrid2->setCurrentCell(StringGrid2->currentRow(), (StringGrid2->currentColumn() + 1) % columns);
  return true;
}

void Tdatawh::EnterOrTab(bool tab, bool backTab) {
  const int column = ProfGrid1->currentColumn(), row = ProfGrid1->currentRow();
  if (column < 0 || row < 0) return;
  const std::string text = ProfGrid1->CellText(column, row);
  // A cell holding a line formula is not left: the formula runs in entry mode, and in the other
  // modes the key does nothing.
  if (IsLineFormula(text)) {
    if (mode == 0) RunFormula();
    return;
  }
  CellPlace next{column, row};
  if (backTab) {
    // Going back ignores the direction: in a grid of 5 columns, column 0 of row 2 leads to column
    // 4 of row 1, and the very first cell stays where it is.
    next = column > 0 ? CellPlace{column - 1, row} : row > 0 ? CellPlace{ProfGrid1->columnCount() - 1, row - 1} : next;
  } else if (tab && datawhe().rowDirection) {
    // Tab runs along the row and on to the start of the next one; the last cell of the grid stays
    // current.
    next = column + 1 < ProfGrid1->columnCount() ? CellPlace{column + 1, row}
           : row + 1 < ProfGrid1->rowCount()     ? CellPlace{0, row + 1}
                                                 : next;
  } else {
    // Serves Enter in both directions, and Tab while the direction is by columns.
    next = EnterMove({column, row}, Direction(), ProfGrid1->columnCount(), ProfGrid1->rowCount());
  }
  // The widget takes the row first, whereas CellPlace and the text grids take the column first.
  ProfGrid1->setCurrentCell(next.row, next.column);
  TextGrid& table = grids_.StringGrid1;
  // Stores the text of the cell just left, read before the move. The bounds are checked against
  // the shared grid, which need not have the size of the visible one.
  if (column < table.ColCount() && row < table.RowCount()) table.Cells(column, row) = mytrim(text);
}

// The first sheet of a workbook replaces the cells, in the sub-table's rows and
// columns; the column widths stay those of the layout.
void Tdatawh::ImportWorkbook() {
  // The import works on a copy, so when it returns false neither the screen nor the shared cells
  // have changed.
  TextGrid cells = grids_.StringGrid1;
  if (!ImportEntryWorkbook(cells)) return;
  ProfGrid1->LoadFrom(cells);
  ProfGrid1->SetColumnWidths(layout_.columnWidths);
  // Reads the cells back, so that StringGrid1 agrees with what the grid now shows.
  gridtogrid(false);
  // Imported figures are a change like typed ones: 放弃 asks before dropping them.
  datawhe().gridModified = true;
}

void Tdatawh::RunFormula() {
  TextGrid cells;
  ProfGrid1->SaveTo(cells);
  const int column = ProfGrid1->currentColumn(), row = ProfGrid1->currentRow();
  // The formula works on a copy of the cells. On a self-reference that copy is dropped, and the
  // formula stays in its cell to be corrected.
  if (ApplyLineFormula(cells, Direction(), column, row) == FormulaOutcome::SelfReference) {
    static const std::string caption = Gbk("系统提示");
    platform::Dialogs().MessageBox(SelfReferenceMessage(Direction()), caption, platform::MessageButtons::Ok,
                                   platform::MessageIcon::Warning);
    return;
  }
  ProfGrid1->LoadFrom(cells);
  ProfGrid1->setCurrentCell(row, column);
  // The grid has been refilled, so the mark is painted again even though the current cell is the
  // same.
  MarkCurrentCell(row, column, -1, -1);
  grids_.StringGrid1 = cells;
  datawhe().gridModified = true;
}

void Tdatawh::StepQuery(int step) {
  const int chosen = cxdh->Value() + step;
  // A step past either end keeps the number: with a maximum of 8, a step on from 8 shows 8 again.
  if (chosen >= 1 && chosen <= cxdh->Maximum()) cxdh->SetValue(chosen);
  showbb();
}

void Tdatawh::ChooseQueryAgain() {
  cxdh->exec();
  // The load in showbb brings a number above the table's size down to it.
  showbb();
}

// Changes the shared direction and the captions but no cell. The title names the present
// direction, while the first button names the one it would switch to: 行方式 goes with 转列方式.
void Tdatawh::Button1Click() {
  if (QueryMode()) return StepQuery(-1);
  DatawheState& state = datawhe();
  state.rowDirection = !state.rowDirection;
  state.directionCaption = Gbk(state.rowDirection ? "行方式" : "列方式");
  Button1->setText(Text(state.rowDirection ? "&A.转列方式" : "&A.转行方式"));
  Button2->setText(Text(state.rowDirection ? "&B.插行" : "&B.插列"));
  Button3->setText(Text(state.rowDirection ? "&C.删行" : "&C.删列"));
  SetCaption(CaptionSource::DirectionSwitch);
}

void Tdatawh::Button2Click() {
  if (QueryMode()) return StepQuery(1);
  TextGrid cells;
  // Works on a copy, so a refused insert or a declined question leaves the visible grid as it was.
  ProfGrid1->SaveTo(cells);
  const int line = datawhe().rowDirection ? ProfGrid1->currentRow() : ProfGrid1->currentColumn();
  if (!CanInsertLine(cells, Direction(), line)) return;
  // The line pushed out would be saved by the next move: ask before losing a value.
  if (LastLineHoldsValue(cells, Direction()) &&
      AskWarning("\r\n 插入将丢失最后一行(列)的数据  \r\n\r\n       是否继续进行!?\r\n\r\n") !=
          platform::MessageAnswer::Ok)
    return;
  InsertLine(cells, Direction(), line);
  ProfGrid1->LoadFrom(cells);
  datawhe().gridModified = true;
}

void Tdatawh::Button3Click() {
  if (QueryMode()) return ChooseQueryAgain();
  TextGrid cells;
  ProfGrid1->SaveTo(cells);
  // The data tables do not change here; the deletion reaches them with the next save.
  DeleteLine(cells, Direction(), datawhe().rowDirection ? ProfGrid1->currentRow() : ProfGrid1->currentColumn());
  ProfGrid1->LoadFrom(cells);
  datawhe().gridModified = true;
}

CheckOutcome Tdatawh::SaveAndCheck(CheckSender sender) {
  // my_svld saves from the shared grids, not from the widgets, so both have to be brought over
  // first.
  gridtogrid(false);
  AppendixToGrids();
  // The check button's check saves for itself.
  if (!check || sender != CheckSender::CheckButton) my_svld(data_, zb_, true, grids_);
  // Without a checker the cells are saved all the same and an empty outcome goes back.
  if (!check) return {};
  const CheckOutcome outcome = check->Button4Click(sender, mode == 0);
  // Kept even when the report is not to be shown now: SaveBeforeMove shows it later if the user
  // chooses not to go on.
  if (errorinfo && !outcome.reportText.empty()) errorinfo->reportText = outcome.reportText;
  if (errorinfo && outcome.showReport) errorinfo->showerrinfo();
  ProfGrid1->setFocus();
  return outcome;
}

bool Tdatawh::SaveBeforeMove() {
  // The cells are already saved when the question appears; declining only keeps the form on this
  // table and opens the report. Table and unit moves in either direction use this same sender.
  if (!SaveAndCheck(CheckSender::PreviousTableButton).hardRuleFailed) return true;
  if (AskWarning("\r\n 系统进行表内校时发现数据错误  \r\n\r\n       是否继续进行!?\r\n\r\n") ==
      platform::MessageAnswer::Ok)
    return true;
  if (errorinfo) errorinfo->showerrinfo();
  return false;
}

void Tdatawh::Button4Click() { SaveAndCheck(CheckSender::CheckButton); }

void Tdatawh::Button5Click() {
  // The outcome is not asked for, so the form closes with the cells saved even when a rule failed.
  SaveAndCheck(CheckSender::PreviousTableButton);
  accept();
}

void Tdatawh::MoveSubTable(bool next) {
  if (mode == 0 && !SaveBeforeMove()) return;
  if (next) {
    zb_.Next();
    // The tables go round: a step past the last record leads to the first, and one before the
    // first leads to the last.
    if (zb_.Eof()) zb_.First();
  } else {
    zb_.Prior();
    if (zb_.Bof()) zb_.Last();
  }
  showbb();
}

// Unlike a table move this neither goes round at the ends nor calls showbb: the sub-table stays
// the same, so the layout still fits and only the cells are refilled.
void Tdatawh::MoveUnit(bool next) {
  if (QueryMode()) return;
  if (mode == 0 && !SaveBeforeMove()) return;
  if (next) data_.Next();
  else data_.Prior();
  SetCaption(next ? CaptionSource::NextUnit : CaptionSource::PreviousUnit);
  my_save_or_load(false);
  GridsToAppendix();
  gridtogrid(true);
}

void Tdatawh::Button6Click() { MoveSubTable(false); }
void Tdatawh::Button7Click() { MoveSubTable(true); }
void Tdatawh::Button8Click() {
  if (!QueryMode()) {
    MoveUnit(false);
    return;
  }
  if (!printQuery) return;
  // Off while the print runs, so a further click cannot start a second one. An error is handled
  // here rather than passed on, so the button comes back either way.
  Button8->setEnabled(false);
  try {
    printQuery(QueryPrint());
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  Button8->setEnabled(true);
}

// Without cxdh the number counts as 1.
QueryPrintSource Tdatawh::QueryPrint() const { return QueryPrintSourceOf(layout_, mode, cxdh ? cxdh->Value() : 1); }
void Tdatawh::Button9Click() {
  if (QueryMode()) return SaveQueryToExcel();
  MoveUnit(true);
}

void Tdatawh::Button10Click() { reject(); }

// 放弃, the close box and Esc all end here: changed figures are dropped only after
// the question, and No keeps the form as it is.
void Tdatawh::reject() {
  ProfGrid1->CommitEdit();
  StringGrid2->CommitEdit();
  if (mode == 0 && datawhe().gridModified &&
      AskWarning("\r\n   是否真的放弃当前修改值 ?   \r\n") != platform::MessageAnswer::Ok)
    return;
  QDialog::reject();
}

void Tdatawh::CopyCells() {
  TextGrid cells;
  ProfGrid1->SaveTo(cells);
  const QRect range = ProfGrid1->SelectedRange();
  // right() and bottom() of a QRect are the last column and row themselves: 3 columns from column
  // 2 give left 2 and right 4.
  QGuiApplication::clipboard()->setText(
      ToQString(RangeToClipboard(cells, range.left(), range.top(), range.right(), range.bottom())));
}

void Tdatawh::CutCells() {
  if (mode != 0) return;
  // Copies before clearing, or the clipboard would receive emptied cells.
  CopyCells();
  ProfGrid1->ClearSelectedCells();
  datawhe().gridModified = true;
}

void Tdatawh::PasteCells() {
  if (mode != 0) return;
  TextGrid cells;
  ProfGrid1->SaveTo(cells);
  // With no current cell the widget reports -1, and the paste then starts at column 0 or row 0.
  PasteClipboard(cells, platform::ToGbk(QGuiApplication::clipboard()->text()), std::max(ProfGrid1->currentColumn(), 0),
                 std::max(ProfGrid1->currentRow(), 0));
  ProfGrid1->LoadFrom(cells);
  datawhe().gridModified = true;
}

void Tdatawh::EditRemark() {
  if (mode > 1) return;
  bbmemo->Edit(grids_.remark, mode == 0, area_.width());
}

void Tdatawh::done(int result) {
  // Accepting and rejecting both end in done, so the filters go off however the form closes.
  data_.SetFiltered(false);
  zb_.SetFiltered(false);
  // Falls back to viewing, so a caller that wants entry or a query has to set the mode before each
  // show.
  mode = 1;
  QDialog::done(result);
}

}  // namespace stats
