#pragma once
// TccSearchFieldsPanel: the "搜索" panel of a register tab: the button "立即搜索", the
// check box "全部" and one row per searchable column (a check box with the column's
// name, the operator box and one or two value boxes). The rows' state lives in the
// register logic's TccStringSearchField objects; the widgets copy into them.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

#include "tools/cover_register/RegisterKindInfo.h"
#include "tools/cover_register/SearchCondition.h"

namespace tools {

class TccStringSearchFieldRow : public QWidget {
 public:
  TccStringSearchFieldRow(TccStringSearchField& field, const SearchRowInfo& info, int valueWidth, QWidget* parent);

  QCheckBox* CheckBox;
  QComboBox* OperaComboBox;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  // The value boxes' texts into the row's values (ExchangeValues with true).
  void ExchangeValues();
  void UpdateHeight();
  TccStringSearchField& Field() { return field_; }
  // Runs before a value box drops down (the 现享受待遇 row fills its items then).
  std::function<void(TccStringSearchFieldRow&)> OnDropDown;

 private:
  TccStringSearchField& field_;
};

class TccSearchFieldsPanel : public QScrollArea {
 public:
  TccSearchFieldsPanel(std::vector<TccStringSearchField>& fields, const std::vector<SearchRowInfo>& rows,
                       int valueWidth, QWidget* parent = nullptr);

  QPushButton* DoneButton;
  QCheckBox* SelectAll;
  std::vector<TccStringSearchFieldRow*> Rows;
  std::function<void()> OnDoneButtonClick;

 private:
  void SelectAllClick();
};

}  // namespace tools
