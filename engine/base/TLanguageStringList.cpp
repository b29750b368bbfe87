/*
 * Keeps strings with their numbers in one vector and finds them by binary search, with comparisons
 * made under the list's current languageId and sortId. Changing either, or setting sorted on a
 * filled list, moves no entry: Sort must run before Find or a sorted Add can be relied on. Add
 * takes its place from Find, while AddInOrder looks at the last entry only.
 */
#include "engine/base/TLanguageStringList.h"

#include "engine/base/LocaleRoutines.h"

#include <algorithm>

namespace korvel {
namespace {
constexpr int kWholeStrings = 0;

std::string_view Prefix(std::string_view s, int charCount) {
  return charCount > 0 ? s.substr(0, static_cast<size_t>(charCount)) : s;
}
}  // namespace

int TLanguageStringList::Compare(std::string_view entry, std::string_view text, int charCount) const {
  return CompareTextLocale(languageId, sortId, Prefix(entry, charCount), true, Prefix(text, charCount));
}

bool TLanguageStringList::Search(std::string_view text, int low, int& index, int charCount) const {
  bool found = false;
  int high = Count() - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int c = Compare(items_[static_cast<size_t>(middle)].text, text, charCount);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        found = true;
        // With duplicates accepted the search goes on to the left: in a, b, b, c the text b hits
        // index 1, then index 0 sorts before it and low ends at 1. Otherwise low now exceeds high,
        // which ends the loop at this hit.
        if (duplicates != Duplicates::Accept) low = middle;
      }
    }
  }
  index = low;
  return found;
}

bool TLanguageStringList::Find(std::string_view text, int& index) const {
  return Search(text, 0, index, kWholeStrings);
}

bool TLanguageStringList::FindFrom(std::string_view text, int& index, int charCount) const {
  return Search(text, std::max(index, 0), index, charCount);
}

int TLanguageStringList::Add(std::string_view text, int64_t object) {
  int index = Count();
  if (sorted && Find(text, index) && duplicates == Duplicates::Ignore) return index;
  items_.insert(items_.begin() + index, Item{std::string(text), object});
  return index;
}

int TLanguageStringList::AddInOrder(std::string_view text, int64_t object) {
  if (sorted && duplicates == Duplicates::Ignore && !items_.empty() &&
      Compare(items_.back().text, text, kWholeStrings) == 0) {
    return Count() - 1;
  }
  items_.push_back(Item{std::string(text), object});
  return Count() - 1;
}

void TLanguageStringList::Delete(int index) {
  // The checked at() throws for an index outside the list before erase could get a bad iterator.
  items_.erase(items_.begin() + (&items_.at(static_cast<size_t>(index)) - items_.data()));
}

void TLanguageStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return Compare(a.text, b.text, kWholeStrings) < 0;
  });
}

}  // namespace korvel
