/*
 * Cuts, joins and measures page texts line by line, working on raw GBK bytes with CR LF as the
 * line break. Joining in all-blocks mode takes both texts through PageLines, then lets Seam choose
 * the double-line character from what meets there on each line. The remaining routines count
 * lines, pad a cell to its column, write small numbers as Chinese numerals and test whether two
 * lines hold characters one above the other. Nothing is kept between calls except constant GBK
 * marks, converted on first use.
 */
#include "stats/PageText.h"

#include <algorithm>

#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/DatawhText.h"

namespace stats {
namespace {

using platform::Gbk;

constexpr std::string_view kCrLf = "\r\n";

// An empty line counts as blank too, since no byte of it differs from a blank.
bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

// Cutting byte by byte cannot split a character: the second byte of a GBK character is 0x40 or
// higher, never a blank.
std::string TrimRightBlanks(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  return std::string(line.substr(0, end));
}

bool StartsWith(std::string_view line, std::string_view what) { return line.substr(0, what.size()) == what; }

// The length test comes first because the unsigned subtraction would wrap for a line shorter than
// `what`, and substr would throw.
bool EndsWith(std::string_view line, std::string_view what) {
  return line.size() >= what.size() && line.substr(line.size() - what.size()) == what;
}

bool StartsWithRule(std::string_view line) {
  static const std::string light = Gbk("─"), heavy = Gbk("━");
  return StartsWith(line, light) || StartsWith(line, heavy);
}

// A row line with everything but its column bars blanked, byte for byte.
std::string EmptiedRow(std::string_view row) {
  static const std::string bar = Gbk("│");
  // Starting from blanks of the same byte length keeps each bar at its old byte, so the emptied
  // row still lines up with the rules around it.
  std::string line(row.size(), ' ');
  for (size_t i = platform::GbkFind(row, bar); i != std::string_view::npos; i = platform::GbkFind(row, bar, i + bar.size()))
    line.replace(i, bar.size(), bar);
  return line;
}

// The seam between the two sides of a line in all-blocks mode.
std::string Seam(size_t index, bool lastLeftLine, std::string_view leftLine, bool leftBlank, std::string_view right) {
  static const std::string top = Gbk("╥"), bottomRule = Gbk("╨"), bottomEnd = Gbk("╜"), cross = Gbk("╫"),
                           leftTee = Gbk("╢"), bars = Gbk("║"), rightTee = Gbk("╟"), light = Gbk("─");
  const bool rightRule = StartsWithRule(right);
  // The order of the tests matters: the top mark wins even when the left text has a single line,
  // and the last left line is settled before the rules on both sides are compared.
  if (index == 0) return top;
  if (lastLeftLine) return rightRule ? bottomRule : bottomEnd;
  const bool leftRule = EndsWith(leftLine, light);
  if (leftRule && rightRule) return cross;
  if (leftRule) return leftTee;
  // A heavy rule on the right does not count here: beside a left line without a light rule it gets
  // the plain bars, or nothing when the left line is blank.
  if (!StartsWith(right, light)) return leftBlank ? std::string() : bars;
  return rightTee;
}

}  // namespace

std::vector<std::string> PageLines(std::string_view text) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  // An empty text gives no lines at all, so a caller can tell it from a text with one blank line.
  if (text.empty()) lines.clear();
  return lines;
}

std::string mystrcat(std::string_view text, int from, int count) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  const size_t start = static_cast<size_t>(std::max(from, 1) - 1);
  const size_t length = static_cast<size_t>(std::max(count, 0));
  // The start is checked first because substr throws when it lies past the end. With `from` 3 and
  // `count` 2, "abcdef" gives "cd" and "ab" gives an empty line.
  for (std::string& line : lines) line = start < line.size() ? line.substr(start, length) : std::string();
  return JoinCrLfLines(lines);
}

