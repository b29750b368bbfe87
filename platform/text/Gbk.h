#pragma once
// GBK text: the suite keeps every text as GBK bytes (code page 936) in std::string.
// This is the one place that converts between GBK and UTF-8 (the screen, Linux file
// names, outside documents), and the home of the GBK-aware ASCII case rules that
// every "ignoring case" comparison of names follows.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A byte that starts a two-byte GBK character (0x81..0xFE); the byte after it is a
// trail byte (0x40..0xFE) and is never case-folded or split from its lead byte.
constexpr bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsGbkTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Whether a two-byte character starts at byte `i` of `text`, by one of two rules; a lead
// byte at the end stands alone under both. The rules differ only for a stray lead byte:
// - IsGbkPairAt: a lead byte followed by a trail byte. A lead byte before any other byte
//   is a character of its own, and the byte after it starts the next one. Texts checked,
//   searched or shown character by character follow it.
// - IsGbkLeadPairAt: a lead byte followed by any byte. The two are stepped over together,
//   so the byte after a lead byte is never read as a character of its own ("\", a quote,
//   a letter). Scanners of names, paths and statements follow it.
constexpr bool IsGbkPairAt(std::string_view text, size_t i) {
  return i + 1 < text.size() && IsGbkLeadByte(static_cast<unsigned char>(text[i])) &&
         IsGbkTrailByte(static_cast<unsigned char>(text[i + 1]));
}
constexpr bool IsGbkLeadPairAt(std::string_view text, size_t i) {
  return i + 1 < text.size() && IsGbkLeadByte(static_cast<unsigned char>(text[i]));
}

// GBK -> UTF-8. A byte or pair that is not valid GBK becomes U+FFFD, so the result is
// always valid UTF-8; use it only for display and file names, never to store texts.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 -> GBK. A character GBK cannot hold, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// A GBK literal written in UTF-8 source: Gbk("表") gives the bytes B1 ED.
// Callers keep the result (a function-local static) instead of converting each time.
inline std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// ASCII case mapping that leaves GBK characters whole: a trail byte that happens to
// be an ASCII letter (丄 = 81 41) is never changed.
std::string GbkUpperAscii(std::string_view s);
// The same written to `out` (s.size() bytes), for a caller with a buffer of its own.
void GbkUpperAsciiTo(std::string_view s, char* out);
std::string GbkLowerAscii(std::string_view s);

// Byte-wise three-way comparison after GbkUpperAscii on both sides (<0, 0, >0).
int GbkCompareTextIgnoreAsciiCase(std::string_view a, std::string_view b);
// Upper-casing keeps a text's length: texts of different lengths are never the same.
// Names are matched so at every field a program reads by name: texts whose first bytes
// differ are passed over before the full comparison. A first byte is always a
// character's start, so only its ASCII case is folded; a GBK lead byte stays as it is.
inline bool GbkSameTextIgnoreAsciiCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (a.size() != b.size()) return false;
  if (!a.empty() && upper(a[0]) != upper(b[0])) return false;
  return GbkCompareTextIgnoreAsciiCase(a, b) == 0;
}

// The length of the longest start of `text` within `limit` bytes that splits no GBK
// character (a lead byte without a trail byte after it counts alone).
size_t GbkCutLength(std::string_view text, size_t limit);

// The text with leading and trailing blanks and control characters (<= 0x20) removed.
std::string_view TrimText(std::string_view s);

}  // namespace platform
