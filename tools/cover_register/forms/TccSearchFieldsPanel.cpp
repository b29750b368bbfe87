/*
 * Shows the search fields as rows of widgets and writes what is typed straight back into them. A
 * change of check box, operator or value goes through a signal to the row's field, whose height
 * then decides which boxes are visible. The search button first has the fields take over their box
 * texts and then runs the panel's handler. Rows and panel hold references to the fields, not
 * copies, so the fields must outlive the last use of either.
 */
#include "tools/cover_register/forms/TccSearchFieldsPanel.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tools::cover_register {

namespace {

using platform::ToQString;
using platform::ToGbk;

// A value box that tells its row before it drops down.
class DropDownBox : public QComboBox {
 public:
  DropDownBox(std::function<void()> beforeDropDown, QWidget* parent)
      : QComboBox(parent), beforeDropDown_(std::move(beforeDropDown)) {}
  void showPopup() override {
    // Runs first, so items the callback fills in are already there when the base class builds the
    // list.
    beforeDropDown_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> beforeDropDown_;
};

}  // namespace

TccStringSearchFieldRow::TccStringSearchFieldRow(TccStringSearchField& field, const SearchRowInfo& info,
                                                 int valueWidth, QWidget* parent)
    : QWidget(parent), field_(field) {
  CheckBox = new QCheckBox(ToQString(field.FieldLabel()), this);
  CheckBox->setGeometry(2, 2, 180, 21);
  OperaComboBox = new QComboBox(this);
  OperaComboBox->setEditable(true);
  OperaComboBox->setMaxVisibleItems(10);
  for (const std::string& name : StringRowOperaNames(info.withBetween)) OperaComboBox->addItem(ToQString(name));
  OperaComboBox->setGeometry(18, 27, valueWidth, 24);
  // OnDropDown is looked up when a box opens, not now, because it can be set only after the row
  // has been built.
  auto dropDown = [this] {
    if (OnDropDown) OnDropDown(*this);
  };
  ComboBox1 = new DropDownBox(dropDown, this);
  ComboBox2 = new DropDownBox(dropDown, this);
  for (auto [box, model] : {std::pair{ComboBox1, &field.ComboBox1()}, std::pair{ComboBox2, &field.ComboBox2()}}) {
    box->setEditable(true);
    // A mapping box offers the first part of each pair, its shown text; a plain one offers the
    // items of the row's description.
    if (model->MapList) {
      for (const auto& item : model->Items) box->addItem(ToQString(item.first));
    } else {
      for (const std::string& item : info.items) box->addItem(ToQString(item));
    }
    // Set after the items, since adding the first item to an empty box selects it, and before the
    // connection below, so that filling the box does not overwrite the field's text.
    box->setCurrentText(ToQString(model->Text));
    connect(box, &QComboBox::currentTextChanged, this, [model](const QString& text) { model->Text = ToGbk(text); });
  }
  ComboBox1->setGeometry(18 + valueWidth + 4, 27, valueWidth, 24);
  ComboBox2->setGeometry(18 + valueWidth + 4, 57, valueWidth, 24);
  connect(CheckBox, &QCheckBox::stateChanged, this, [this](int state) {
    field_.SetState(state == Qt::Checked ? CheckState::Checked
                                         : state == Qt::PartiallyChecked ? CheckState::Grayed : CheckState::Unchecked);
    UpdateHeight();
  });
  connect(OperaComboBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    field_.SetOperaName(ToGbk(text));
    UpdateHeight();
  });
  setMinimumWidth(18 + 2 * valueWidth + 8);
  UpdateHeight();
}

void TccStringSearchFieldRow::ExchangeValues(bool toValues) {
  field_.ExchangeValues(toValues);
  // On the way into the values the widgets stay as they are; their texts have already reached the
  // field through the signals.
  if (toValues) return;
  ComboBox1->setCurrentText(ToQString(field_.ComboBox1().Text));
  ComboBox2->setCurrentText(ToQString(field_.ComboBox2().Text));
}

void TccStringSearchFieldRow::SetOpera(TOpera opera) {
  field_.SetOpera(opera);
  for (int i = 0; i < OperaComboBox->count(); ++i) {
    if (OperaOfName(ToGbk(OperaComboBox->itemText(i))).value_or(TOpera::opEqual) != opera) continue;
    // Without the blocker the new text would run the handler above, which sets the operator by
    // name and resizes the row.
    const QSignalBlocker quiet(OperaComboBox);
    OperaComboBox->setCurrentIndex(i);
    return;
  }
}

void TccStringSearchFieldRow::UpdateHeight() {
  // The limits fit the boxes' places: the first line of boxes ends at 27 + 24 = 51 and the second
  // at 57 + 24 = 81. A height of 25 thus shows the check box alone, 55 adds the operator and first
  // value, and more than 55 the second value.
  const int height = field_.Height();
  setFixedHeight(height);
  OperaComboBox->setVisible(height > 25);
  ComboBox1->setVisible(height > 25);
  ComboBox2->setVisible(height > 55);
}

TccSearchFieldsPanel::TccSearchFieldsPanel(TccSearchFields& fields, const std::vector<SearchRowInfo>& rows,
                                           int valueWidth, QWidget* parent)
    : QScrollArea(parent), fields_(fields) {
  auto* inner = new QWidget(this);
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QWidget(inner);
  top->setFixedHeight(32);
  auto* topLayout = new QHBoxLayout(top);
  DoneButton = new QPushButton(QStringLiteral("立即搜索"), top);
  DoneButton->setDefault(true);
  topLayout->addStretch();
  topLayout->addWidget(DoneButton);
  topLayout->addStretch();
  layout->addWidget(top);
  auto* second = new QWidget(inner);
  second->setFixedHeight(25);
  SelectAll = new QCheckBox(QStringLiteral("全部"), second);
  SelectAll->move(4, 2);
  layout->addWidget(second);
  // Fields and descriptions are paired by index, and the shorter list ends the loop. Each row
  // keeps a reference to its field, so the entries of fields.Rows must stay in place while the
  // panel lives.
  for (size_t i = 0; i < fields.Rows.size() && i < rows.size(); ++i) {
    auto* row = new TccStringSearchFieldRow(fields.Rows[i], rows[i], valueWidth, inner);
    Rows.push_back(row);
    layout->addWidget(row);
  }
  layout->addStretch();
  setWidget(inner);
  setWidgetResizable(true);
  connect(DoneButton, &QPushButton::clicked, this, [this] {
    // Must precede the handler, so that a condition built there uses the values now shown.
    fields_.ExchangeValues(true);
    if (OnDoneButtonClick) OnDoneButtonClick();
  });
  // Tied to the user's click: setting this check box from code leaves the rows alone.
  connect(SelectAll, &QCheckBox::clicked, this, [this] { SelectAllClick(); });
}

// "全部" greys every row's check box (no row then gives a condition); unticking it
// clears them.
void TccSearchFieldsPanel::SelectAllClick() {
  for (TccStringSearchFieldRow* row : Rows) {
    if (SelectAll->isChecked()) {
      row->CheckBox->setTristate(true);
      // The change of state signals the row, which passes it to its field and adjusts its height.
      row->CheckBox->setCheckState(Qt::PartiallyChecked);
    } else {
      row->setEnabled(true);
      row->CheckBox->setCheckState(Qt::Unchecked);
      row->CheckBox->setTristate(false);
    }
  }
  if (OnSelectAllClick) OnSelectAllClick();
}

}  // namespace tools::cover_register
