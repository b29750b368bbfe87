/*
 * Keeps a Qt table view and a row of sheet tabs in step with a workbook. The model copies no
 * cells: it asks the book for text and format when the view needs them, and typed text goes
 * straight back. User selections, scrolling and tab clicks are written to the book, whose
 * callbacks update the view and then tell the owner. The flag following_ marks an update under
 * way, so that it does not bounce back. View indexes count from 0, the book's sheets and selection
 * from 1.
 */
#include "tools/compare/forms/TF1Book.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QRegularExpression>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"

namespace tools::compare {

namespace {

// The role that gives a cell's frame lines: left, top, right, bottom as bits 1 to 8.
constexpr int kBordersRole = Qt::UserRole + 1;

// Draws the frame lines of the cells the sheet frames (the grid is off in the windows).
class FramedCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cell is painted first, since its background would otherwise cover the lines. The border
    // bits add up: 9 draws the left (1) and bottom (8) lines.
    QStyledItemDelegate::paint(painter, option, index);
    const int borders = index.data(kBordersRole).toInt();
    if (!borders) return;
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    const QRect r = option.rect.adjusted(0, 0, -1, -1);
    if (borders & 1) painter->drawLine(r.topLeft(), r.bottomLeft());
    if (borders & 2) painter->drawLine(r.topLeft(), r.topRight());
    if (borders & 4) painter->drawLine(r.topRight(), r.bottomRight());
    if (borders & 8) painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
  }
};

}  // namespace

// The current sheet of the book as a table model: texts, fonts, colours and
// alignment of the cells; typed input goes back as the book takes input.
class F1SheetModel : public QAbstractTableModel {
 public:
  F1SheetModel(F1Workbook& book, QObject* parent) : QAbstractTableModel(parent), book_(book) {}

  void Reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : std::max(book_.LastRow() + 20, 60);
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : std::max(book_.LastCol() + 5, 26);
  }
  Qt::ItemFlags flags(const QModelIndex&) const override {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const platform::SheetCell* cell = book_.CellSRC(book_.Sheet(), index.row() + 1, index.column() + 1);
    // The edit text is answered before the null check, so a cell the book does not hold yet opens
    // with an empty editor.
    if (role == Qt::EditRole) return cell ? platform::ToQString(cell->text) : QString();
    if (!cell) return {};
    const platform::CellFormat& format = cell->format;
    switch (role) {
      case kBordersRole: {
        // A merged range shows the frame of its outer cells.
        int rightColumn = index.column(), bottomRow = index.row();
        // MergeAt and its ranges count from 0, CellSRC from 1. For B2:D4 the index is (1, 1) and
        // both last values are 3, so the right line is read from D2 and the bottom line from B4.
        if (const platform::CellRange* merge = book_.MergeAt(book_.Sheet(), index.row(), index.column())) {
          rightColumn = merge->lastColumn;
          bottomRow = merge->lastRow;
        }
        const platform::SheetCell* right = book_.CellSRC(book_.Sheet(), index.row() + 1, rightColumn + 1);
        const platform::SheetCell* bottom = book_.CellSRC(book_.Sheet(), bottomRow + 1, index.column() + 1);
        return (format.borders.left ? 1 : 0) | (format.borders.top ? 2 : 0) |
               (right && right->format.borders.right ? 4 : 0) | (bottom && bottom->format.borders.bottom ? 8 : 0);
      }
      case Qt::DisplayRole:
        // Only the display goes blank for a numeric zero; the edit role still gives its text, and
        // a text cell holding 0 stays visible.
        if (cell->number && cell->value == 0 && !book_.ShowZeroValues()) return QString();
        return platform::ToQString(cell->text);
      case Qt::FontRole: {
        QFont font;
        if (!format.font.name.empty()) font.setFamily(platform::FontFamily(format.font.name));
        const double size = format.font.size > 0 ? format.font.size : 10;
        // Size 10 at a ViewScale of 75 becomes 7.5 points; the floor of 1 matters because Qt
        // rejects sizes of zero or less.
        font.setPointSizeF(std::max(1.0, size * book_.ViewScale() / 100.0));
        font.setBold(format.font.bold);
        font.setItalic(format.font.italic);
        return font;
      }
      case Qt::ForegroundRole:
        if (format.font.colour == platform::kAutomaticColour) return {};
        return QColor(QRgb(static_cast<unsigned>(format.font.colour)));
      case Qt::BackgroundRole:
        if (format.fill == platform::kAutomaticColour) return {};
        return QColor(QRgb(static_cast<unsigned>(format.fill)));
      case Qt::TextAlignmentRole: {
        Qt::Alignment horizontal = cell->number ? Qt::AlignRight : Qt::AlignLeft;
        if (format.horizontal == platform::HorizontalAlign::Center) horizontal = Qt::AlignHCenter;
        if (format.horizontal == platform::HorizontalAlign::Right) horizontal = Qt::AlignRight;
        if (format.horizontal == platform::HorizontalAlign::Left) horizontal = Qt::AlignLeft;
        const Qt::Alignment vertical = format.vertical == platform::VerticalAlign::Top      ? Qt::AlignTop
                                       : format.vertical == platform::VerticalAlign::Center ? Qt::AlignVCenter
                                                                                            : Qt::AlignBottom;
        return QVariant::fromValue(horizontal | vertical);
      }
      default:
        return {};
    }
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    book_.SetTextRC(index.row() + 1, index.column() + 1, platform::ToGbk(value.toString()));
    emit dataChanged(index, index);
    return true;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    // The address of the column's first cell loses its digits, which leaves the letters: section
    // 27 is column 28, so AB1 becomes AB.
    return QString::fromStdString(SelectionText({1, section + 1, 1, section + 1})).remove(QRegularExpression("[0-9]"));
  }

 private:
  F1Workbook& book_;
};