// Walks from break to break without splitting the text. Four lines a, b, c, d with no final break,
// `skip` 1 and `take` 1, give b with its CR LF and then d.
std::string mystrcat1(std::string_view text, int skip, int take) {
  size_t at = 0;
  for (int skipped = 0; skipped < skip; ++skipped) {
    const size_t end = text.find(kCrLf, at);
    if (end == std::string_view::npos) return std::string();
    at = end + kCrLf.size();
  }
  if (text.find(kCrLf, at) == std::string_view::npos) return std::string();
  std::string result;
  for (int taken = 0; taken < take; ++taken) {
    const size_t end = text.find(kCrLf, at);
    // Running out of breaks ends the taking early; the unfinished last line is left to the return
    // below, so it is not added twice.
    if (end == std::string_view::npos) break;
    result += text.substr(at, end + kCrLf.size() - at);
    at = end + kCrLf.size();
  }
  const size_t lastBreak = text.rfind('\n');
  return result + std::string(text.substr(lastBreak == std::string_view::npos ? 0 : lastBreak + 1));
}

std::string mystrjoin(std::string_view left, std::string_view right, bool trim) {
  // Split as usual, a lone CR LF would count as two empty lines and could lengthen a shorter right
  // text.
  if (left == kCrLf) return std::string(right);
  const std::vector<std::string> leftLines = SplitCrLfLines(left), rightLines = SplitCrLfLines(right);
  std::vector<std::string> joined(std::max(leftLines.size(), rightLines.size()));
  for (size_t i = 0; i < joined.size(); ++i) {
    std::string line = i < leftLines.size() ? leftLines[i] : std::string();
    if (trim) {
      const std::string trimmed = TrimRightBlanks(line);
      // A line of blanks keeps its first blank, while a line that was already empty stays empty.
      line = trimmed.empty() ? line.substr(0, 1) : trimmed;
    }
    joined[i] = line + (i < rightLines.size() ? rightLines[i] : std::string());
  }
  return JoinCrLfLines(joined);
}

std::string mystrjoin1(std::string_view left, std::string_view right) {
  static const std::string bottomMark = Gbk("┷");
  const std::vector<std::string> leftLines = PageLines(left), rightLines = PageLines(right);
  // The first left line sets the width for all: shorter lines are padded to it so that the seam
  // stays in one column, longer ones are not cut.
  const size_t width = leftLines.empty() ? 0 : leftLines.front().size();
  // Without a bottom mark the index stays one past the last right line, and both fill texts below
  // are then empty.
  size_t rightBottom = rightLines.size();
  for (size_t i = 0; i < rightLines.size(); ++i)
    if (platform::GbkContains(rightLines[i], bottomMark)) {
      rightBottom = i;
      break;
    }
  // Below the right text's bottom its rows go on empty, a row with only the column
  // bars and its last rule by turns; the bottom stood where a rule stands.
  const std::string fillRule = rightBottom >= 2 && rightBottom < rightLines.size() ? rightLines[rightBottom - 2] : "";
  const std::string fillRow = rightBottom >= 1 && rightBottom < rightLines.size() ? EmptiedRow(rightLines[rightBottom - 1]) : "";

  std::string result;
  // The bottom took the place of a rule, so the first line below it must be a row.
  bool fillWithRule = false;
  for (size_t i = 0; i < leftLines.size(); ++i) {
    const bool leftBlank = IsBlankLine(leftLines[i]);
    std::string leftPart = leftBlank ? std::string() : TrimRightBlanks(leftLines[i]);
    if (!leftBlank && leftPart.size() < width) leftPart.append(width - leftPart.size(), ' ');
    std::string rightPart;
    if (i <= rightBottom) {
      rightPart = i < rightLines.size() ? rightLines[i] : std::string();
    } else if (platform::GbkContains(leftLines[i], bottomMark)) {
      rightPart = rightLines[rightBottom];
    } else {
      rightPart = fillWithRule ? fillRule : fillRow;
      fillWithRule = !fillWithRule;
    }
    const bool lastLeftLine = i + 1 == leftLines.size();
    // Seam gets the left line without trailing blanks, as padding would hide a rule that ends the
    // line.
    result += leftPart + Seam(i, lastLeftLine, TrimRightBlanks(leftLines[i]), leftBlank, rightPart) + rightPart;
    result += kCrLf;
  }
  // The right text's lines after its bottom (its notes) follow, and before them any
  // of its lines the left did not reach.
  for (size_t i = std::min(leftLines.size(), rightBottom + 1); i < rightLines.size(); ++i)
    result += rightLines[i] + std::string(kCrLf);
  return result;
}

