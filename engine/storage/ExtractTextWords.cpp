#include "engine/storage/ExtractTextWords.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/base/EngineText.h"

namespace korvel {

namespace {

constexpr int64_t kMaxWordCount = 65535;

// Counts one word into the list as the list's own Add does; `inOrder` when no entry of
// the list sorts after the word.
void AddWord(TLanguageStringList& words, std::string_view word, int64_t occurrences, bool inOrder = false) {
  const int index = inOrder ? words.AddInOrder(word, 0) : words.Add(word, 0);
  words.SetObject(index, std::min(words.Objects(index) + occurrences, kMaxWordCount));
}

// The words of a text, each spelling once in the order it first occurs, with its
// count: a text repeats its words, and a sorted list pays for each word it is given.
class TWordSpellings {
 public:
  explicit TWordSpellings(const TLanguageStringList& words) {
    spellings_.languageId = words.languageId;
    spellings_.sortId = words.sortId;
    spellings_.sorted = false;
  }

  void End(std::string& word) {
    if (word.empty()) return;
    const auto [at, added] = seen_.try_emplace(word, spellings_.Count());
    if (added) {
      spellings_.Add(word, 1);
    } else {
      spellings_.SetObject(at->second, spellings_.Objects(at->second) + 1);
    }
    word.clear();
  }

  // Puts the words into the sorted list that keeps one entry of equal words: in the
  // list's order, so that each goes at its end, and equal spellings in the order they
  // first occurred, so that the entry keeps the first, as adding every word in turn
  // would; each comes after every entry of the list then, which takes it without a search.
  void MoveTo(TLanguageStringList& words) {
    spellings_.Sort();
    for (int i = 0; i < spellings_.Count(); ++i) AddWord(words, spellings_.Strings(i), spellings_.Objects(i), true);
  }

 private:
  std::unordered_map<std::string, int> seen_;
  TLanguageStringList spellings_;
};

// Calls `end` with the word at each end of a word of the text.
template <typename TEnd>
void CutWords(std::string_view text, bool wildcard, const CharSet256& includeChars, const CharSet256& spaceChars,
              TEnd&& end) {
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
      end(word);
    }
  }
  end(word);
}

}  // namespace

void ExtractTextWords(std::string_view text, TLanguageStringList& words, bool wildcard,
                      const CharSet256& includeChars, const CharSet256& spaceChars) {
  words.Clear();
  if (!words.sorted || words.duplicates != TLanguageStringList::Duplicates::Ignore) {
    CutWords(text, wildcard, includeChars, spaceChars, [&](std::string& word) {
      if (!word.empty()) AddWord(words, word, 1);
      word.clear();
    });
    return;
  }
  TWordSpellings spellings(words);
  CutWords(text, wildcard, includeChars, spaceChars, [&](std::string& word) { spellings.End(word); });
  spellings.MoveTo(words);
}

}  // namespace korvel
