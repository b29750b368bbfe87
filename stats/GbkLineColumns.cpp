/*
 * Converts between byte columns and character positions in a GBK line. GbkCharWidthAt decides the
 * step, 2 bytes for a pair and otherwise 1, and the other walks build on it from a character
 * start.
 */
#include "stats/GbkLineColumns.h"

#include "platform/text/Gbk.h"

namespace stats {
namespace {

const char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Whether a UTF-8 text holds exactly one character.
bool IsOneUtf8Char(std::string_view s) {
  if (s.empty()) return false;
  const unsigned char b = static_cast<unsigned char>(s[0]);
  const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return s.size() == len;
}

}  // namespace

size_t GbkCharWidthAt(std::string_view line, size_t i) {
  if (i >= line.size()) return 0;
  const bool pair = platform::IsGbkPairAt(line, i);
  return pair ? 2 : 1;
}

size_t GbkCharStart(std::string_view line, size_t column) {
  size_t i = 0;
  while (i < column && i < line.size()) {
    const size_t width = GbkCharWidthAt(line, i);
    // A column on a pair's second byte moves back to its first; a column past the line's end is
    // returned unchanged.
    if (i + width > column) return i;
    i += width;
  }
  return column;
}

// The end may pass start + width by one byte: width 3 over two pairs gives 4.
size_t GbkCoveredEnd(std::string_view line, size_t start, size_t width) {
  size_t end = start;
  while (end < start + width && end < line.size()) end += GbkCharWidthAt(line, end);
  return end;
}

bool IsSingleByteCharAt(std::string_view line, size_t i) {
  return i < line.size() && static_cast<unsigned char>(line[i]) < 0x80;
}

std::string GbkDisplayLine(std::string_view line) {
  std::string shown;
  for (size_t i = 0; i < line.size();) {
    const size_t width = GbkCharWidthAt(line, i);
    const std::string unit = platform::GbkToUtf8(line.substr(i, width));
    // Each unit yields exactly one shown character, so character indexes in the shown line match
    // those counted from the GBK bytes.
    shown += IsOneUtf8Char(unit) ? unit : kReplacementUtf8;
    i += width;
  }
  return shown;
}

int GbkCharIndexOfColumn(std::string_view line, size_t column) {
  int index = 0;
  // A column inside a pair counts that pair: columns 1 and 2 of a leading pair both give 1.
  for (size_t i = 0; i < column && i < line.size(); i += GbkCharWidthAt(line, i)) ++index;
  return index;
}

size_t GbkColumnOfCharIndex(std::string_view line, int charIndex) {
  size_t i = 0;
  // A negative index gives 0, and one past the last character gives the line's length.
  for (int n = 0; n < charIndex && i < line.size(); ++n) i += GbkCharWidthAt(line, i);
  return i;
}

}  // namespace stats
