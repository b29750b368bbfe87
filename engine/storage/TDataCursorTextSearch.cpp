// TEXTSEARCH and TEXTOCCURS over one text, with the cursor's full-text parameters.
// A filter answers them record by record, or TEXTSEARCH from the full-text index
// (TFilterTextSearch.cpp).

#include <string>

#include "engine/base/LocaleRoutines.h"
#include "engine/storage/ExtractTextWords.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

namespace {

// A search word ending with "*" is a prefix of that length.
bool IsPrefixWord(const std::string& word) { return !word.empty() && word.back() == '*'; }

// Strips every trailing "*", so "data**" gives "data" and a lone "*" gives an empty prefix, which
// any word starts with. The result views into `word`, which has to outlive it.
std::string_view PrefixOf(const std::string& word) {
  std::string_view prefix(word);
  while (!prefix.empty() && prefix.back() == '*') prefix.remove_suffix(1);
  return prefix;
}

bool StartsWith(const TDataCursor& cursor, const std::string& word, std::string_view prefix) {
  // Lengths here are bytes, not characters.
  if (word.size() < prefix.size()) return false;
  return CompareTextLocale(cursor.LanguageId(), cursor.SortId(), std::string_view(word).substr(0, prefix.size()),
                           true, prefix) == 0;
}

}  // namespace

void TDataCursor::ExtractWords(std::string_view text, bool wildcard, TLanguageStringList& words) {
  // Must precede the cut, so that the cursor's character sets and stop words are loaded.
  LoadTextIndexParams();
  CutTextWords(text, wildcard, words);
}

// True when no searched word fails, so a search text that yields no words is true. With stop word
// "the", searching "the data*" in a text with "database" succeeds: "the" passes as a stop word,
// "data*" by prefix.
bool TDataCursor::TextSearch(std::string_view searchText, std::string_view text) {
  TLanguageStringList searched, found;
  ExtractWords(searchText, true, searched);
  ExtractWords(text, false, found);
  const TLanguageStringList& stopWords = GetStopWords();
  for (int i = 0; i < searched.Count(); ++i) {
    const std::string& word = searched.Strings(i);
    int index = 0;
    if (IsPrefixWord(word)) {
      bool any = false;
      for (int j = 0; j < found.Count() && !any; ++j) any = StartsWith(*this, found.Strings(j), PrefixOf(word));
      if (!any) return false;
    } else if (!stopWords.Find(word, index) && !found.Find(word, index)) {
      return false;
    }
  }
  return true;
}

// Unlike TextSearch, a word that is missing adds nothing and does not end the count, and stop
// words add nothing.
int32_t TDataCursor::TextOccurs(std::string_view searchText, std::string_view text) {
  TLanguageStringList searched, found;
  ExtractWords(searchText, true, searched);
  ExtractWords(text, false, found);
  const TLanguageStringList& stopWords = GetStopWords();
  int64_t count = 0;
  for (int i = 0; i < searched.Count(); ++i) {
    const std::string& word = searched.Strings(i);
    int index = 0;
    if (IsPrefixWord(word)) {
      for (int j = 0; j < found.Count(); ++j) {
        // Adds up over all matching words: "data*" with "data" at 2 and "database" at 1 gives 3.
        if (StartsWith(*this, found.Strings(j), PrefixOf(word))) count += found.Objects(j);
      }
    } else if (!stopWords.Find(word, index) && found.Find(word, index)) {
      // `index` comes from the lookup in `found`, which runs after the one in the stop words.
      count += found.Objects(index);
    }
  }
  return static_cast<int32_t>(count);
}

}  // namespace korvel
