#pragma once
// Mends the text maps (ToUnicode) that Qt writes for the fonts embedded in a PDF.
// Qt maps each glyph back to the lowest code point that the font draws with it. The
// CJK fonts draw a radical and its ideograph with one glyph (⻚ U+2EDA and 页
// U+9875, ⼀ U+2F00 and 一 U+4E00), so the text of such an ideograph reads back as
// the radical: copied, searched or converted by pdftotext, "第1页" became "第1⻚".
// The mend points every such entry at the ideograph. The maps are plain text of
// fixed width, so the file keeps its size and its cross-reference table holds.

#include <string>

namespace platform {

// Mends the PDF at `linuxPath` in place; false when it cannot be read or written.
bool MendPdfTextMaps(const std::string& linuxPath);

// The ideograph (U+4E00..U+9FFF) that the CJK fonts draw with the same glyph as
// `codePoint`, or `codePoint` itself when there is none.
char32_t IdeographOfSameGlyph(char32_t codePoint);

}  // namespace platform
