#pragma once
// Word's values as the report writers give them, in the terms of the written
// document, and the few rules Word applies to typed text and font names.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/documents/DocxWriter.h"

namespace tools::compare {

// 0 left, 1 centred, 2 right; any other value is left.
platform::DocxAlignment AlignmentOf(int wordAlignment);
// Word's colour (blue, green, red bytes from high to low) as 0xRRGGBB.
uint32_t RgbOf(int wordColor);
// A font name set on text names the font of all its characters, Chinese and Latin.
void SetFontName(platform::DocxRunFormat& format, const std::string& gbkName);
// The text's pieces between line ends (CR LF, CR or LF): one more piece than line ends.
std::vector<std::string> SplitAtLineEnds(const std::string& text);

}  // namespace tools::compare
