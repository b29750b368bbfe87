/*
 * Draws and edits the cells of a list grid through one delegate, which asks the grid what a column
 * is: tick column, drop-down list, patterned text or plain. The tick state comes either from a
 * cell's text "True" or, after UseTicks, from a TickSelection the grid owns. A click on the tick
 * column first moves the dataset to the clicked row and then toggles, because toggling acts on the
 * current record. DataSetMoved passes real record changes on to the selection, and a model reset
 * clears it. The model has to be set before UseTicks, which binds the selection to its dataset.
 */
#include "platform/qt/TickGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include "platform/dataset/TDataSet.h"
#include "platform/qt/QtText.h"

namespace platform {

namespace {

// Lets the user type only what can begin a text of the pattern, and hands every such
// text over: the whole text is judged by the model, which tells why it refuses one.
class PatternPrefixValidator : public QRegularExpressionValidator {
 public:
  using QRegularExpressionValidator::QRegularExpressionValidator;
  State validate(QString& input, int& pos) const override {
    const State state = QRegularExpressionValidator::validate(input, pos);
    // With the pattern of SixOrEightDigits, "1234567" is a partial match and becomes Acceptable,
    // so the editor can be left with it; "12a" stays Invalid and the keystroke is refused.
    return state == Intermediate ? Acceptable : state;
  }
};

class TickGridDelegate : public QStyledItemDelegate {
 public:
  explicit TickGridDelegate(TickGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() == grid_->TickColumn()) return nullptr;
    if (const auto* items = grid_->ColumnItems(index.column())) {
      auto* box = new QComboBox(parent);
      box->setEditable(false);
      for (const std::string& item : *items) box->addItem(ToQString(item));
      return box;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (const auto* pattern = grid_->ColumnPattern(index.column()))
      if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setValidator(new PatternPrefixValidator(*pattern, line));
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      // A value missing from the list gives index -1, so the box opens with nothing chosen;
      // setModelData then writes nothing unless the user picks an item, and the old value
      // survives.
      box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      if (box->currentIndex() >= 0) model->setData(index, box->currentText(), Qt::EditRole);
      return;
    }
    // A text the pattern does not accept whole still goes to the model, whose check
    // refuses it with a message: it is never dropped without a word.
    QStyledItemDelegate::setModelData(editor, model, index);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool ownTicks = grid_->Ticks() != nullptr;
    if (index.column() == grid_->TickColumn()) {
      if (ownTicks && grid_->RowColouring()) {
        painter->fillRect(option.rect, grid_->palette().color(QPalette::Button));
      } else {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &item, painter);
      }
      QStyleOptionButton box;
      // The style is asked for the indicator's size; the rectangle is then centred in the cell.
      box.rect = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
      box.rect.moveCenter(option.rect.center());
      const bool ticked =
          ownTicks ? grid_->RowTicked(index.row()) : index.data(Qt::DisplayRole).toString() == "True";
      box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
      QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
      return;
    }
    QStyleOptionViewItem item = option;
    if (ownTicks && grid_->RowHighlighted(index.row())) {
      painter->fillRect(option.rect, TickGrid::kHighlightColour);
      // Without this the style would paint its selection background over the highlight just filled
      // in.
      item.state &= ~QStyle::State_Selected;
      item.palette.setColor(QPalette::Text, Qt::black);
    }
    // Asked after the highlighting, so a colour from the program replaces the black text of a
    // highlighted row.
    if (grid_->CellColor) {
      if (auto color = grid_->CellColor(index.column(), ToGbk(index.data(Qt::DisplayRole).toString())))
        item.palette.setColor(QPalette::Text, *color);
    }
    QStyledItemDelegate::paint(painter, item, index);
  }

 private:
  TickGrid* grid_;
};

}  // namespace

QRegularExpression SixOrEightDigits() { return QRegularExpression("\\d{6}(\\d{2})?"); }

const QColor TickGrid::kHighlightColour(0xD8, 0xEF, 0xEE);

TickGrid::TickGrid(QWidget* parent) : DataSetGrid(parent) {
  setItemDelegate(new TickGridDelegate(this));
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (OnTitleClick) OnTitleClick(column);
  });
}

