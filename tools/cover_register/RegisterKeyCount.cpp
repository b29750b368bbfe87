/*
 * Builds and runs the count of other rows with the same key. The statement text and the binding
 * both depend on which values are empty, so they must walk the same values in the same order.
 */
#include "tools/cover_register/RegisterKeyCount.h"

#include <exception>

#include "platform/access/TADOConnection.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"

namespace tools::cover_register {

std::string KeyColumnCondition(const std::string& column, bool emptyValue, const std::string& other) {
  // In SQL a comparison with null is never true, so the null cell needs its own test.
  return emptyValue ? "(" + column + "='' or " + column + " is null)" : column + "=" + other;
}

std::string KeyCountStatement(const RegisterKindInfo& info, const std::vector<std::string>& values) {
  static const std::string whereOtherRow = platform::Gbk(" Where 自动编号<>?");
  std::string text = "Select Count(*) From " + info.table + whereOtherRow;
  // `values` must hold an entry for every key column, in the same order, as it is indexed
  // unchecked.
  for (size_t i = 0; i < info.keyColumns.size(); ++i)
    text += " and " + KeyColumnCondition(info.keyColumns[i], values[i].empty(), "?");
  return text;
}

int64_t CountOtherRowsWithKey(platform::access::TADOConnection& connection, const RegisterKindInfo& info,
                              std::optional<int32_t> id, const std::vector<std::string>& values) {
  if (!id) return 0;  // no row of the file has a null 自动编号 to differ from
  const std::string jet = KeyCountStatement(info, values);
  try {
    const platform::access::JetStatement translated = connection.Translate(jet);
    platform::access::CachedStatement statement = connection.Prepare(translated.sql, jet);
    // The place moves on only for a bound value: for "a", "", "b" the id takes 1, "a" takes 2 and
    // "b" takes 3.
    int place = 1;
    statement->BindInteger(place++, *id);
    for (const std::string& value : values)
      if (!value.empty()) statement->BindText(place++, value, platform::access::SqliteStatement::kBytesKept);
    return statement->Step() ? statement->ColumnInteger(0) : 0;
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("读取数据"), error);
    return 0;
  }
}

}  // namespace tools::cover_register
