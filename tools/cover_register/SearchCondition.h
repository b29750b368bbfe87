#pragma once
// The search rows of the register tabs without their widgets: each row stands for one
// text column, is switched on by its check box, and gives one condition of the
// registers' where clause; the panel joins the conditions of the rows that are on.
// Every value goes into the SQL as a quoted text with its inner quotes doubled, the
// items of an IN list too.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/cover_register/TccValue.h"

namespace tools::cover_register {

enum class TOpera {
  opEqual,
  opNotEqual,
  opGreaterThan,
  opGreaterEqualThan,
  opLessThan,
  opLessEqualThan,
  opBetween,
  opInclude,
  opLeftInclude,
  opRightInclude,
  opIn,
};

// The operator's name in the operator box (GBK).
const std::string& OperaName(TOpera opera);
// The operator a typed or chosen name stands for; nothing for another text.
std::optional<TOpera> OperaOfName(const std::string& name);
// The operator box's items of a text row: the first seven names, then 包含, 左包含,
// 右包含 (`withBetween` false leaves 介于 out).
std::vector<std::string> StringRowOperaNames(bool withBetween = true);

// The items of a comma-separated list (commas or blanks separate, double quotes
// group), each quoted with its inner quotes doubled, joined with ",".
std::string QuotedList(const std::string& text);

enum class CheckState { Unchecked, Checked, Grayed };

// One value box of a search row: the text it shows and, when its list maps (MapList),
// the pairs of shown and stored values: the clerk picks a name, the search uses the
// value the column stores for it.
struct TccSearchValueBox {
  std::string Text;
  bool MapList = false;
  std::vector<std::pair<std::string, std::string>> Items;  // shown, stored

  // The value the box stands for: the stored value of its text when it maps (a text
  // not in the list stands for itself).
  std::string StoredValue() const;
  // Shows a stored value: as its shown text when the box maps.
  void ShowValue(const std::string& stored);
};

// One search row: a column switched on by its check box, and an operator. The row has
// no value boxes of its own, so it has nothing to exchange and gives no condition.
class TccBaseSearchField {
 public:
  TccBaseSearchField(std::string fieldName, std::string fieldLabel);
  virtual ~TccBaseSearchField() = default;

  const std::string& FieldName() const { return fieldName_; }
  const std::string& FieldLabel() const { return fieldLabel_; }
  CheckState State() const { return state_; }
  void SetState(CheckState state) { state_ = state; }
  bool Checked() const { return state_ == CheckState::Checked; }
  TOpera Opera() const { return opera_; }
  void SetOpera(TOpera opera) { opera_ = opera; }
  // A name not in the table leaves the operator as it is.
  void SetOperaName(const std::string& name);
  // The values the row searches by; a row without value boxes holds none.
  virtual TccValue* Value1() { return nullptr; }
  virtual TccValue* Value2() { return nullptr; }

  // 25 when off, 85 for 介于 (two value boxes), 55 otherwise.
  int Height() const;
  // true: the value boxes into Value1 and Value2; false: the values into the boxes.
  virtual void ExchangeValues(bool toValues) {}
  // The row's condition; empty when it is off. `dbType` "ORACLE" (any case) turns an
  // empty first value into the null tests.
  virtual std::string GetCommand(const std::string& dbType) const { return std::string(); }

 private:
  std::string fieldName_, fieldLabel_;
  CheckState state_ = CheckState::Unchecked;
  TOpera opera_ = TOpera::opEqual;
};

// A row for a text column: two value boxes, the second for 介于.
class TccStringSearchField : public TccBaseSearchField {
 public:
  TccStringSearchField(std::string fieldName, std::string fieldLabel);

  TccStringValue* Value1() override { return &value1_; }
  TccStringValue* Value2() override { return &value2_; }
  TccSearchValueBox& ComboBox1() { return box1_; }
  TccSearchValueBox& ComboBox2() { return box2_; }

  void ExchangeValues(bool toValues) override;
  std::string GetCommand(const std::string& dbType) const override;

 private:
  TccSearchValueBox box1_, box2_;
  mutable TccStringValue value1_, value2_;
};

// The conditions of the rows that give one, in row order, joined with " And ".
std::string PanelCommand(const std::vector<const TccBaseSearchField*>& rows, const std::string& dbType);

// The rows of a search panel and the database their conditions are written for.
class TccSearchFields {
 public:
  // "ORACLE" (any case) gives the null tests for empty first values; the register
  // tabs leave it empty.
  std::string DBType;
  std::vector<TccStringSearchField> Rows;

  void ExchangeValues(bool toValues);
  // The boxes into the values, then the rows' conditions joined.
  std::string Command();
};

}  // namespace tools::cover_register
