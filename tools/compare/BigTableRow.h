#pragma once
// BigTableRow: one row of a big table as the Word reports read it - its counters by
// field name, an empty counter (or one the row lacks) reading 0 - and the reading of
// the previous year's statistics summary units.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TDataSet.h"

namespace tools::compare {

class BigTableRow {
 public:
  BigTableRow() = default;
  // The current record of `data`.
  explicit BigTableRow(const platform::TDataSet& data);

  // The counter of that name (UTF-8 source of the GBK name); 0 when empty.
  int64_t operator()(const char* utf8Name) const;
  const std::string& Name() const { return name_; }
  const std::string& Number() const { return number_; }

 private:
  std::map<std::string, int64_t> counters_;
  std::string name_, number_;
};

// The opened query, or QueryNotOpened after OpenQuery's error box.
std::unique_ptr<platform::access::TADOQuery> OpenOrStop(platform::access::TADOConnection* connection,
                                                        const std::string& sql);
// The first row of the statement; an empty row (all 0) when there is none.
BigTableRow FirstRow(platform::access::TADOConnection* connection, const std::string& sql);

// The year before `year` (digits) as text.
std::string YearBefore(const std::string& year);
// The previous year's summary unit (编号 0) of Data6 and Data31: the sum over both sets
// of the cell (row, column) of the sub-table text `field` (UTF-8 source), each read
// as CDataOperate::TableTextCell reads it; a missing row or cell gives 0.
int64_t PreviousSummaryCell(platform::access::TADOConnection* connection, const std::string& year, const char* field,
                            int row, int column);

}  // namespace tools::compare

namespace tools::compare {

// "Select * From <table> Where 统计年度='Y' and 单位名称='统计汇总' ": the totals row.
std::string TotalsRowSql(bool lx, const std::string& year);
// " Where 统计年度='Y'" (GBK).
std::string YearCondition(const std::string& year);

}  // namespace tools::compare
