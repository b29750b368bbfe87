/*
 * Changes the width of a box-drawn table by inserting or deleting at one byte column in a run of
 * neighbouring lines. Both public edits get that run from BoxTableBlock and round the column down
 * to even, then treat each line on its own, aligned to that line's characters. The number of lines
 * stays the same.
 */
#include "stats/BoxColumnEdit.h"

#include "platform/text/Gbk.h"
#include "stats/BoxStrokes.h"
#include "stats/GbkLineColumns.h"

namespace stats {
namespace {

bool HoldsTableLine(const std::string& line) {
  static const std::string marks[] = {platform::Gbk("─"), platform::Gbk("━"), platform::Gbk("│")};
  // Steps from character to character, so the second byte of one and the first byte of the next
  // are not taken for a mark.
  for (size_t i = 0; i < line.size(); i += GbkCharWidthAt(line, i)) {
    for (const std::string& mark : marks) {
      if (line.compare(i, 2, mark) == 0) return true;
    }
  }
  return false;
}

bool IsTableLine(const std::string& line) { return !line.empty() && HoldsTableLine(line); }

std::string WidenPiece(const std::string& left, const std::string& right) {
  static const std::string thin = platform::Gbk("─");
  static const std::string thick = platform::Gbk("━");
  // Only the strokes pointing at each other across the gap count: "├" before a blank gives "─",
  // while "│" before a blank gives two blanks.
  const BoxStroke fromLeft = StrokesOf(left)[BoxSide::Right];
  const BoxStroke fromRight = StrokesOf(right)[BoxSide::Left];
  if (fromLeft == BoxStroke::Heavy && fromRight == BoxStroke::Heavy) return thick;
  if (fromLeft != BoxStroke::None || fromRight != BoxStroke::None) return thin;
  return "  ";
}

void WidenLine(std::string& line, size_t k) {
  // A line ending before k just grows by two blanks. One ending exactly at k goes on below, where
  // the missing right neighbour counts as having no stroke.
  if (line.size() < k) {
    line += "  ";
    return;
  }
  const size_t start = GbkCharStart(line, k);
  const std::string left = start >= 2 ? line.substr(start - 2, 2) : std::string();
  line.insert(start, WidenPiece(left, line.substr(start, 2)));
}

bool IsSingleWidthAt(const std::string& line, size_t i) { return GbkCharWidthAt(line, i) == 1; }

// Removes the single-width character nearest before `from`, else the first one after.
void EraseNearestSingle(std::string& line, size_t from) {
  size_t found = std::string::npos;
  // GBK is walked forwards from the start of the line, so the last hit before `from` is the
  // nearest one.
  for (size_t i = 0; i < from && i < line.size(); i += GbkCharWidthAt(line, i)) {
    if (IsSingleWidthAt(line, i)) found = i;
  }
  if (found == std::string::npos) {
    for (size_t i = GbkCharStart(line, from); i < line.size(); i += GbkCharWidthAt(line, i)) {
      if (IsSingleWidthAt(line, i)) {
        found = i;
        break;
      }
    }
  }
  if (found != std::string::npos) line.erase(found, 1);
}

// Two columns go: the double-byte character at (or across) k, two single-width
// characters at k, or the single one at k with its single neighbour before it; a
// single one between double-byte characters goes with the nearest other single one.
void NarrowLine(std::string& line, size_t k) {
  if (k >= line.size()) return;
  const size_t start = GbkCharStart(line, k);
  // The start may be k - 1 when a double-byte character lies across k; it is then removed whole.
  if (GbkCharWidthAt(line, start) == 2) {
    line.erase(start, 2);
  } else if (IsSingleWidthAt(line, k + 1)) {
    line.erase(k, 2);
  } else if (k >= 1 && GbkCharStart(line, k - 1) == k - 1 && IsSingleWidthAt(line, k - 1)) {
    line.erase(k - 1, 2);
  } else {
    line.erase(k, 1);
    // Deleting one character took one column, so a second is sought elsewhere. With "中a中b" and k =
    // 2, "a" goes first and then "b", leaving "中中"; if no other single-width character exists, the
    // line loses one column only.
    EraseNearestSingle(line, k);
  }
}

}  // namespace

std::pair<int, int> BoxTableBlock(const std::vector<std::string>& lines, int caretLine) {
  int first = caretLine;
  while (first > 1 && IsTableLine(lines[first - 1])) --first;
  if (first < 1) first = 1;
  int end = caretLine;
  while (end < static_cast<int>(lines.size()) && IsTableLine(lines[end])) ++end;
  return {first, end};
}

void WidenBoxColumn(std::vector<std::string>& lines, int caretLine, size_t caretColumn) {
  const auto [first, end] = BoxTableBlock(lines, caretLine);
  for (int i = first; i < end; ++i) WidenLine(lines[i], caretColumn & ~size_t{1});
}

void NarrowBoxColumn(std::vector<std::string>& lines, int caretLine, size_t caretColumn) {
  const auto [first, end] = BoxTableBlock(lines, caretLine);
  for (int i = first; i < end; ++i) NarrowLine(lines[i], caretColumn & ~size_t{1});
}

}  // namespace stats
