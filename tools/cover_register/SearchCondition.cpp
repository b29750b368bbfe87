/*
 * Turns the search rows of a panel into the text of an SQL where clause. Command copies the value
 * boxes into the rows' values, asks each row for its condition and joins those that are not empty.
 * A row picks its condition by its operator, with separate forms for an empty first value on
 * Oracle. Operator names and TOpera values are converted into each other by their position in one
 * shared table.
 */
#include "tools/cover_register/SearchCondition.h"

#include "platform/access/SqlQuoting.h"
#include "platform/text/Gbk.h"
#include "tools/common/DelimitedText.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// The order is that of TOpera: OperaName uses the enum value as the index and OperaOfName casts
// the index back, so a new operator must go to the same place in both.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {
      Gbk("等于"), Gbk("不等于"), Gbk("大于"),   Gbk("大于等于"), Gbk("小于"),  Gbk("小于等于"),
      Gbk("介于"), Gbk("包含"),   Gbk("左包含"), Gbk("右包含"),   Gbk("属于")};
  return names;
}

// The text in single quotes, inner single quotes doubled.
std::string Q(const std::string& text) { return platform::access::QuoteText(text); }

std::string UpperAscii(std::string text) { return platform::GbkUpperAscii(text); }

// Only the values are quoted; `f` goes into the SQL as it is and must be a column name. For v1 =
// 12, 左包含 gives LIKE '12%' and 右包含 gives LIKE '%12'.
std::string Condition(const std::string& f, TOpera opera, const std::string& v1, const std::string& v2) {
  switch (opera) {
    case TOpera::opEqual: return f + " = " + Q(v1);
    case TOpera::opNotEqual: return f + " <> " + Q(v1);
    case TOpera::opGreaterThan: return f + " > " + Q(v1);
    case TOpera::opGreaterEqualThan: return f + " >= " + Q(v1);
    case TOpera::opLessThan: return f + " < " + Q(v1);
    case TOpera::opLessEqualThan: return f + " <= " + Q(v1);
    case TOpera::opBetween: return "( " + f + " BETWEEN " + Q(v1) + " And " + Q(v2) + " )";
    case TOpera::opInclude: return "( " + f + " LIKE  " + Q("%" + v1 + "%") + ")";
    case TOpera::opLeftInclude: return "( " + f + " LIKE  " + Q(v1 + "%") + ")";
    case TOpera::opRightInclude: return "( " + f + " LIKE  " + Q("%" + v1) + ")";
    case TOpera::opIn: return "( " + f + " IN (" + QuotedList(v1) + ") )";
  }
  return std::string();
}

// The conditions that stand for an empty first value on Oracle.
std::string EmptyValueCondition(const std::string& f, TOpera opera, const std::string& v2) {
  // Oracle holds an empty text as null, and a comparison with null is never true, so the usual
  // conditions would find no row. 大于等于 returns an empty string, which PanelCommand leaves out,
  // because every row qualifies. The brackets around the 介于 form keep its Or together when other
  // conditions are joined to it with And.
  switch (opera) {
    case TOpera::opEqual: return f + " Is Null";
    case TOpera::opNotEqual: return f + " Is Not Null";
    case TOpera::opGreaterThan: return f + " Is Not Null";
    case TOpera::opGreaterEqualThan: return std::string();
    case TOpera::opLessThan: return "1 = 0";
    case TOpera::opLessEqualThan: return f + " Is Null";
    case TOpera::opBetween: return "(" + f + " Is Null Or " + f + " < " + Q(v2) + ")";
    default: return "1 = 1";
  }
}

}  // namespace

const std::string& OperaName(TOpera opera) { return Names()[static_cast<size_t>(opera)]; }

std::optional<TOpera> OperaOfName(const std::string& name) {
  for (size_t i = 0; i < Names().size(); ++i)
    if (Names()[i] == name) return static_cast<TOpera>(i);
  return std::nullopt;
}

std::vector<std::string> StringRowOperaNames(bool withBetween) {
  std::vector<std::string> names(Names().begin(), Names().begin() + 10);
  // Ten names leave out 属于, the last one; 介于 at index 6 is still among them, so the erase has a
  // valid position.
  if (!withBetween) names.erase(names.begin() + static_cast<long>(TOpera::opBetween));
  return names;
}

std::string QuotedList(const std::string& text) {
  const std::vector<std::string> items = SplitDelimitedText(text, ',');
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) joined += (i ? "," : "") + Q(items[i]);
  return joined;
}

std::string TccSearchValueBox::StoredValue() const {
  if (MapList)
    for (const auto& [shown, stored] : Items)
      if (shown == Text) return stored;
  return Text;
}

// The text is set before the list is searched, so a stored value without a pair is shown as it is.
// With two pairs for one stored value the first is shown.
void TccSearchValueBox::ShowValue(const std::string& stored) {
  Text = stored;
  if (!MapList) return;
  for (const auto& [shown, value] : Items)
    if (value == stored) {
      Text = shown;
      return;
    }
}

TccBaseSearchField::TccBaseSearchField(std::string fieldName, std::string fieldLabel)
    : fieldName_(std::move(fieldName)), fieldLabel_(std::move(fieldLabel)) {}

void TccBaseSearchField::SetOperaName(const std::string& name) {
  if (const auto opera = OperaOfName(name)) opera_ = *opera;
}

int TccBaseSearchField::Height() const {
  if (!Checked()) return 25;
  return opera_ == TOpera::opBetween ? 85 : 55;
}

TccStringSearchField::TccStringSearchField(std::string fieldName, std::string fieldLabel)
    : TccBaseSearchField(std::move(fieldName), std::move(fieldLabel)) {}

void TccStringSearchField::ExchangeValues(bool toValues) {
  if (toValues) {
    value1_.SetAsString(box1_.StoredValue());
    value2_.SetAsString(box2_.StoredValue());
  } else {
    box1_.ShowValue(value1_.GetAsString());
    box2_.ShowValue(value2_.GetAsString());
  }
}

// Reads the values, not the boxes, so ExchangeValues(true) has to run first for a changed box to
// count.
std::string TccStringSearchField::GetCommand(const std::string& dbType) const {
  if (!Checked()) return std::string();
  const std::string v1 = value1_.GetAsString(), v2 = value2_.GetAsString();
  if (UpperAscii(dbType) == "ORACLE" && v1.empty()) return EmptyValueCondition(FieldName(), Opera(), v2);
  return Condition(FieldName(), Opera(), v1, v2);
}

std::string PanelCommand(const std::vector<const TccBaseSearchField*>& rows, const std::string& dbType) {
  std::string command;
  for (const TccBaseSearchField* row : rows) {
    const std::string condition = row->GetCommand(dbType);
    if (condition.empty()) continue;
    if (!command.empty()) command += " And ";
    command += condition;
  }
  return command;
}

void TccSearchFields::ExchangeValues(bool toValues) {
  for (TccStringSearchField& row : Rows) row.ExchangeValues(toValues);
}

std::string TccSearchFields::Command() {
  ExchangeValues(true);
  std::vector<const TccBaseSearchField*> rows;
  for (const TccStringSearchField& row : Rows) rows.push_back(&row);
  return PanelCommand(rows, DBType);
}

}  // namespace tools::cover_register
