/*
 * Compares the rows of two registers with the figures of the statistics program and collects one
 * report line per comparison. CompareWithStatistics first finds the folder and unit to compare
 * with, loads tables 3, 4, 5 and 7 as text grids, then runs the comparison steps in report order.
 * Each step counts register rows by filter or by a loop and hands both numbers to Compare, which
 * adds the line and records a difference in result_. The steps share the registers' filter state,
 * so each count sets or clears the filter itself.
 */
#include "tools/cover_register/StatisticsCheck.h"

#include <memory>
#include <utility>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELQuery.h"
#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TField.h"
#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "platform/text/WholeNumber.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/DelimitedText.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

constexpr size_t kLeftWidth = 57;

// A date field counts as filled in only with a digit in it, so blanks or bare separators count as
// empty.
bool ContainsDigit(const std::string& text) {
  for (char c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// S(k): cells (k, 1) to (k, 4) of tables 3, 4 and 5 together.
int SumOfRanks(const StatisticsTables& tables, size_t k) {
  int sum = 0;
  for (const StatisticsGrid* grid : {&tables.t3, &tables.t4, &tables.t5})
    for (size_t r = 1; r <= 4; ++r) sum += grid->Cell(k, r);
  return sum;
}

// Switches a register's filter off again however the check ends.
class FilterReset {
 public:
  explicit FilterReset(platform::TClientDataSet& dataSet) : dataSet_(dataSet) {}
  ~FilterReset() {
    // A destructor that throws while another exception unwinds would end the program, so errors
    // are swallowed here.
    try {
      dataSet_.SetFiltered(false);
      dataSet_.SetFilterText("");
    } catch (...) {
    }
  }
  FilterReset(const FilterReset&) = delete;
  FilterReset& operator=(const FilterReset&) = delete;

 private:
  platform::TClientDataSet& dataSet_;
};

// Rows of the filter `expression` (all rows for an empty one), or of those the rows
// whose 是否在京 is 是.
int FilteredCount(platform::TClientDataSet& dataSet, const std::string& expression, bool inBeijingOnly) {
  dataSet.DisableControls();
  int count = 0;
  try {
    // The filter is off while its text changes and is left on after the count; the next count or
    // FilterReset replaces it. An empty expression keeps it off, so no row is filtered out.
    dataSet.SetFiltered(false);
    dataSet.SetFilterText(expression);
    dataSet.SetFiltered(!expression.empty());
    if (!inBeijingOnly) {
      count = dataSet.RecordCount();
    } else {
      const std::string yes = Gbk("是");
      for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        if (dataSet.FieldByName(Gbk("是否在京"))->AsString() == yes) ++count;
    }
  } catch (...) {
    dataSet.EnableControls();
    throw;
  }
  dataSet.EnableControls();
  return count;
}

// Rows (filter off) that `keep` accepts.
template <typename Keep>
int CountedRows(platform::TClientDataSet& dataSet, Keep keep) {
  // An earlier FilteredCount can have left its filter on. `keep` gets no row: it reads fields of
  // the dataset's current row, which the loop moves.
  dataSet.SetFiltered(false);
  int count = 0;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
    if (keep()) ++count;
  return count;
}

std::string Quoted(const std::string& text) { return platform::access::QuoteText(text); }

std::string Between(const char* column, const char* from, const char* to) {
  return "(" + Gbk(column) + ">=" + Quoted(from) + " and " + Gbk(column) + "<=" + Quoted(to) + ")";
}

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
  if (const size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace

// The column comes first, the row second. A cell beyond the grid or without a whole number reads
// as 0, so a table that was not found compares as zeros. For the text "1,2;3,4", Cell(1, 0) is 2
// and Cell(0, 1) is 3.
int StatisticsGrid::Cell(size_t k, size_t r) const {
  if (r >= rows.size() || k >= rows[r].size()) return 0;
  const std::optional<int64_t> value = platform::WholeNumber(rows[r][k]);
  return value ? static_cast<int>(*value) : 0;
}

StatisticsGrid ParseTableText(std::string_view text) {
  StatisticsGrid grid;
  for (const std::string& row : SplitDelimitedText(text, ';')) grid.rows.push_back(SplitDelimitedText(row, ','));
  return grid;
}

StatisticsTables LoadStatisticsTables(const std::string& folder, const std::string& unit) {
  StatisticsTables tables;
  auto database = std::make_unique<korvel::TKORVELDatabase>(nullptr);
  database->SetDatabaseName("KORVEL" + CDataOperate::NewGuidString());
  database->SetDirectory(folder);
  database->SetConnected(true);
  {
    korvel::TKORVELQuery query;
    query.SetDatabaseName(database->DatabaseName());
    query.SetRequestLive(true);
    // `unit` joins the SQL unquoted, so it must be the text of a number. Without such a row the
    // four grids stay empty.
    query.SetSQL(Gbk("Select * From Data Where 编号=") + unit);
    query.Open();
    if (!query.Eof()) {
      const std::pair<StatisticsGrid*, const char*> fields[] = {
          {&tables.t3, "表3"}, {&tables.t4, "表4"}, {&tables.t5, "表5"}, {&tables.t7, "表7"}};
      for (const auto& [grid, name] : fields) *grid = ParseTableText(query.FieldByName(Gbk(name))->AsString());
    }
    query.Close();
  }
  database->SetConnected(false);
  return tables;
}

// Takes unit 0 of the folder as the match when both totals agree: registers of 12 and 30 rows need
// a column 0 sum of 12 over tables 3, 4 and 5 and, say, 18 + 12 in table 7.
bool MatchesStatisticsFolder(const std::string& folder, int lxRows, int txRows) {
  const StatisticsTables tables = LoadStatisticsTables(folder, "0");
  return SumOfRanks(tables, 0) == lxRows && tables.t7.Cell(2, 0) + tables.t7.Cell(3, 0) == txRows;
}

StatisticsCheck::StatisticsCheck(std::string exeDir, Chooser choose)
    : exeDir_(std::move(exeDir)), choose_(std::move(choose)) {}

std::string StatisticsCheck::ReportText() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) text += (i ? "\r\n" : "") + lines_[i];
  return text;
}

void StatisticsCheck::Compare(const std::string& left, int registered, const std::string& right, int statistics) {
  std::string line = CDataOperate::PadRight(left + std::to_string(registered) + ")", kLeftWidth, ' ') + right +
                     std::to_string(statistics) + ")";
  // The blank before "= " comes from the padding. Searching with blanks on both sides passes over
  // the "<=" inside one of the left texts. result_ is set apart from the text and stays 1 for the
  // rest of the run.
  if (registered != statistics) {
    result_ = 1;
    if (const size_t at = line.find(" = "); at != std::string::npos) line.replace(at, 3, " <> ");
  }
  lines_.push_back(std::move(line));
}

// Returns -1 when no statistics were chosen, 1 when at least one comparison differs and 0
// otherwise. The FilterReset objects come before the choice because counting for it already
// changes the filters.
int StatisticsCheck::CompareWithStatistics(const std::string& year, platform::TClientDataSet& lx,
                                           platform::TClientDataSet& tx) {
  lines_.clear();
  result_ = 0;
  FilterReset lxReset(lx), txReset(tx);
  const std::optional<StatisticsChoice> choice = ChooseStatistics(lx, tx);
  if (!choice) return -1;
  const StatisticsTables tables = LoadStatisticsTables(choice->folder, choice->unit);
  CompareTotal(lx, tables);
  CompareAgeGroups(year, lx, tables);
  CompareWorkPeriods(lx, tables);
  ComparePartyMembers(lx, tables);
  CompareRetired(tx, tables);
  return result_;
}

std::optional<StatisticsChoice> StatisticsCheck::ChooseStatistics(platform::TClientDataSet& lx,
                                                                  platform::TClientDataSet& tx) {
  // Folder 6 is tried before 31 and the first match wins; the chooser is asked only when neither
  // fits, and may return nothing.
  for (const char* set : {"6", "31"}) {
    const std::string folder = exeDir_ + "data\\" + set;
    if (MatchesStatisticsFolder(folder, FilteredCount(lx, "", false), FilteredCount(tx, "", false)))
      return StatisticsChoice{folder, "0"};
  }
  return choose_();
}

void StatisticsCheck::CompareTotal(platform::TClientDataSet& lx, const StatisticsTables& tables) {
  lines_.push_back("");
  lines_.push_back(Gbk("一、省部级离休干部登记表与统计表（3、4、5）的比对结果："));
  lines_.push_back(Gbk("1. 人员总数的比对："));
  Compare(Gbk("   省部级离休干部登记表人员总数("), FilteredCount(lx, "", false), Gbk("= 统计表（3、4、5之和）总数("),
          SumOfRanks(tables, 0));
}

void StatisticsCheck::CompareAgeGroups(const std::string& year, platform::TClientDataSet& lx,
                                       const StatisticsTables& tables) {
  const std::optional<int64_t> y = platform::WholeNumber(year);
  if (!y) throw platform::EConvertError("'" + year + "' is not a valid integer value");
  // For 2020 the years are 1941, 1950 and 1940: the first group runs from 194101 to 19501231 and
  // the second ends at 19401231, so they neither overlap nor leave a gap. The lower bound has no
  // day, so a birth date held as 194101 is still included when compared as text.
  const std::string from79 = std::to_string(*y - 79), to70 = std::to_string(*y - 70), to80 = std::to_string(*y - 80);
  lines_.push_back("");
  lines_.push_back(Gbk("2. 出生年月与年龄段的比对："));
  Compare(Replaced(Replaced(Gbk("   出生年月（XXXX0101至YYYY1231）人员数("), "XXXX", from79), "YYYY", to70),
          FilteredCount(lx, Gbk("出生年月>=") + Quoted(from79 + "01") + Gbk(" and 出生年月<=") + Quoted(to70 + "1231"),
                        false),
          Gbk("= 统计表（3、4、5之和）70岁至79岁人员数("), SumOfRanks(tables, 3));
  Compare(Replaced(Gbk("   出生年月（小于XXXX1231）人员数("), "XXXX", to80),
          FilteredCount(lx, Gbk("出生年月<=") + Quoted(to80 + "1231"), false),
          Gbk("= 统计表（3、4、5之和）80岁及以上人员数("), SumOfRanks(tables, 4));
}

void StatisticsCheck::CompareWorkPeriods(platform::TClientDataSet& lx, const StatisticsTables& tables) {
  lines_.push_back("");
  lines_.push_back(Gbk("3. 参加工作时间与参加革命时期的比对："));
  struct Period {
    std::string filter;
    const char* left;
    const char* leftBeijing;
    const char* right;
    const char* rightBeijing;
  };
  // The bounds are compared as text, where a prefix sorts before the longer text: 192708 is above
  // 19270731 and falls into the second period, while 193707 is below 19370707 and so belongs to
  // that period too.
  const Period periods[] = {
      {Gbk("参加革命工作时间<=") + Quoted("19270731"), "   参加革命工作时间（小于19270731）人员数(",
       "   参加革命工作时间（<=19270731）在京人员数(", "= 统计表（3、4、5之和）1927年7月底以前参加工作人员数(",
       "= 统计表（3、4、5之和）1927年7月底以前参加工作在京人员数("},
      {Between("参加革命工作时间", "192708", "19370706"), "   参加革命工作时间（19270801--19370706）人员数(",
       "   参加革命工作时间（19270801--19370706）在京人员数(",
       "= 统计表（3、4、5之和）1927年8月1日至1937年7月6日参加工作人员数(",
       "= 统计表（3、4、5之和）1927年8月1日至1937年7月6日参加工作在京人员数("},
      {Between("参加革命工作时间", "19370707", "19421231"), "   参加革命工作时间（19370707--19421231）人员数(",
       "   参加革命工作时间（19370707--19421231）在京人员数(",
       "= 统计表（3、4、5之和）1937年7月7日至1942年12月底参加工作人员数(",
       "= 统计表（3、4、5之和）1937年7月7日至1942年12月底参加工作在京人员数("},
      {Between("参加革命工作时间", "194301", "19450902"), "   参加革命工作时间（19430101--19450902）人员数(",
       "   参加革命工作时间（19430101--19450902）在京人员数(",
       "= 统计表（3、4、5之和）1943年1月1日至1945年9月2日参加工作人员数(",
       "= 统计表（3、4、5之和）1943年1月1日至1945年9月2日参加工作在京人员数("},
      {Between("参加革命工作时间", "19450903", "19490930"), "   参加革命工作时间（19450903--19490930）人员数(",
       "   参加革命工作时间（19450903--19490930）在京人员数(",
       "= 统计表（3、4、5之和）1945年9月3日至1949年9月底参加工作人员数(",
       "= 统计表（3、4、5之和）1945年9月3日至1949年9月底参加工作在京人员数("},
  };
  // Each period takes two neighbouring columns, all people and then those in Beijing, so the order
  // of `periods` must follow the tables: the third period reads columns 9 and 10.
  size_t cell = 5;
  for (const Period& period : periods) {
    Compare(Gbk(period.left), FilteredCount(lx, period.filter, false), Gbk(period.right), SumOfRanks(tables, cell++));
    Compare(Gbk(period.leftBeijing), FilteredCount(lx, period.filter, true), Gbk(period.rightBeijing),
            SumOfRanks(tables, cell++));
  }
}

void StatisticsCheck::ComparePartyMembers(platform::TClientDataSet& lx, const StatisticsTables& tables) {
  lines_.push_back("");
  lines_.push_back(Gbk("4. 入党时间与“中共党员”项的比对："));
  // The field object follows the current row, so it is fetched once before the loop.
  platform::TField* lxJoined = lx.FieldByName(Gbk("入党时间"));
  Compare(Gbk("   入党时间不为空的人员数("), CountedRows(lx, [&] { return ContainsDigit(lxJoined->AsString()); }),
          Gbk("= 统计表（3、4、5之和）中共党员人员数("), SumOfRanks(tables, 1));
  lx.SetFiltered(false);
  lx.SetFilterText("");
}

void StatisticsCheck::CompareRetired(platform::TClientDataSet& tx, const StatisticsTables& tables) {
  lines_.push_back("");
  lines_.push_back(Gbk("二、省部级退休干部登记表与统计表（表7）的比对结果："));
  platform::TField* kind = tx.FieldByName(Gbk("单位性质"));
  platform::TField* rank = tx.FieldByName(Gbk("级别"));
  platform::TField* inBeijing = tx.FieldByName(Gbk("是否在京"));
  platform::TField* txJoined = tx.FieldByName(Gbk("入党时间"));
  const std::string organ = Gbk("机关"), yes = Gbk("是");
  // `what` is 0 for all, 1 for those in Beijing and 2 for those with a joining date, the same
  // numbers as the rows of table 7 used below, whose columns 2 and 3 are the two ranks. Rows whose
  // 单位性质 is not 机关 are left out here, though they count in the total that ChooseStatistics
  // matches.
  const auto count = [&](const char* rankText, int what) {
    const std::string wanted = Gbk(rankText);
    return CountedRows(tx, [&] {
      if (kind->AsString() != organ || rank->AsString() != wanted) return false;
      if (what == 1) return inBeijing->AsString() == yes;
      if (what == 2) return ContainsDigit(txJoined->AsString());
      return true;
    });
  };
  Compare(Gbk("   正省部级人数("), count("正省部级", 0), Gbk("= 统计表中正省部级人数("), tables.t7.Cell(2, 0));
  Compare(Gbk("   副省部级人数("), count("副省部级", 0), Gbk("= 统计表中副省部级人数("), tables.t7.Cell(3, 0));
  Compare(Gbk("   正省部级在京人数("), count("正省部级", 1), Gbk("= 统计表中正省部级在京人数("), tables.t7.Cell(2, 1));
  Compare(Gbk("   副省部级在京人数("), count("副省部级", 1), Gbk("= 统计表中副省部级在京人数("), tables.t7.Cell(3, 1));
  Compare(Gbk("   正省部级中共党员人数("), count("正省部级", 2), Gbk("= 统计表中正省部级中共党员人数("),
          tables.t7.Cell(2, 2));
  Compare(Gbk("   副省部级中共党员人数("), count("副省部级", 2), Gbk("= 统计表中副省部级中共党员人数("),
          tables.t7.Cell(3, 2));
  tx.SetFiltered(false);
}

}  // namespace tools::cover_register