// "a", CR LF, "b" counts 2 with or without a final CR LF; an empty text counts 0.
int linejs(std::string_view text) {
  int breaks = 0;
  size_t at = 0;
  for (size_t end = text.find(kCrLf); end != std::string_view::npos; end = text.find(kCrLf, at)) {
    ++breaks;
    at = end + kCrLf.size();
  }
  return breaks + (at < text.size() ? 1 : 0);
}

// Differs from linejs when nothing follows the last break: an empty text counts 1, and a final CR
// LF adds a line.
int myline(std::string_view text) {
  int breaks = 0;
  for (size_t at = text.find(kCrLf); at != std::string_view::npos; at = text.find(kCrLf, at + kCrLf.size())) ++breaks;
  return breaks + 1;
}

namespace {

// The blanks PadCell appends to a cell text at `width` bytes.
int CellTrail(int width) { return width >= 10 ? width / 2 - 4 : 0; }

}  // namespace

// At width 12 two blanks are kept behind the text, which leaves room for 10 bytes; below width 10
// the whole width is free.
int PadCellRoom(int width) { return std::max(width - CellTrail(width), 0); }

std::string PadCell(std::string_view text, int width) {
  std::string cell(text);
  cell.append(static_cast<size_t>(CellTrail(width)), ' ');
  if (static_cast<int>(cell.size()) < width) cell.insert(0, static_cast<size_t>(width) - cell.size(), ' ');
  // The appended blanks count towards the length, so at width 12 a text of 11 bytes already gets
  // the star.
  if (static_cast<int>(cell.size()) > width) cell = width > 0 ? "*" + cell.substr(0, static_cast<size_t>(width - 1)) : "";
  return cell;
}

std::string ChineseNumber(int n) {
  static const std::string digits[] = {"",         Gbk("一"), Gbk("二"), Gbk("三"), Gbk("四"),
                                       Gbk("五"), Gbk("六"), Gbk("七"), Gbk("八"), Gbk("九")};
  static const std::string ten = Gbk("十");
  if (n < 1 || n > 99) return std::string();
  if (n < 10) return digits[n];
  // The tens digit is dropped for 10 to 19 and the units digit is empty at round tens: 15 gives
  // "十五", 20 gives "二十".
  return (n / 10 == 1 ? std::string() : digits[n / 10]) + ten + digits[n % 10];
}

bool LinesClearOfHanzi(std::string_view text, int n) {
  if (n <= 0) return true;
  const std::vector<std::string> lines = SplitCrLfLines(text);
  const size_t upperIndex = static_cast<size_t>(n);
  // Without a lower line there is nothing to collide with.
  if (upperIndex + 1 >= lines.size()) return true;
  const std::string& upper = lines[upperIndex];
  const std::string& lower = lines[upperIndex + 1];
  const size_t common = std::min(upper.size(), lower.size());
  auto isHanzi = [](const std::string& line, size_t i) {
    const unsigned code = static_cast<unsigned char>(line[i]) << 8 | static_cast<unsigned char>(line[i + 1]);
    return code >= 0xB0A1;
  };
  for (size_t i = 0; i + 1 < common; ++i) {
    if (!isHanzi(upper, i) || !isHanzi(lower, i)) continue;
    // The parity of the wide bytes up to the end tells whether the byte starts a character.
    const auto wide = std::count_if(lower.begin() + static_cast<long>(i), lower.begin() + static_cast<long>(common),
                                    [](char c) { return static_cast<unsigned char>(c) > 0x80; });
    // Each step looks at two neighbouring bytes, which may belong to two characters. With two
    // characters filling the last four bytes, 4 wide bytes remain at the first one's start, but 3
    // from its second byte, so that position is passed over.
    if (wide % 2 == 0) return false;
  }
  return true;
}

}  // namespace stats
