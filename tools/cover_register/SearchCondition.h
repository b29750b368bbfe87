#pragma once
// The search rows of the register tabs without their widgets: each row stands for one
// text column, is switched on by its check box, and gives one condition of the
// registers' where clause; the panel joins the conditions of the rows that are on.
// Every value goes into the SQL as a quoted text with its inner quotes doubled, the
// items of an IN list too.

#include <optional>
#include <string>
#include <vector>

#include "tools/cover_register/TccValue.h"

namespace tools {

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

class TccStringSearchField {
 public:
  TccStringSearchField(std::string fieldName, std::string fieldLabel);

  const std::string& FieldName() const { return fieldName_; }
  const std::string& FieldLabel() const { return fieldLabel_; }
  CheckState State() const { return state_; }
  void SetState(CheckState state) { state_ = state; }
  bool Checked() const { return state_ == CheckState::Checked; }
  TOpera Opera() const { return opera_; }
  void SetOpera(TOpera opera) { opera_ = opera; }
  // A name not in the table leaves the operator as it is.
  void SetOperaName(const std::string& name);
  TccStringValue& Value1() { return value1_; }
  TccStringValue& Value2() { return value2_; }

  // 25 when off, 85 for 介于 (two value boxes), 55 otherwise.
  int Height() const;
  // The row's condition; empty when it is off. `dbType` "ORACLE" (any case) turns an
  // empty first value into the null tests.
  std::string GetCommand(const std::string& dbType) const;

 private:
  std::string fieldName_, fieldLabel_;
  CheckState state_ = CheckState::Unchecked;
  TOpera opera_ = TOpera::opEqual;
  mutable TccStringValue value1_, value2_;
};

// The conditions of the rows that give one, in row order, joined with " And ".
std::string PanelCommand(const std::vector<const TccStringSearchField*>& rows, const std::string& dbType);

}  // namespace tools