TF1Book::TF1Book(F1Workbook& book, QWidget* parent) : QWidget(parent), book_(book) {
  model_ = new F1SheetModel(book_, this);
  view_ = new QTableView(this);
  view_->setModel(model_);
  view_->setItemDelegate(new FramedCellDelegate(view_));
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(true);
  view_->verticalHeader()->setMinimumSectionSize(2);  // a sheet's narrow gap rows
  // The selection is a light shade over the cells, so their texts and marks still show.
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Highlight, QColor(0, 120, 215, 45));
  palette.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
  view_->setPalette(palette);
  tabs_ = new QTabBar(this);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setExpanding(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addWidget(tabs_);

  // The control takes over the book's two callbacks, so an owner listens to the control's own
  // SelChange and TopLeftChanged; replacing the book's would cut the view off.
  book_.SelChange = [this] { OnBookSelection(); };
  book_.TopLeftChanged = [this] { OnBookTopLeft(); };
  // setModel creates the selection model, so this connection has to come after it and would be
  // lost with another setModel call.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnViewSelection(); });
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnViewScroll(); });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnViewScroll(); });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // Tab 0 is sheet 1, and index -1 arrives when the last tab is removed.
    if (!following_ && index >= 0) book_.SetSheet(index + 1);
  });
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (DblClick) DblClick();
    view_->edit(index);
  });
  Reload();
}

TF1Book::~TF1Book() {
  // Both callbacks capture this control, and a book that lives on would otherwise call into a
  // destroyed object.
  book_.SelChange = nullptr;
  book_.TopLeftChanged = nullptr;
}

void TF1Book::Reload() {
  // Removing and adding tabs emits currentChanged, which without the flag would switch the book's
  // sheet during the rebuild.
  following_ = true;
  while (tabs_->count() > 0) tabs_->removeTab(0);
  for (int sheet = 1; sheet <= book_.NumSheets(); ++sheet) tabs_->addTab(platform::ToQString(book_.SheetName(sheet)));
  following_ = false;
  shownSheet_ = 0;
  ShowSheet();
}

