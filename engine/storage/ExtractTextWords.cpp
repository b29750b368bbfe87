#include "engine/storage/ExtractTextWords.h"

#include <algorithm>
#include <string>

#include "engine/base/EngineText.h"

namespace korvel {

namespace {

constexpr int64_t kMaxWordCount = 65535;

void EndWord(std::string& word, TLanguageStringList& words) {
  if (word.empty()) return;
  const int index = words.Add(word, 0);
  words.SetObject(index, std::min(words.Objects(index) + 1, kMaxWordCount));
  word.clear();
}

}  // namespace

void ExtractTextWords(std::string_view text, TLanguageStringList& words, bool wildcard,
                      const CharSet256& includeChars, const CharSet256& spaceChars) {
  words.Clear();
  std::string word;
  for (size_t i = 0; i < text.size(); ++i) {
    // A GBK lead byte followed by a trail byte: one character of two bytes. Its trail
    // byte may look like "\", "`" or an ASCII letter, which must neither end the word
    // nor be taken apart from its lead byte.
    if (CharLengthAt(text, i) == 2) {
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
