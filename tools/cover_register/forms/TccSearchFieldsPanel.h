#pragma once
// TccSearchFieldsPanel: the "搜索" panel of a register tab: the button "立即搜索", the
// check box "全部" and one row per searchable column (a check box with the column's
// name, the operator box and one or two value boxes). The rows' state lives in the
// register logic's TccSearchFields; the widgets keep it in step with what is typed.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

#include "tools/cover_register/RegisterKindInfo.h"
#include "tools/cover_register/SearchCondition.h"

namespace tools::cover_register {

class TccStringSearchFieldRow : public QWidget {
 public:
  TccStringSearchFieldRow(TccStringSearchField& field, const SearchRowInfo& info, int valueWidth, QWidget* parent);

  QCheckBox* CheckBox;
  QComboBox* OperaComboBox;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  // true: the value boxes into the row's values; false: the values into the boxes
  // (as their shown texts where a box maps).
  void ExchangeValues(bool toValues);
  void UpdateHeight();
  // Sets the operator and selects the first item that names it (an item outside the
  // operator table counts as 等于); the row keeps its height.
  void SetOpera(TOpera opera);
  TccStringSearchField& Field() { return field_; }
  // Runs before a value box drops down (the 现享受待遇 row fills its items then).
  std::function<void(TccStringSearchFieldRow&)> OnDropDown;

 private:
  TccStringSearchField& field_;
};

class TccSearchFieldsPanel : public QScrollArea {
 public:
  TccSearchFieldsPanel(TccSearchFields& fields, const std::vector<SearchRowInfo>& rows, int valueWidth,
                       QWidget* parent = nullptr);

  QPushButton* DoneButton;
  QCheckBox* SelectAll;
  std::vector<TccStringSearchFieldRow*> Rows;
  std::function<void()> OnDoneButtonClick;
  std::function<void()> OnSelectAllClick;

  // "ORACLE" (any case) turns empty first values into null tests.
  const std::string& DBType() const { return fields_.DBType; }
  void SetDBType(const std::string& dbType) { fields_.DBType = dbType; }
  // The where condition of the rows that are on, from what their boxes show.
  std::string Command() { return fields_.Command(); }

 private:
  void SelectAllClick();
  TccSearchFields& fields_;
};

}  // namespace tools::cover_register
