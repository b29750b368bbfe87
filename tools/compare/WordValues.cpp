/*
 * Turns Word's numbers, font names and line ends into the forms that the document structures
 * store, without keeping any state.
 */
#include "tools/compare/WordValues.h"

namespace tools::compare {

platform::DocxAlignment AlignmentOf(int wordAlignment) {
  switch (wordAlignment) {
    case 1: return platform::DocxAlignment::Center;
    case 2: return platform::DocxAlignment::Right;
    default: return platform::DocxAlignment::Left;
  }
}

uint32_t RgbOf(int wordColor) {
  const auto value = static_cast<uint32_t>(wordColor);
  // Swaps the outer bytes and leaves green in place: 255, Word's red, becomes 0xFF0000.
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

void SetFontName(platform::DocxRunFormat& format, const std::string& gbkName) {
  format.eastAsianFont = gbkName;
  format.latinFont = gbkName;
}

std::vector<std::string> SplitAtLineEnds(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // Skips the LF of a pair, so "a\r\nb" gives two pieces, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

}  // namespace tools::compare
