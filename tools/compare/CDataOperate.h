#pragma once
// The comparison tool's data helpers: the tools' shared statements on the working
// file's connection, plus statements on an engine database (a statistics data folder)
// and the reader of one cell of a statistics table text.
//
// The engine forms name the database by its DatabaseName; a database object only
// lends its name. QueryString shows an engine error in the error box and gives "";
// NewClientDataSet and FillClientDataSet let the error through.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELQuery.h"
#include "platform/dataset/TClientDataSet.h"
#include "tools/common/CDataOperate.h"

namespace tools::compare {

class CDataOperate : public tools::CDataOperate {
 public:
  using tools::CDataOperate::CreateQuery;
  using tools::CDataOperate::FillClientDataSet;
  using tools::CDataOperate::QueryString;

  static std::string QueryString(korvel::TKORVELDatabase* database, const std::string& sql);
  static std::string QueryString(const std::string& databaseName, const std::string& sql);
  // A live query on the database with the statement, not opened.
  static std::unique_ptr<korvel::TKORVELQuery> CreateQuery(const std::string& databaseName, const std::string& sql);
  // A client dataset holding every row of the statement, detached from the engine.
  static std::unique_ptr<platform::TClientDataSet> NewClientDataSet(korvel::TKORVELDatabase* database,
                                                                    const std::string& sql);
  static std::unique_ptr<platform::TClientDataSet> NewClientDataSet(const std::string& databaseName,
                                                                    const std::string& sql);
  // Replaces the rows of `client` by those of the statement.
  static void FillClientDataSet(korvel::TKORVELDatabase* database, platform::TClientDataSet& client,
                                const std::string& sql);
  static void FillClientDataSet(const std::string& databaseName, platform::TClientDataSet& client,
                                const std::string& sql);

  // The whole number in cell (row, column) of a table text, both from 0: a remark
  // after the last ";" is dropped, a cell that is no whole number gives the value of
  // its leading digits (with their sign), an empty or missing cell or one past 32
  // bits gives 0.
  static int32_t TableTextCell(std::string_view text, int row, int column);
};

// The value of the leading whole number of a cell text ("12.5" 12, "-3x" -3); 0 when
// it has none or it does not fit 32 bits. Inline: a big table reads about a million.
inline int32_t LeadingWholeNumber(std::string_view text) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > int64_t{1} << 31) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace tools::compare
