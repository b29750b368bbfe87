/*
 * Copies big-table records into plain values and fetches figures of the year before. FirstRow
 * opens its statement through OpenOrStop and copies the record, so the result outlives the query.
 * A query that does not open ends the work by an exception, while one without rows reads as zeros.
 * TotalsRowSql extends the condition YearCondition builds.
 */
#include "tools/compare/BigTableRow.h"

#include <charconv>

#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/QueryNotOpened.h"
#include "tools/cover_register/BigTableSchema.h"

namespace tools::compare {

using cover_register::BigTableKind;
using cover_register::BigTableName;
using cover_register::kBigTableFirstCounter;

using platform::Gbk;

BigTableRow::BigTableRow(const platform::TDataSet& data) {
  for (int i = 0; i < data.FieldCount(); ++i) {
    const platform::TField* field = data.Fields(i);
    if (field->FieldName() == Gbk("单位名称")) name_ = field->AsString();
    if (field->FieldName() == Gbk("单位序号")) number_ = field->AsString();
    // Null counters are left out of the map, and so are the fields before the first counter: the
    // lookup gives 0 for both.
    if (i >= kBigTableFirstCounter && !field->IsNull()) counters_[field->FieldName()] = field->AsInteger();
  }
}

int64_t BigTableRow::operator()(const char* utf8Name) const {
  // A name that matches no counter, even a misspelt one, also ends up here as 0, without an error.
  const auto it = counters_.find(Gbk(utf8Name));
  return it == counters_.end() ? 0 : it->second;
}

std::unique_ptr<platform::access::TADOQuery> OpenOrStop(platform::access::TADOConnection* connection,
                                                        const std::string& sql) {
  auto query = tools::CDataOperate::OpenQuery(connection, sql);
  if (!query) throw QueryNotOpened{};
  return query;
}

BigTableRow FirstRow(platform::access::TADOConnection* connection, const std::string& sql) {
  auto query = OpenOrStop(connection, sql);
  return query->Eof() ? BigTableRow() : BigTableRow(*query);
}

std::string YearBefore(const std::string& year) {
  int value = 0;
  // Reading stops at the first character that is no digit, and value stays 0 if there is none:
  // "2000" gives "1999", an empty text "-1".
  std::from_chars(year.data(), year.data() + year.size(), value);
  return std::to_string(value - 1);
}

int64_t PreviousSummaryCell(platform::access::TADOConnection* connection, const std::string& year, const char* field,
                            int row, int column) {
  int64_t sum = 0;
  for (const char* table : {"data6", "data31"}) {
    const std::string text = tools::CDataOperate::QueryString(
        connection, "Select " + Gbk(field) + " From " + table + Gbk(" Where 统计年度=") +
                        platform::access::QuoteText(YearBefore(year)) + Gbk(" and 编号=0 "));
    // Both sets count towards one figure: 12 in data6 and 5 in data31 give 17.
    sum += CDataOperate::TableTextCell(text, row, column);
  }
  return sum;
}

}  // namespace tools::compare

namespace tools::compare {

std::string YearCondition(const std::string& year) {
  return Gbk(" Where 统计年度=") + platform::access::QuoteText(year);
}

std::string TotalsRowSql(bool lx, const std::string& year) {
  return "Select * From " + BigTableName(lx ? BigTableKind::LX : BigTableKind::TX) + YearCondition(year) +
         Gbk(" and 单位名称='统计汇总' ");
}

}  // namespace tools::compare
