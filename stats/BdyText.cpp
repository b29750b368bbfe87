/*
 * Translates between the lines of a definition and a BdyRow. ParseBdyLines walks the lines once,
 * with KeywordOf finding where a section starts and ReadSection gathering its content, and derives
 * the row and column counts after the walk. WriteBdyLines goes the other way, in the order of
 * BdySection. The parser does not apply the size limits; a caller learns of them from
 * BdySizeRefusal.
 */
#include "stats/BdyText.h"

#include <algorithm>

#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"

namespace stats {
namespace {

// The order has to match BdySection, because positions here are cast to sections and back. The
// names are converted once, on first use.
const std::array<std::string, kBdySectionCount>& FieldNames() {
  static const std::array<std::string, kBdySectionCount> kNames = {
      platform::Gbk("表名"),   platform::Gbk("宾栏"),   platform::Gbk("主栏"),   platform::Gbk("注释"),
      platform::Gbk("行校核"), platform::Gbk("列校核"), platform::Gbk("行列校"), platform::Gbk("表间校"),
      platform::Gbk("算法"),   platform::Gbk("页行数"), platform::Gbk("页栏数"), platform::Gbk("行算法"),
      platform::Gbk("列算法")};
  return kNames;
}

const std::string& EndLine() {
  static const std::string kEnd = platform::Gbk(".结束");
  return kEnd;
}

// The section a line starts, when its trimmed form is a keyword.
std::optional<BdySection> KeywordOf(std::string_view line) {
  const std::string_view trimmed = platform::TrimText(line);
  if (trimmed.empty() || trimmed.front() != '.') return std::nullopt;
  const auto& names = FieldNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (trimmed.substr(1) == names[i]) return static_cast<BdySection>(i);
  return std::nullopt;
}

// One section's content: its kept lines, read from `index` up to the next line that
// starts with "."; `index` is left on that line.
std::vector<std::string> ReadSection(const std::vector<std::string>& lines, size_t& index) {
  std::vector<std::string> kept;
  // The first byte of the untrimmed line decides: a line starting with "." ends the section even
  // when it is no keyword, while an indented keyword inside a section is kept as content.
  for (; index < lines.size() && (lines[index].empty() || lines[index].front() != '.'); ++index) {
    std::string line = BdyTrimLine(lines[index]);
    if (!line.empty()) kept.push_back(std::move(line));
  }
  return kept;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// A page size: a plain decimal number (blanks around it allowed) a 16-bit field
// holds, else 0.
int PageNumber(std::string_view content) {
  return platform::Word16Number(platform::TrimText(content));
}

}  // namespace

const std::string& BdySectionField(BdySection section) { return FieldNames()[static_cast<size_t>(section)]; }

std::vector<std::string> SplitBdyLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
    // The test end > start keeps the look at the previous byte inside the current line; for an
    // empty line that byte would be the LF before it, or lie before the text.
    const size_t length = end > start && bytes[end - 1] == '\r' ? end - 1 - start : end - start;
    lines.emplace_back(bytes.substr(start, length));
    start = end + 1;
  }
  // Unlike the editor's SetText, a final line end adds no empty line: "a\r\n" is one line here.
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

int CountOccurrences(std::string_view what, std::string_view text) {
  // An empty pattern matches everywhere without advancing the search, so the loop below would not
  // end.
  if (what.empty()) return 0;
  int count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

std::string BdyTrimLine(std::string_view line) {
  static const std::string kVertical = platform::Gbk("│");
  static const std::string kHorizontal = platform::Gbk("─");
  if (line.find(kVertical) != std::string_view::npos || line.find(kHorizontal) != std::string_view::npos)
    return std::string(line);
  // The bytes are compared as unsigned; as signed chars, the high bytes of GBK text would be
  // negative and be trimmed like blanks.
  size_t end = line.size();
  while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
  return std::string(line.substr(0, end));
}

std::optional<BdyRow> ParseBdyLines(const std::vector<std::string>& lines) {
  static const std::string kVertical = platform::Gbk("│");
  static const std::string kCross = platform::Gbk("┼");
  BdyRow row;
  bool anyKeyword = false;
  // The kept lines of the column heads and the row stubs as the definition ends: a
  // section given twice counts by its last text, and the counts do not depend on the
  // order of the sections, so a row written out and read back is the same row.
  std::vector<std::string> heads, stubs;
  size_t index = 0;
  while (index < lines.size()) {
    // Tested before the keywords, so whatever follows the end line is ignored.
    if (platform::TrimText(lines[index]) == EndLine()) break;
    const std::optional<BdySection> section = KeywordOf(lines[index]);
    // Stepping on first skips lines outside a section and gives ReadSection the line after the
    // keyword. ReadSection stops on the next "." line, which the loop then examines.
    ++index;
    if (!section) continue;
    anyKeyword = true;
    std::vector<std::string> kept = ReadSection(lines, index);
    // Joined before the switch, which may move the kept lines away.
    const std::string text = Join(kept);
    switch (*section) {
      case BdySection::Heads: heads = std::move(kept); break;
      case BdySection::Stubs: stubs = std::move(kept); break;
      case BdySection::PageRows: row.pageRows = PageNumber(text); break;
      case BdySection::PageColumns: row.pageColumns = PageNumber(text); break;
      default: break;
    }
    // The page sections live on as numbers only, and their texts stay empty.
    if (*section != BdySection::PageRows && *section != BdySection::PageColumns) row.Text(*section) = text;
  }
  if (!anyKeyword) return std::nullopt;
  int columns = heads.empty() ? 0 : CountOccurrences(kVertical, heads.back());
  // With 4 "│" in the last heads line and 1 "┼" in the first stubs line, the result is 4 + 1 - 1 =
  // 4 columns. Without heads and with 2 "┼" it is -1, which is raised to 0 below.
  if (!stubs.empty()) columns = columns + 1 - CountOccurrences(kCross, stubs.front());
  // Seven kept stub lines give (7 - 1) / 2 = 3 rows, and an eighth line still gives 3.
  const int rows = stubs.empty() ? 0 : (static_cast<int>(stubs.size()) - 1) / 2;
  row.appendixColumns = CountOccurrences("<", row.Text(BdySection::Remark));
  // Without stubs the page row count stands in for the number of rows.
  row.dataRows = row.Text(BdySection::Stubs).empty() ? row.pageRows : std::max(rows, 0);
  row.dataColumns = std::max(columns, 0);
  return row;
}

std::string BdySizeRefusal(const BdyRow& row) {
  // The limits themselves are allowed: 9999 rows pass and 10000 are refused.
  if (row.dataRows <= kBdyMostRows && row.dataColumns <= kBdyMostColumns && row.appendixColumns <= kBdyMostColumns)
    return {};
  return platform::Gbk("\r\n 表定义超出子表的大小：表行数最多 ") + std::to_string(kBdyMostRows) +
         platform::Gbk("，表栏数和附表栏数最多 ") + std::to_string(kBdyMostColumns) + platform::Gbk("，子表未改变 \r\n");
}

std::vector<std::string> WriteBdyLines(const BdyRow& row) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < kBdySectionCount; ++i) {
    const auto section = static_cast<BdySection>(i);
    // The blank line only separates sections for the reader; ReadSection drops it.
    if (i > 0) lines.emplace_back();
    lines.push_back("." + FieldNames()[i]);
    std::string text = row.texts[i];
    if (section == BdySection::PageRows) text = std::to_string(row.pageRows);
    if (section == BdySection::PageColumns) text = std::to_string(row.pageColumns);
    // An empty section is its keyword line alone; the loop below would add an empty line for it.
    if (text.empty()) continue;
    // Splits at CR LF, undoing Join: "a\r\nb" becomes two lines, and the part without a following
    // CR LF ends the loop.
    for (size_t start = 0;;) {
      const size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
  }
  lines.emplace_back();
  lines.push_back(EndLine());
  return lines;
}

}  // namespace stats
