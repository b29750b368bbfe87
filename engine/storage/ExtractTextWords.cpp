#include "engine/storage/ExtractTextWords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/LocaleRoutines.h"
#include "platform/text/CodePageCaseMap.h"
#include "engine/base/EngineText.h"
#include "platform/text/Gbk.h"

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

  void End(std::string_view word) {
    if (word.empty()) return;
    spelling_.assign(word);
    const auto [at, added] = seen_.try_emplace(spelling_, spellings_.Count());
    if (added) {
      spellings_.Add(word, 1);
    } else {
      spellings_.SetObject(at->second, spellings_.Objects(at->second) + 1);
    }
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
  std::string spelling_;  // the word looked up
};

// The same for a list whose order is that of its texts' case-mapped bytes: each word is
// mapped once, a spelling met again is counted by its mapped bytes in a hash table, and
// the distinct words are sorted by those bytes, without a comparison under the list's
// collation. Equal mapped bytes are equal words of the list, so the first spelling of
// each stays, as adding every word in turn keeps it.
class TMappedWords {
 public:
  // The table is made at once for the distinct words of a usual text of `textBytes`
  // (a word and its end take four bytes or more as a rule), so that it is seldom placed
  // again while the text is cut; room for the most a text can hold (one byte and an end
  // each) was four times as much to clear for every text.
  // The words' bytes, mapped and spelt, take at most twice the text's: room for that is
  // taken at once, not yet set, with eight bytes more, so that a word's head is read
  // whole wherever the word ends.
  TMappedWords(const platform::CodePageCaseMap& caseMap, size_t textBytes)
      : caseMap_(caseMap), bytes_(std::make_unique_for_overwrite<char[]>(2 * textBytes + 8)) {
    const size_t most = std::min<size_t>(textBytes / 2 + 1, size_t{1} << 20);
    table_.assign(std::max<size_t>(std::bit_ceil(most / 2 + 2), 256), 0);
    words_.reserve(std::min<size_t>(most, 1024));
  }

  // The word is mapped straight into the room after the words kept so far, where it
  // stays if it is new.
  void End(std::string_view word) {
    if (word.empty()) return;
    caseMap_.MapTo(word, bytes_.get() + used_);
    ++words_[FindOrAdd(word)].count;
  }

  void MoveTo(TLanguageStringList& words) {
    // The first eight mapped bytes, big-endian and zero-padded, decide unless equal: a
    // prefix then sorts first or equal, never after, so the whole bytes settle a tie.
    // The words of a long text are counted into the places of their first byte first,
    // and the few words of each first byte sorted among themselves (no two words are
    // equal); a few words are sorted at once.
    const auto before = [this](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return MappedOf(words_[a.second]) < MappedOf(words_[b.second]);
    };
    std::vector<std::pair<uint64_t, uint32_t>> order(words_.size());
    if (words_.size() < kFewWords) {
      for (uint32_t i = 0; i < order.size(); ++i) order[i] = {words_[i].head, i};
      std::sort(order.begin(), order.end(), before);
    } else {
      SortByFirstByte(order, before);
    }
    // Distinct mapped bytes are distinct words of the list: each sorts after the last.
    words.Reserve(static_cast<int>(order.size()));
    for (const auto& [head, i] : order) {
      const TWord& word = words_[i];
      words.AppendAfterAll(SpellingOf(word), std::min(word.count, kMaxWordCount));
    }
  }

 private:
  static constexpr size_t kFewWords = 64;