// The model reset drops the view's selection, so ShowSelection must come after it, and the scroll
// position comes last because the scroll ranges depend on the sizes. Both helpers clear following_
// when they return, so this method finishes its own guarded work before calling them.
void TF1Book::ShowSheet() {
  following_ = true;
  shownSheet_ = book_.Sheet();
  tabs_->setCurrentIndex(shownSheet_ - 1);
  model_->Reset();
  view_->clearSpans();
  for (const platform::CellRange& range : book_.Merges(shownSheet_))
    view_->setSpan(range.firstRow, range.firstColumn, range.lastRow - range.firstRow + 1,
                   range.lastColumn - range.firstColumn + 1);
  view_->setShowGrid(book_.ShowGridLines());
  ApplySizes();
  following_ = false;
  ShowSelection();
  ShowTopLeft();
}

void TF1Book::ApplySizes() {
  const double scale = book_.ViewScale() / 100.0;
  for (int column = 0; column < model_->columnCount({}); ++column) {
    const double width = book_.ColumnWidth(book_.Sheet(), column);
    const double characters = width >= 0 ? width : 8.43;
    view_->setColumnWidth(column, static_cast<int>(characters * 7.5 * scale + 5));
  }
  for (int row = 0; row < model_->rowCount({}); ++row) {
    const double height = book_.RowHeight(book_.Sheet(), row);
    const double points = height >= 0 ? height : 15;
    view_->setRowHeight(row, std::max(4, static_cast<int>(points * 4.0 / 3.0 * scale)));
  }
}

void TF1Book::ShowSelection() {
  following_ = true;
  const CellBlock& block = book_.SelectionBlock();
  const QItemSelection selection(model_->index(block.firstRow - 1, block.firstColumn - 1),
                                 model_->index(block.lastRow - 1, block.lastColumn - 1));
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // NoUpdate moves the current cell without reducing the selected block to that one cell.
  view_->selectionModel()->setCurrentIndex(model_->index(block.firstRow - 1, block.firstColumn - 1),
                                           QItemSelectionModel::NoUpdate);
  following_ = false;
}

void TF1Book::ShowTopLeft() {
  following_ = true;
  // With scrolling by item, TopRow 5 is bar value 4. If the bar limits the value to its range, the
  // flag keeps the limited one from being written back to the book.
  view_->verticalScrollBar()->setValue(book_.TopRow() - 1);
  view_->horizontalScrollBar()->setValue(book_.LeftCol() - 1);
  following_ = false;
}

// The sheet is compared first, even while following_ is set, because a switch of sheet is noticed
// here alone. The owner is told in either case, also about selections made in the view.
void TF1Book::OnBookSelection() {
  // A change that came from the view shows already.
  if (book_.Sheet() != shownSheet_)
    ShowSheet();
  else if (!following_)
    ShowSelection();
  if (SelChange) SelChange();
}

void TF1Book::OnBookTopLeft() {
  if (!following_) ShowTopLeft();
  if (TopLeftChanged) TopLeftChanged();
}

void TF1Book::OnViewSelection() {
  if (following_) return;
  const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  // An emptied selection leaves the book's last block as it was.
  if (selected.isEmpty()) return;
  int firstRow = selected[0].row(), lastRow = firstRow, firstColumn = selected[0].column(), lastColumn = firstColumn;
  // The book takes one block, so separate cells become the rectangle around them: B2 and D5 give
  // SetSelection(2, 2, 5, 4).
  for (const QModelIndex& index : selected) {
    firstRow = std::min(firstRow, index.row());
    lastRow = std::max(lastRow, index.row());
    firstColumn = std::min(firstColumn, index.column());
    lastColumn = std::max(lastColumn, index.column());
  }
  following_ = true;
  book_.SetSelection(firstRow + 1, firstColumn + 1, lastRow + 1, lastColumn + 1);
  following_ = false;
}

void TF1Book::OnViewScroll() {
  if (following_) return;
  following_ = true;
  // Either bar reports both coordinates, so scrolling sideways also sends the current top row.
  book_.SetTopLeft(view_->verticalScrollBar()->value() + 1, view_->horizontalScrollBar()->value() + 1);
  following_ = false;
}

}  // namespace tools::compare
