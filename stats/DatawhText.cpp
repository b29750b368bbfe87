/*
 * Splits CR LF texts into lines, cuts each line at a byte column and joins them again, so that one
 * box-drawn text can be divided into a left and a right part. catline1 and catline2 share
 * LinesAfterFirst and differ in the side they keep: with the same n, their results for a line
 * longer than n add up to its full length. They leave characters that straddle the cut to
 * CutToWidth and DropWidth.
 */
#include "stats/DatawhText.h"

#include "platform/text/Gbk.h"
#include "stats/GbkLineColumns.h"

namespace stats {
namespace {

const std::string kCrLf = "\r\n";

// A text whose first line is a rule keeps that line: the routines drop a first line
// only when it is not part of the drawing.
bool StartsWithRule(std::string_view text) {
  static const std::string heavy = platform::Gbk("━");
  static const std::string light = platform::Gbk("─");
  return text.starts_with(heavy) || text.starts_with(light);
}

// The lines after the first, or all of them behind an empty first line for a rule.
std::vector<std::string> LinesAfterFirst(std::string_view text) {
  // The split gives at least one line, so the erase below has one to take. A one-line text without
  // a rule leaves the list empty, and catline1 and catline2 then return an empty text.
  std::vector<std::string> lines = SplitCrLfLines(text);
  if (StartsWithRule(text)) return lines;
  lines.erase(lines.begin());
  return lines;
}

}  // namespace

// An empty text gives one empty part, and a separator at the very end gives an empty last part.
// The separator must not be empty, because `start` moves on by its length.
std::vector<std::string> SplitOn(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

std::vector<std::string> SplitCrLfLines(std::string_view text) { return SplitOn(text, kCrLf); }

std::string JoinCrLfLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += kCrLf;
    joined += lines[i];
  }
  return joined;
}

std::string CutToWidth(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  // With two two-byte characters and width 3, the character holding byte 3 starts at 2: bytes 0
  // and 1 stay and one blank fills the third place.
  const size_t start = GbkCharStart(text, width);
  if (start == width) return std::string(text.substr(0, width));
  return std::string(text.substr(0, start)) + std::string(width - start, ' ');
}

std::string DropWidth(std::string_view text, size_t width) {
  if (text.size() <= width) return {};
  const size_t start = GbkCharStart(text, width);
  if (start == width) return std::string(text.substr(width));
  // For the same 4 bytes and width 3, `start` is 2, the straddling character is skipped whole and
  // the blank alone is left: 1 byte, as 4 - 3 asks.
  return ' ' + std::string(text.substr(start + GbkCharWidthAt(text, start)));
}

std::string FitToWidth(std::string_view text, size_t width) {
  // A short text comes back from CutToWidth unpadded, so the resize does the filling; a longer one
  // already has `width` bytes.
  std::string fitted = CutToWidth(text, width);
  fitted.resize(width, ' ');
  return fitted;
}

std::string Repeat(std::string_view unit, size_t count) {
  std::string text;
  text.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) text += unit;
  return text;
}

std::string firstline(std::string_view text) {
  return std::string(text.substr(0, text.find(kCrLf)));
}

std::string lastline(std::string_view text, int from, int count) {
  if (from <= 0) {
    const size_t lf = text.rfind('\n');
    return std::string(lf == std::string_view::npos ? text : text.substr(lf + 1));
  }
  size_t start = 0;
  for (int line = 1; line < from; ++line) {
    const size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) return {};
    start = cr + 1;
  }
  std::string_view rest = text.substr(start);
  if (count <= 0) return std::string(rest);
  // With `from` above 1 these 3 bytes are the LF of the pair before the line and the line's first
  // 2 bytes.
  if (count == 1) return std::string(rest.substr(0, 3));
  // The LF left at the front by the CR before this line is no line's end.
  size_t lf = rest.starts_with('\n') ? 0 : std::string_view::npos;
  // Example: lines A, BB and CCCC with `from` 2 and `count` 2. `rest` opens with an LF, so `lf`
  // starts at 0; the search finds the LF behind BB at 4, and 7 bytes come back: LF, BB, CR LF and
  // CC.
  for (int line = 1; line < count; ++line) {
    lf = rest.find('\n', lf == std::string_view::npos ? 0 : lf + 1);
    if (lf == std::string_view::npos) return std::string(rest);
  }
  return std::string(rest.substr(0, lf + 3));
}

std::string catline1(std::string_view text, size_t n) {
  std::vector<std::string> lines = LinesAfterFirst(text);
  for (std::string& line : lines) line = CutToWidth(line, n);
  return JoinCrLfLines(lines);
}

std::string catline2(std::string_view text, size_t n) {
  std::vector<std::string> lines = LinesAfterFirst(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > n) lines[i] = DropWidth(lines[i], n);
    else lines[i] = i == 0 ? std::string() : std::string(2, ' ');
  }
  return JoinCrLfLines(lines);
}

std::string line_sc(std::string_view line, DrawnLineKind kind) {
  static const std::string bar = platform::Gbk("│");
  static const std::string cross = platform::Gbk("┼");
  static const std::string light = platform::Gbk("─");
  static const std::string foot = platform::Gbk("┷");
  static const std::string heavy = platform::Gbk("━");
  static const std::string blanks = "  ";
  std::string built;
  // Units start at even offsets, so a "│" at an odd byte does not count as a bar. A lone last byte
  // still yields a whole two-byte unit, which makes the result one byte longer than an odd `line`.
  for (size_t i = 0; i < line.size(); i += 2) {
    const bool isBar = line.substr(i, 2) == bar;
    switch (kind) {
      case DrawnLineKind::Cross: built += isBar ? cross : light; break;
      case DrawnLineKind::Bars: built += isBar ? bar : blanks; break;
      case DrawnLineKind::Bottom: built += isBar ? foot : heavy; break;
    }
  }
  return built;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  // An empty `find` would match at each position without moving `i`, and the loop would not end.
  if (find.empty()) return std::string(text);
  std::string replaced;
  size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i).starts_with(find)) {
      replaced += replacement;
      i += find.size();
      continue;
    }
    const size_t width = GbkCharWidthAt(text, i);
    replaced += text.substr(i, width);
    i += width;
  }
  return replaced;
}

}  // namespace stats
