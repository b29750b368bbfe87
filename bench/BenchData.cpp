/*
 * Draws the benchmark's keys, records, memo pool and cell texts from seeded generators. The
 * constructor does nearly all the work with one generator, each step taking up the sequence where
 * the last one stopped, so the order of the steps is part of the data. Afterwards the accessors
 * only read: memo texts are cut from the shared pool and cell texts picked from a small set. The
 * search words are taken from the memos, so the pool must be filled before them.
 */
#include "bench/BenchData.h"

#include <cctype>

#include <algorithm>
#include <numeric>

namespace bench {

namespace {

// A small, fast generator with a fixed sequence on every platform.
class TSplitMix {
 public:
  explicit TSplitMix(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. bound-1
  int32_t Below(int32_t bound) { return static_cast<int32_t>(Next() % static_cast<uint64_t>(bound)); }

 private:
  uint64_t state_;
};

std::vector<int32_t> ShuffledKeys(int32_t count, TSplitMix& random) {
  std::vector<int32_t> keys(static_cast<size_t>(count));
  std::iota(keys.begin(), keys.end(), 1);
  // Each place from the last down to the second swaps with a random place at or before it.
  // Swapping keeps the numbers 1..count distinct, so a prefix of the result is a set of distinct
  // keys.
  for (size_t i = keys.size(); i > 1; --i) {
    std::swap(keys[i - 1], keys[static_cast<size_t>(random.Below(static_cast<int32_t>(i)))]);
  }
  return keys;
}

std::string RandomNames(int32_t count, TSplitMix& random) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string flat(static_cast<size_t>(count) * kNameBytes, ' ');
  for (char& c : flat) {
    // The subtraction leaves out the literal's closing zero byte, which must not get into a name.
    c = kLetters[random.Below(sizeof(kLetters) - 1)];
  }
  return flat;
}

// Names drawn from a pool of half as many distinct values, so that the secondary
// index holds duplicates as a name index does.
std::string NamesFromPool(int32_t count, const std::string& pool, TSplitMix& random) {
  const int32_t poolSize = static_cast<int32_t>(pool.size() / kNameBytes);
  std::string flat;
  flat.reserve(static_cast<size_t>(count) * kNameBytes);
  for (int32_t i = 0; i < count; ++i) {
    flat.append(pool, static_cast<size_t>(random.Below(poolSize)) * kNameBytes, kNameBytes);
  }
  return flat;
}

// One sub-table's cells: ten cells a row, some empty, numbers of one to six digits,
// rows added until the text reaches `bytes`.
std::string TableText(int32_t bytes, TSplitMix& random) {
  std::string text;
  // The last row is finished even when the limit falls inside it. A row is at most 70 characters
  // (ten six-digit cells, nine commas, one semicolon), so a text can run up to 69 past the limit.
  while (static_cast<int32_t>(text.size()) < bytes) {
    for (int cell = 0; cell < 10; ++cell) {
      if (cell > 0) {
        text += ',';
      }
      if (random.Below(5) != 0) {
        // The random divisor spreads the lengths: draws of 500000 and 499 give 1 + 500000 / 500 =
        // 1001. The leading 1 keeps the value above zero.
        text += std::to_string(1 + random.Below(999999) / (1 + random.Below(1000)));
      }
    }
    text += ';';
  }
  return text;
}

}  // namespace

TBenchData::TBenchData(const TBenchSizes& sizes) : sizes_(sizes) {
  TSplitMix random(20261213);
  const int32_t n = sizes.Records;
  appendKeys_ = ShuffledKeys(n, random);
  // At least one name is made, because NamesFromPool draws below the pool's size and a bound of 0
  // would divide by zero.
  const std::string pool = RandomNames(std::max(n / 2, 1), random);
  names_ = NamesFromPool(n, pool, random);
  amounts_.resize(static_cast<size_t>(n));
  days_.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // Whole hundredths below a million: a draw of 12345678 becomes 123456.78.
    amounts_[static_cast<size_t>(i)] = static_cast<double>(random.Next() % 100000000) / 100.0;
    // Days from 1 January of year 1 as day 1: between 1920 and 2026.
    days_[static_cast<size_t>(i)] = 700980 + random.Below(38700);
  }
  for (int32_t i = 0; i < sizes.Lookups; ++i) {
    lookupKeys_.push_back(1 + random.Below(n));
  }
  for (int32_t i = 0; i < sizes.Ranges; ++i) {
    // The last start still leaves room for a whole range: with 100 records and ranges of 10,
    // starts run from 1 to 91, and 91 covers 91..100. The table must hold at least RangeLength
    // records.
    rangeStarts_.push_back(1 + random.Below(n - sizes.RangeLength + 1));
  }
  // Modified and deleted keys are two distinct draws each, taken from one shuffle.
  std::vector<int32_t> shuffled = ShuffledKeys(n, random);
  modifyKeys_.assign(shuffled.begin(), shuffled.begin() + std::min(sizes.Modifies, n));
  newNames_ = NamesFromPool(static_cast<int32_t>(modifyKeys_.size()), pool, random);
  // A fresh shuffle, so a key may be both modified and deleted.
  shuffled = ShuffledKeys(n, random);
  deleteKeys_.assign(shuffled.begin(), shuffled.begin() + std::min(sizes.Deletes, n));

