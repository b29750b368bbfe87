#include "engine/base/EngineLike.h"

#include "engine/base/EngineRelease.h"
#include "engine/base/EngineText.h"
#include "engine/base/LocaleRoutines.h"

namespace korvel {

namespace {

int CompareBytes(unsigned char a, unsigned char b) { return a < b ? -1 : (a > b ? 1 : 0); }

unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// Whether the pattern character and the text character at the given offsets are the
// same character. Two-byte characters are equal when their bytes are.
bool SameChar(uint16_t languageId, uint16_t sortId, std::string_view text, size_t t, size_t textLength,
              std::string_view pattern, size_t p, size_t patternLength) {
  if (textLength != patternLength) return false;
  if (textLength == 2) return text.compare(t, 2, pattern.substr(p, 2)) == 0;
  return CompareChar(languageId, sortId, text[t], pattern[p]) == 0;
}

}  // namespace

int CompareChar(uint16_t languageId, uint16_t sortId, char c1, char c2) {
  auto a = static_cast<unsigned char>(c1), b = static_cast<unsigned char>(c2);
  if (languageId == 0) {
    if (IsRelease324()) {
      a = UpperAscii(a);
      b = UpperAscii(b);
    }
    return CompareBytes(a, b);
  }
  return CompareCharLocale(MakeLocaleId(languageId, sortId), c1, c2);
}

bool MatchLikePattern(uint16_t languageId, uint16_t sortId, std::string_view text, std::string_view pattern) {
  size_t t = 0, p = 0;
  // The last "%" passed: where its run of text started and where the pattern goes on.
  bool canBacktrack = false;
  size_t backtrackText = 0, backtrackPattern = 0;

  // A pattern whose rest is exactly "%" matches whatever text remains.
  while (pattern.substr(p) != "%") {
    if (t < text.size() || p >= pattern.size()) {
      if (t >= text.size() && p >= pattern.size()) return true;
      if (p < pattern.size() && pattern[p] == '%') {
        backtrackText = t;
        backtrackPattern = p;
        ++p;
        canBacktrack = true;
        continue;
      }
      if (p < pattern.size()) {
        const size_t textLength = CharLengthAt(text, t);
        const size_t patternLength = CharLengthAt(pattern, p);
        if ((pattern[p] == '_' && patternLength == 1) ||
            SameChar(languageId, sortId, text, t, textLength, pattern, p, patternLength)) {
          t += textLength;
          p += patternLength;
          continue;
        }
      }
    }
    // Mismatch, or text used up with pattern left, or pattern used up with text left.
    if (!canBacktrack || backtrackText >= text.size()) return false;
    t = backtrackText + CharLengthAt(text, backtrackText);
    p = backtrackPattern;
    canBacktrack = false;
  }
  return true;
}

}  // namespace korvel
