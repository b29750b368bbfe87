#pragma once
// BdyText: the table-definition text (.BDY) of one sub-table and the values an import
// of it gives a row of `zb`. A definition is a list of sections, each started by a
// keyword line (".表名", ".宾栏" ...) and holding the lines up to the next line that
// starts with "."; ".结束" ends it. Blank lines and the trailing blanks of lines
// without box lines never reach a field, so a row written out and read back is the
// same row. Texts are GBK bytes; every count is taken on bytes.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The sections in the order the written form has them; their keywords are "." and the
// name of the `zb` field each fills.
enum class BdySection {
  Title, Heads, Stubs, Remark, RowChecks, ColumnChecks, RowColumnChecks, TableChecks, Formulas,
  PageRows, PageColumns, RowFormulas, ColumnFormulas,
};
constexpr size_t kBdySectionCount = 13;

// The `zb` field name of a section (GBK), e.g. "表名".
const std::string& BdySectionField(BdySection section);

// The values one import gives a row.
struct BdyRow {
  // The texts of the sections, lines joined by CR LF; the two page sections hold
  // nothing here (their numbers are below).
  std::array<std::string, kBdySectionCount> texts;
  int pageRows = 0;         // 页行数
  int pageColumns = 0;      // 页栏数
  int dataRows = 0;         // 表行数
  int dataColumns = 0;      // 表栏数
  int appendixColumns = 0;  // 附表栏数

  std::string& Text(BdySection s) { return texts[static_cast<size_t>(s)]; }
  const std::string& Text(BdySection s) const { return texts[static_cast<size_t>(s)]; }
  bool operator==(const BdyRow&) const = default;
};

// Non-overlapping occurrences of `what` in `text`, byte for byte.
int CountOccurrences(std::string_view what, std::string_view text);
// A line as a section keeps it: right-trimmed unless it holds "│" or "─".
std::string BdyTrimLine(std::string_view line);

// The lines of a .BDY file's bytes: each ends at LF, a CR before the LF dropped; a
// last line without LF is a line too. Every other byte stays.
std::vector<std::string> SplitBdyLines(std::string_view bytes);
// Reads a definition from its lines (a file's lines or the editor's). Nothing when
// no line is a keyword line: such a text holds no table definition.
std::optional<BdyRow> ParseBdyLines(const std::vector<std::string>& lines);
// The largest sub-table a definition may make. A sub-table without row stubs numbers
// its rows in four places on the entry form and in print; a sub-table's columns, with
// the stubs' column before them, go to one worksheet of a workbook and come back from
// one, whose sheets the suite reads up to 256 columns.
constexpr int kBdyMostRows = 9999;
constexpr int kBdyMostColumns = 255;
// Why a definition cannot become a sub-table (its derived counts beyond the sizes
// above), as the message (GBK) that says so; "" when it can.
std::string BdySizeRefusal(const BdyRow& row);

// The written form of a row, as lines (a file adds CR LF after each).
std::vector<std::string> WriteBdyLines(const BdyRow& row);

}  // namespace stats
