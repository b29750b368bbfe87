/*
 * Cuts box-drawn GBK lines at their frame characters and measures the pieces in bytes.
 * CutBoxSegments yields the pieces, and CoveredColumn turns a piece's byte length into the last
 * column it spans. The searches go through GbkFind, and nothing is kept between calls except the
 * converted frame characters.
 */
#include "stats/ExcelText.h"

#include <algorithm>

#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/DatawhText.h"

namespace stats {
namespace {

const std::string& Bar() {
  static const std::string bar = platform::Gbk("│");
  return bar;
}

}  // namespace

std::string ExcelColumnName(int i) {
  std::string name;
  // There is no zero digit, hence the minus 1 before each division: i = 26 gives rest 27, then 1,
  // so "AA".
  for (int rest = i + 1; rest > 0; rest = (rest - 1) / 26) name.insert(name.begin(), char('A' + (rest - 1) % 26));
  return name;
}

int CountBars(std::string_view text) {
  int count = 0;
  for (size_t at = platform::GbkFind(text, Bar()); at != std::string_view::npos; at = platform::GbkFind(text, Bar(), at + Bar().size()))
    ++count;
  return count;
}

int mywidth(std::string& text) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  lines.pop_back();
  int most = 0;
  const std::string* widest = nullptr;
  for (const std::string& line : lines) {
    const int bars = CountBars(line);
    // The strict comparison keeps the first of equal lines; the null test lets a line without bars
    // win.
    if (!widest || bars > most) {
      most = bars;
      widest = &line;
    }
  }
  text = widest ? *widest : std::string();
  return most;
}

std::vector<BoxSegment> CutBoxSegments(std::string_view line) {
  static const std::string corner = platform::Gbk("┌");
  std::vector<BoxSegment> segments;
  bool afterCorner = false;
  for (;;) {
    const size_t bar = platform::GbkFind(line, Bar());
    // npos is the largest size_t, so min picks whichever mark exists.
    const size_t at = std::min(bar, platform::GbkFind(line, corner));
    if (at == std::string_view::npos) break;
    // Empty pieces are kept between cuts: "│a┌b" gives "", "a", and "b" with afterCorner set.
    segments.push_back({std::string(line.substr(0, at)), afterCorner});
    afterCorner = at != bar;
    line.remove_prefix(at + Bar().size());  // both cuts are two bytes
  }
  if (!line.empty()) segments.push_back({std::string(line), afterCorner});
  return segments;
}

int CoveredColumn(int first, size_t length, const std::vector<int>& widths) {
  const int last = static_cast<int>(widths.size()) - 1;
  size_t reached = 0;
  // With widths 8, 6, 10 and length 16 from column 0, the sums 10 and 18 give column 1.
  for (int column = first; column < last; ++column) {
    reached += static_cast<size_t>(widths[column] + 2);
    if (reached >= length) return column;
  }
  return last;
}

}  // namespace stats