  static constexpr char kMemoLetters[] = "abcdefghijklmnopqrstuvwxyz ,.;0123456789\r\n";
  memoSource_.resize(static_cast<size_t>(2 * sizes.MemoMaxBytes));
  for (char& c : memoSource_) {
    c = kMemoLetters[random.Below(sizeof(kMemoLetters) - 1)];
  }
  for (int i = 0; i < 97; ++i) {
    cellTexts_.push_back(TableText(sizes.CellTextBytes, random));
  }
  // Keys beyond the dataset table's own records would find nothing, so the smaller count bounds
  // both lists.
  const int32_t dataSetRecords = std::min(sizes.DataSetRecords, n);
  for (int32_t i = 0; i < sizes.FilterToggles; ++i) {
    filterKeys_.push_back(1 + random.Below(dataSetRecords));
  }
  for (int32_t i = 0; i < sizes.FindKeys; ++i) {
    findKeys_.push_back(1 + random.Below(dataSetRecords));
  }
  std::string text;
  for (int32_t k = 0; k < sizes.TextSearches; ++k) {
    MemoText(1 + k % std::max(sizes.TextMemos, 1), text);
    std::string word;
    // The added space closes a word that ends the memo. In "ab, storage" the comma discards "ab"
    // as too short, and the added space ends "storage", whose 7 characters are accepted. A memo
    // without a fitting word leaves the word empty, and "absent" is searched for instead.
    for (char c : text + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        word.push_back(c);
        continue;
      }
      if (word.size() >= 6 && word.size() <= 20) break;
      word.clear();
    }
    searchWords_.push_back(word.empty() ? std::string("absent") : word);
  }
}

// Seeding with the memo's own number gives the same text on each call, in whatever order memos are
// asked for. With sizes 100 to 1000 the length is at most 1000 and the start at most 999, so the
// cut ends within the 2000 bytes of the pool.
void TBenchData::MemoText(int32_t i, std::string& text) const {
  TSplitMix random(static_cast<uint64_t>(i));
  const int32_t span = sizes_.MemoMaxBytes - sizes_.MemoMinBytes + 1;
  const int32_t length = sizes_.MemoMinBytes + random.Below(span);
  const int32_t start = random.Below(sizes_.MemoMaxBytes);
  text.assign(memoSource_, static_cast<size_t>(start), static_cast<size_t>(length));
}

const std::string& TBenchData::CellText(int32_t unit, int32_t subTable) const {
  // Units and sub-tables are numbered through and wrapped over the 97 texts: with 5 sub-tables,
  // unit 20 and sub-table 1 give 101, which is text 4.
  const size_t slot = static_cast<size_t>(unit) * static_cast<size_t>(sizes_.SubTables) + static_cast<size_t>(subTable);
  return cellTexts_[slot % cellTexts_.size()];
}

}  // namespace bench
