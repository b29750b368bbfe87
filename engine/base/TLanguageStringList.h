#pragma once
// A sorted string list that orders and searches its entries under a table's
// language and sort id, without regard to case. The full-text index and the text
// search keep their word lists in it; each entry carries a number of its own (the
// occurrence count of a word).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class TLanguageStringList {
 public:
  enum class Duplicates { Ignore, Accept };

  struct Item {
    std::string text;
    int64_t object = 0;
  };

  uint16_t languageId = 0;
  uint16_t sortId = 0;
  Duplicates duplicates = Duplicates::Ignore;
  // A sorted list inserts each added entry at its place (Find); an unsorted one appends.
  bool sorted = false;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const { return items_.at(static_cast<size_t>(index)).text; }
  int64_t Objects(int index) const { return items_.at(static_cast<size_t>(index)).object; }
  void SetObject(int index, int64_t object) { items_.at(static_cast<size_t>(index)).object = object; }

  // Adds the text; a sorted list that ignores duplicates keeps an equal entry and
  // returns its index instead. Returns the entry's index.
  int Add(std::string_view text, int64_t object = 0);
  // As Add, for a text that no entry sorts after: the caller adds its texts in the
  // list's order, so no search is made. A sorted list that ignores duplicates returns
  // its last entry when the text equals it.
  int AddInOrder(std::string_view text, int64_t object = 0);
  // As AddInOrder, for a text known to sort after every entry (never equal to the
  // last): nothing is compared.
  void AppendAfterAll(std::string_view text, int64_t object) { items_.push_back(Item{std::string(text), object}); }
  void Reserve(int count) { items_.reserve(static_cast<size_t>(count)); }
  void Delete(int index);
  void Clear() { items_.clear(); }

  // Orders the entries ascending under the list's language and sort id, ignoring case.
  void Sort();
  // Binary search of a sorted list for an entry equal to the text (ignoring case).
  // `index` receives the first equal entry when duplicates are accepted (otherwise
  // the first equal entry the search meets), or the place the text would go.
  bool Find(std::string_view text, int& index) const;
  // Like Find, but the search starts at `index` and compares only the first
  // `charCount` bytes of both strings (a prefix search); the index found is written back.
  bool FindFrom(std::string_view text, int& index, int charCount) const;

 private:
  int Compare(std::string_view entry, std::string_view text, int charCount) const;
  bool Search(std::string_view text, int low, int& index, int charCount) const;

  std::vector<Item> items_;
};

}  // namespace korvel