  // Each word's (head, entry) into `order` by the first byte of its head, then those of
  // each first byte sorted by `before`.
  template <typename TBefore>
  void SortByFirstByte(std::vector<std::pair<uint64_t, uint32_t>>& order, const TBefore& before) const {
    std::array<uint32_t, 257> starts{};
    for (const TWord& word : words_) ++starts[(word.head >> 56) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::array<uint32_t, 256> next;
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    for (uint32_t i = 0; i < order.size(); ++i) order[next[words_[i].head >> 56]++] = {words_[i].head, i};
    for (size_t b = 0; b < 256; ++b) {
      if (starts[b + 1] - starts[b] > 1) std::sort(order.begin() + starts[b], order.begin() + starts[b + 1], before);
    }
  }

  // A distinct word: its mapped bytes and first spelling in bytes_ (the spelling right
  // after the mapped bytes, of the same length).
  struct TWord {
    uint64_t head;
    uint32_t at;
    uint32_t length;
    int64_t count;
  };

  std::string_view MappedOf(const TWord& word) const { return std::string_view(bytes_.get() + word.at, word.length); }
  std::string_view SpellingOf(const TWord& word) const {
    return std::string_view(bytes_.get() + word.at + word.length, word.length);
  }

  // The eight bytes at `mapped` are readable (bytes_ has room past every word); those
  // past the word's `length` are not its own and are masked off.
  static uint64_t HeadOf(const char* mapped, size_t length) {
    if (length == 0) return 0;
    uint64_t bytes;
    std::memcpy(&bytes, mapped, sizeof bytes);
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
    return length >= 8 ? bytes : bytes & ~(~uint64_t{0} >> (8 * length));
  }

  // Whether the word's mapped bytes are `mapped`, whose head is `head`: a word of up to
  // eight bytes is all in its head.
  bool Holds(const TWord& word, uint64_t head, std::string_view mapped) const {
    return word.head == head && word.length == mapped.size() &&
           (word.length <= 8 || std::memcmp(bytes_.get() + word.at, mapped.data(), word.length) == 0);
  }

  // The head, the length and the bytes past the head mixed: words are short, most
  // differ within their first eight bytes.
  static size_t HashOf(uint64_t head, std::string_view mapped) {
    uint64_t hash = head ^ mapped.size();
    for (size_t i = 8; i < mapped.size(); ++i) hash = (hash ^ static_cast<unsigned char>(mapped[i])) * 0x100000001B3ull;
    // Every bit of the head reaches the low bits the table uses (a short word's head
    // has only high bits).
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<size_t>(hash ^ (hash >> 33));
  }

  // The entry of the word whose mapped bytes stand at used_; a new one for `spelling`
  // keeps them there.
  uint32_t FindOrAdd(std::string_view spelling) {
    if ((words_.size() + 1) * 2 > table_.size()) Rehash();
    const std::string_view mapped(bytes_.get() + used_, spelling.size());
    const uint64_t head = HeadOf(mapped.data(), mapped.size());
    const size_t mask = table_.size() - 1;
    size_t place = HashOf(head, mapped) & mask;
    for (; table_[place] != 0; place = (place + 1) & mask) {
      if (Holds(words_[table_[place] - 1], head, mapped)) return table_[place] - 1;
    }
    const auto entry = static_cast<uint32_t>(words_.size());
    words_.push_back({head, static_cast<uint32_t>(used_), static_cast<uint32_t>(mapped.size()), 0});
    std::memcpy(bytes_.get() + used_ + mapped.size(), spelling.data(), spelling.size());
    used_ += mapped.size() + spelling.size();
    table_[place] = entry + 1;
    return entry;
  }

  // Doubles the table (entry + 1 in each used place, 0 in a free one; at most half used).
  void Rehash() {
    table_.assign(std::max<size_t>(table_.size() * 2, 256), 0);
    const size_t mask = table_.size() - 1;
    for (uint32_t entry = 0; entry < words_.size(); ++entry) {
      const TWord& word = words_[entry];
      size_t place = HashOf(word.head, MappedOf(word)) & mask;
      while (table_[place] != 0) place = (place + 1) & mask;
      table_[place] = entry + 1;
    }
  }

  const platform::CodePageCaseMap& caseMap_;
  std::unique_ptr<char[]> bytes_;
  size_t used_ = 0;  // bytes of bytes_ taken
  std::vector<TWord> words_;
  std::vector<uint32_t> table_;
};

// What a byte is to the cutting: dropped, part of a word, the end of a word, or the
// lead byte of a GBK pair (which is taken as a single byte when no trail byte follows).
enum TByteKind : uint8_t { kDropped, kWordByte, kWordEnd, kPairLead };

TByteKind SingleByteKind(unsigned char c, bool wildcard, const CharSet256& includeChars,
                         const CharSet256& spaceChars) {
  const bool star = wildcard && c == '*';
  if (spaceChars[c] && !star) return kWordEnd;
  return includeChars[c] || star ? kWordByte : kDropped;
}

// What each byte is to the cutting under one set of the cursor's parameters, made once
// for the thread while they stay the same: a search's text is a word or two, for which
// making the table was most of the work.
const std::array<TByteKind, 256>& ByteKinds(bool wildcard, const CharSet256& includeChars,
                                            const CharSet256& spaceChars) {
  struct TKinds {
    bool made = false;
    bool wildcard = false;
    CharSet256 includeChars, spaceChars;
    std::array<TByteKind, 256> kinds{};
  };
  thread_local TKinds last;
  if (last.made && last.wildcard == wildcard && last.includeChars == includeChars && last.spaceChars == spaceChars) {
    return last.kinds;
  }
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    last.kinds[c] =
        platform::IsGbkLeadByte(byte) ? kPairLead : SingleByteKind(byte, wildcard, includeChars, spaceChars);
  }
  last.made = true;
  last.wildcard = wildcard;
  last.includeChars = includeChars;
  last.spaceChars = spaceChars;
  return last.kinds;
}