void TickGrid::SetTickColumn(int column, std::function<void()> toggle) {
  tickColumn_ = column;
  toggle_ = std::move(toggle);
}

void TickGrid::SetColumnItems(int column, std::vector<std::string> items) { items_[column] = std::move(items); }

const std::vector<std::string>* TickGrid::ColumnItems(int column) const {
  const auto found = items_.find(column);
  return found == items_.end() ? nullptr : &found->second;
}

void TickGrid::SetColumnPattern(int column, QRegularExpression pattern) {
  // Anchored so that the whole text has to match. The pattern string alone is taken over: an
  // option such as ignoring case has to stand in the string as an inline flag.
  patterns_[column] = QRegularExpression(QRegularExpression::anchoredPattern(pattern.pattern()));
}

const QRegularExpression* TickGrid::ColumnPattern(int column) const {
  const auto found = patterns_.find(column);
  return found == patterns_.end() ? nullptr : &found->second;
}

void TickGrid::SetSortColumn(int column) {
  horizontalHeader()->setSortIndicatorShown(column >= 0);
  if (column >= 0) horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
}

void TickGrid::keyPressEvent(QKeyEvent* event) {
  // Swallowed before DataSetGrid can act on it; Delete without Ctrl is passed on as usual.
  if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) return;
  DataSetGrid::keyPressEvent(event);
}

void TickGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && index.column() == tickColumn_ && (toggle_ || ticks_) && Model()) {
    // The move comes first, since both kinds of toggle work on the current record. The base class
    // does not see this click, so it starts no selection or editing.
    Model()->MoveToRow(index.row());
    if (ticks_)
      ticks_->Toggle();
    else
      toggle_();
    viewport()->update();
    return;
  }
  DataSetGrid::mousePressEvent(event);
}

TickSelection& TickGrid::UseTicks(int column, TickSelection::Mode mode) {
  tickColumn_ = column;
  toggle_ = nullptr;
  ticks_ = std::make_unique<TickSelection>(*Model()->DataSource()->DataSet(), mode);
  TDataSet* dataSet = Model()->DataSet();
  // Remembers the present record, so that a first DataSetMoved for that same record does not count
  // as a move and cost single mode its tick.
  shownRecord_ = dataSet && !dataSet->IsEmpty() ? dataSet->GetBookmark() : TBookmark();
  // Bookmarks of rows read before do not name the rows read now.
  connect(Model(), &QAbstractItemModel::modelReset, this, [this] {
    if (ticks_) ticks_->Clear();
  });
  return *ticks_;
}

void TickGrid::SelectAll() {
  if (!ticks_) return;
  ticks_->TickAll();
  // The selection sends no change signal to the view, so the repaint is asked for here.
  viewport()->update();
}

void TickGrid::UnselectAll() {
  if (!ticks_) return;
  ticks_->Clear();
  viewport()->update();
}

bool TickGrid::RowTicked(int row) const {
  if (!ticks_ || !Model()) return false;
  // An empty bookmark means the row has no record to look up, and it counts as unticked.
  const TBookmark bookmark = Model()->RowBookmark(row);
  return !bookmark.empty() && ticks_->IsTicked(bookmark);
}

bool TickGrid::RowHighlighted(int row) const {
  if (!ticks_ || !Model() || !rowColouring_) return false;
  return RowTicked(row) || (selectionBehavior() == QAbstractItemView::SelectRows && row == Model()->CurrentRow());
}

void TickGrid::DataSetMoved() {
  if (!ticks_) return;
  TDataSet* dataSet = Model() ? Model()->DataSet() : nullptr;
  TBookmark current = dataSet && !dataSet->IsEmpty() ? dataSet->GetBookmark() : TBookmark();
  // A notice that leaves the dataset on the same record ends here; passing it on would make
  // Scrolled drop the tick in single mode. An empty dataset is represented by an empty bookmark.
  if (current == shownRecord_) return;
  shownRecord_ = std::move(current);
  ticks_->Scrolled();
  viewport()->update();
}

}  // namespace platform
