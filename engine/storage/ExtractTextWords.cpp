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

}  // namespace

void ExtractTextWords(std::string_view text, TLanguageStringList& words, bool wildcard,
                      const CharSet256& includeChars, const CharSet256& spaceChars) {
  words.Clear();
  std::string word;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    const bool star = wildcard && c == '*';
    if (!spaceChars[c] || star) {
      if ((includeChars[c] || star) && word.size() < kMaxTextWordLength) word.push_back(byte);
    } else {
      EndWord(word, words);
    }
  }
  EndWord(word, words);
}

}  // namespace korvel