// The word being cut: while its pieces follow each other in the text (as a rule) it is
// that stretch of the text, else its pieces copied one after the other.
class TWordPieces {
 public:
  explicit TWordPieces(std::string_view text) : text_(text) {}

  size_t Size() const { return spliced_ ? copy_.size() : end_ - start_; }
  // Adds the `length` bytes of the text at `at`. A word's first piece is taken in line
  // (it is called for every word of a memo); a piece after a gap is copied.
  void Add(size_t at, size_t length) {
    if (length == 0) return;
    if (!spliced_ && end_ == start_) {
      start_ = at;
      end_ = at + length;
      return;
    }
    AddAfterFirst(at, length);
  }
  std::string_view Word() const { return spliced_ ? std::string_view(copy_) : text_.substr(start_, end_ - start_); }
  void Clear() {
    start_ = end_ = 0;
    spliced_ = false;
    copy_.clear();
  }

 private:
  [[gnu::noinline]] void AddAfterFirst(size_t at, size_t length) {
    if (!spliced_) {
      if (at == end_) {
        end_ += length;
        return;
      }
      copy_.assign(text_.substr(start_, end_ - start_));
      spliced_ = true;
    }
    copy_.append(text_.substr(at, length));
  }

  std::string_view text_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool spliced_ = false;
  std::string copy_;
};

// Calls `end` with the word (possibly empty) at each end of a word of the text. The
// bytes are told apart by a table, and a run of word bytes is taken at once.
template <typename TEnd>
void CutWords(std::string_view text, bool wildcard, const CharSet256& includeChars, const CharSet256& spaceChars,
              TEnd&& end) {
  const std::array<TByteKind, 256>& kinds = ByteKinds(wildcard, includeChars, spaceChars);
  TWordPieces word(text);
  const auto endWord = [&] {
    end(word.Word());
    word.Clear();
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    TByteKind kind = kinds[bytes[i]];
    if (kind == kPairLead) {
      // A GBK lead byte followed by a trail byte: one character of two bytes. Its trail
      // byte may look like "\", "`" or an ASCII letter, which must neither end the word
      // nor be taken apart from its lead byte. A whole character belongs to the word;
      // one that would pass the limit is dropped whole, never split.
      if (CharLengthAt(text, i) == 2) {
        if (word.Size() + 2 <= kMaxTextWordLength) word.Add(i, 2);
        i += 2;
        continue;
      }
      kind = SingleByteKind(bytes[i], wildcard, includeChars, spaceChars);
    }
    if (kind == kWordByte) {
      // The run of word bytes from here; bytes past the limit are dropped.
      size_t last = i + 1;
      while (last < size && kinds[bytes[last]] == kWordByte) ++last;
      const size_t room = kMaxTextWordLength - std::min(word.Size(), kMaxTextWordLength);
      word.Add(i, std::min(last - i, room));
      i = last;
      continue;
    }
    if (kind == kWordEnd) endWord();
    ++i;
  }
  endWord();
}

}  // namespace

void ExtractTextWords(std::string_view text, TLanguageStringList& words, bool wildcard,
                      const CharSet256& includeChars, const CharSet256& spaceChars) {
  words.Clear();
  if (!words.sorted || words.duplicates != TLanguageStringList::Duplicates::Ignore) {
    CutWords(text, wildcard, includeChars, spaceChars, [&](std::string_view word) {
      if (!word.empty()) AddWord(words, word, 1);
    });
    return;
  }
  if (const platform::CodePageCaseMap* caseMap = ByteOrderCaseMap(words.languageId, words.sortId)) {
    TMappedWords mapped(*caseMap, text.size());
    CutWords(text, wildcard, includeChars, spaceChars, [&](std::string_view word) { mapped.End(word); });
    mapped.MoveTo(words);
    return;
  }
  TWordSpellings spellings(words);
  CutWords(text, wildcard, includeChars, spaceChars, [&](std::string_view word) { spellings.End(word); });
  spellings.MoveTo(words);
}

}  // namespace korvel
