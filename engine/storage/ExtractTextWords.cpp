#include "engine/storage/ExtractTextWords.h"

#include <algorithm>
#include <string>

namespace korvel {

namespace {

constexpr int64_t kMaxWordCount = 65535;

void EndWord(std::string& word, TLanguageStringList& words) {
  if (word.empty()) return;
  const int index = words.Add(word, 0);
  words.SetObject(index, std::min(words.Objects(index) + 1, kMaxWordCount));
  word.clear();
}

// A GBK lead byte followed by a trail byte: one character of two bytes. Its trail
// byte may look like "\", "`" or an ASCII letter, which must neither end the word
// nor be taken apart from its lead byte.
bool IsDoubleByteAt(std::string_view text, size_t i) {
  if (i + 1 >= text.size()) return false;
  const auto lead = static_cast<unsigned char>(text[i]);
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

}  // namespace

void ExtractTextWords(std::string_view text, TLanguageStringList& words, bool wildcard,
                      const CharSet256& includeChars, const CharSet256& spaceChars) {
  words.Clear();
  std::string word;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDoubleByteAt(text, i)) {
      // A whole character belongs to the word; one that would pass the limit is
      // dropped whole, never split.
      if (word.size() + 2 <= kMaxTextWordLength) word.append(text.substr(i, 2));
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    const bool star = wildcard && c == '*';
    if (!spaceChars[c] || star) {
      if ((includeChars[c] || star) && word.size() < kMaxTextWordLength) word.push_back(text[i]);
    } else {
      EndWord(word, words);
    }
  }
  EndWord(word, words);
}

}  // namespace korvel
