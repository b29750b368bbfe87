#include "engine/storage/TIndexKeyRun.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>
#include <numeric>
#include <utility>

namespace korvel {

TIndexKeyRun::TIndexKeyRun(TIndexKeyRun&& other)
    : keyLength_(other.keyLength_),
      keys_(std::move(other.keys_)),
      slots_(std::move(other.slots_)),
      sorted_(std::move(other.sorted_)),
      next_(other.next_),
      refusing_(other.refusing_),
      ascending_(other.ascending_),
      held_(TEntryOrder{this}),
      hashed_(std::move(other.hashed_)) {
  for (uint32_t entry : other.held_) held_.insert(held_.end(), entry);
  other.held_.clear();
}

void TIndexKeyRun::Reserve(size_t count) {
  keys_.reserve(count * keyLength_);
  slots_.reserve(count);
}

void TIndexKeyRun::Add(const uint8_t* key, int32_t slot) {
  const auto entry = static_cast<uint32_t>(slots_.size());
  keys_.insert(keys_.end(), key, key + keyLength_);
  slots_.push_back(slot);
  if (refusing_ == nullptr) return;
  const bool hashing = refusing_->EqualKeysHaveEqualBytes();
  if (ascending_ && entry > 0 && refusing_->CompareKeys(KeyAt(entry - 1), KeyAt(entry)) >= 0) {
    ascending_ = false;
    // The entries so far ascend: each goes in at the tree's end.
    for (uint32_t earlier = 0; earlier < entry; ++earlier) {
      if (hashing) {
        HashEntry(earlier);
      } else {
        held_.insert(held_.end(), earlier);
      }
    }
  }
  if (ascending_) return;
  if (hashing) {
    HashEntry(entry);
  } else {
    held_.insert(entry);
  }
}

// Two multiplications, each followed by folding the high half down: a product's low
// bits depend only on the factor's low bits, so one multiplication alone would leave
// the last bytes of a key out of the low bits.
size_t HashOfShortKey(const uint8_t* key, size_t length) {
  uint64_t value = 0;
  std::memcpy(&value, key, std::min<size_t>(length, sizeof value));
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  value ^= value >> 33;
  return static_cast<size_t>(value);
}

// A key of up to eight bytes (a number's) is hashed as one number.
size_t TIndexKeyRun::HashOf(const uint8_t* key) const {
  if (keyLength_ <= 8) return HashOfShortKey(key, keyLength_);
  return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(key), keyLength_));
}

// Linear probing; the table doubles when half full, its entries placed again.
void TIndexKeyRun::HashEntry(uint32_t entry) {
  if ((static_cast<size_t>(entry) + 1) * 2 > hashed_.size()) {
    std::vector<uint32_t> before(std::max<size_t>(hashed_.size() * 2, 1024), 0);
    hashed_.swap(before);
    for (uint32_t kept : before) {
      if (kept != 0) HashEntry(kept - 1);
    }
  }
  const size_t mask = hashed_.size() - 1;
  size_t place = HashOf(KeyAt(entry)) & mask;
  while (hashed_[place] != 0) place = (place + 1) & mask;
  hashed_[place] = entry + 1;
}

bool TIndexKeyRun::HashHolds(const uint8_t* key) const {
  const size_t mask = hashed_.size() - 1;
  size_t place = HashOf(key) & mask;
  for (; hashed_[place] != 0; place = (place + 1) & mask) {
    if (std::memcmp(KeyAt(hashed_[place] - 1), key, keyLength_) == 0) return true;
  }
  return false;
}

bool TIndexKeyRun::HoldsEqual(const uint8_t* key) const {
  if (!ascending_) return hashed_.empty() ? held_.find(key) != held_.end() : HashHolds(key);
  const auto count = static_cast<uint32_t>(slots_.size());
  if (count == 0 || refusing_->CompareKeys(KeyAt(count - 1), key) < 0) return false;
  uint32_t low = 0, high = count;  // the first entry not below the key lies in [low, high]
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (refusing_->CompareKeys(KeyAt(middle), key) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return refusing_->CompareKeys(KeyAt(low), key) == 0;
}

// Entries were added in slot order, so the entry number breaks ties by slot. Keys that
// came in order already (a table copied in the order of its key, identifiers that
// ascend with the slots) are left as they are.
void TIndexKeyRun::Sort(const TKeyOrder& order) {
  sorted_.resize(slots_.size());
  std::iota(sorted_.begin(), sorted_.end(), 0u);
  next_ = 0;
  const uint32_t count = static_cast<uint32_t>(slots_.size());
  uint32_t ordered = 1;
  while (ordered < count && order.CompareKeys(KeyAt(ordered - 1), KeyAt(ordered)) <= 0) ++ordered;
  if (ordered >= count) return;
  if (order.OrdersAsAscendingBytes()) return SortByLeadingBytes();
  std::sort(sorted_.begin(), sorted_.end(), [&](uint32_t a, uint32_t b) {
    const int compared = order.CompareKeys(KeyAt(a), KeyAt(b));
    return compared != 0 ? compared < 0 : a < b;
  });
}

// Keys ordered as their bytes: the first eight bytes of each key are taken out as a
// number beside the entry number and the entries are put in the order of those numbers
// by their bytes, the last first, each pass keeping the order of the one before (a
// byte that every key has alike takes no pass); keys whose first eight bytes are alike
// then lie together in entry order, and only they are compared by the rest of their
// bytes.
void TIndexKeyRun::SortByLeadingBytes() {
  struct TLeading {
    uint64_t leading;
    uint32_t entry;
  };
  const size_t count = slots_.size();
  std::vector<TLeading> entries(count), passed(count);
  std::vector<std::array<size_t, 256>> counts(8, std::array<size_t, 256>{});
  for (uint32_t entry = 0; entry < count; ++entry) {
    const uint64_t leading = LeadingBytes(KeyAt(entry), 0);
    entries[entry] = {leading, entry};
    for (size_t byte = 0; byte < 8; ++byte) ++counts[byte][(leading >> (byte * 8)) & 0xFF];
  }
  for (size_t byte = 0; byte < 8; ++byte) {
    std::array<size_t, 256>& places = counts[byte];
    if (places[(entries[0].leading >> (byte * 8)) & 0xFF] == count) continue;
    size_t place = 0;
    for (size_t& counted : places) place += std::exchange(counted, place);
    for (const TLeading& item : entries) passed[places[(item.leading >> (byte * 8)) & 0xFF]++] = item;
    entries.swap(passed);
  }
  const size_t rest = keyLength_ > 8 ? keyLength_ - 8 : 0;
  for (size_t first = 0; rest > 0 && first < count;) {
    size_t end = first + 1;
    while (end < count && entries[end].leading == entries[first].leading) ++end;
    if (end - first > 1) {
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.begin() + static_cast<std::ptrdiff_t>(end),
                [&](const TLeading& a, const TLeading& b) {
                  const int compared = std::memcmp(KeyAt(a.entry) + 8, KeyAt(b.entry) + 8, rest);
                  return compared != 0 ? compared < 0 : a.entry < b.entry;
                });
    }
    first = end;
  }
  for (size_t i = 0; i < count; ++i) sorted_[i] = entries[i].entry;
}

// Eight bytes of a key from `from` as a number that orders as they do (zeros past the
// key's end).
uint64_t TIndexKeyRun::LeadingBytes(const uint8_t* key, size_t from) const {
  uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (from + 8 <= keyLength_) {
      std::memcpy(&value, key + from, sizeof value);
      return __builtin_bswap64(value);
    }
  }
  for (size_t i = from; i < from + 8; ++i) value = value << 8 | (i < keyLength_ ? key[i] : 0);
  return value;
}

namespace {

// A key of the run with its first sixteen bytes and its last eight taken out as numbers
// (big-endian) beside its entry number.
struct TPrefixedKey {
  uint64_t high;
  uint64_t low;
  uint64_t end;
  uint32_t entry;
};

// Sorts `items` by `less`, a strict total order: the ascending runs the items already
// hold are found and merged pairwise, `scratch` (as many items) taking every other
// round. Keys gathered record by record come in one ascending run per record, so a few
// rounds of merging replace a sort that compares each key about log2(n) times.
// Items in runs of a few each (keys that come in no order, as those of records deleted
// here and there) are sorted outright instead: merging them would take a round for
// every halving, each moving every item.
template <typename Less>
void MergeRuns(std::vector<TPrefixedKey>& items, std::vector<TPrefixedKey>& scratch, const Less& less) {
  const size_t n = items.size();
  std::vector<size_t> bounds{0};  // the start of each run, then n
  for (size_t i = 1; i < n; ++i) {
    if (less(items[i], items[i - 1])) bounds.push_back(i);
  }
  bounds.push_back(n);
  if (bounds.size() > n / 8 + 2) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  scratch.resize(n);
  while (bounds.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
      const size_t first = bounds[r];
      const size_t middle = bounds[r + 1];
      const size_t last = r + 2 < bounds.size() ? bounds[r + 2] : middle;
      std::merge(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(middle),
                 items.begin() + static_cast<std::ptrdiff_t>(middle), items.begin() + static_cast<std::ptrdiff_t>(last),
                 scratch.begin() + static_cast<std::ptrdiff_t>(first), less);
      merged.push_back(last);
    }
    items.swap(scratch);
    bounds.swap(merged);
  }
}

}  // namespace

// The first sixteen bytes of each key and its last eight are taken out as numbers
// beside the entry number, so that most comparisons read no key: keys that share a
// beginning (one word in many records) mostly differ at their end (the record). The
// keys are merged from the ascending runs they come in (MergeRuns): sixty thousand keys
// sorted by comparisons alone took a tenth of the time of putting them in.
void TIndexKeyRun::SortForNeighbours() {
  const auto bigEndian = [this](const uint8_t* key, size_t from) { return LeadingBytes(key, from); };
  const size_t endAt = keyLength_ > 8 ? keyLength_ - 8 : 0;
  std::vector<TPrefixedKey> prefixed(slots_.size());
  for (uint32_t entry = 0; entry < prefixed.size(); ++entry) {
    const uint8_t* key = KeyAt(entry);
    prefixed[entry] = {bigEndian(key, 0), bigEndian(key, 8), bigEndian(key, endAt), entry};
  }
  const auto less = [&](const TPrefixedKey& a, const TPrefixedKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (a.end != b.end) return a.end < b.end;
    const int middle = keyLength_ > 16 ? std::memcmp(KeyAt(a.entry) + 16, KeyAt(b.entry) + 16, keyLength_ - 16) : 0;
    return middle != 0 ? middle < 0 : a.entry < b.entry;
  };
  std::vector<TPrefixedKey> scratch;
  MergeRuns(prefixed, scratch, less);
  sorted_.resize(prefixed.size());
  for (size_t i = 0; i < prefixed.size(); ++i) sorted_[i] = prefixed[i].entry;
  next_ = 0;
}

void TIndexKeyRun::DropRepeats(const TKeyOrder& order) {
  const auto repeats = [&](uint32_t first, uint32_t second) {
    return order.CompareKeys(KeyAt(first), KeyAt(second)) == 0;
  };
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end(), repeats), sorted_.end());
}

// Equal keys lie together, their lowest slot first: the second of each group is
// where that key repeats.
int32_t TIndexKeyRun::FirstRepeatSlot(const TKeyOrder& order) const {
  int32_t first = 0;
  for (size_t i = 1; i < sorted_.size(); ++i) {
    const uint32_t entry = sorted_[i];
    if (order.CompareKeys(KeyAt(sorted_[i - 1]), KeyAt(entry)) != 0) continue;
    if (i >= 2 && order.CompareKeys(KeyAt(sorted_[i - 2]), KeyAt(entry)) == 0) continue;
    if (first == 0 || slots_[entry] < first) first = slots_[entry];
  }
  return first;
}

const uint8_t* TIndexKeyRun::Next(int32_t& slot) {
  if (next_ >= sorted_.size()) return nullptr;
  const uint32_t entry = sorted_[next_++];
  slot = slots_[entry];
  return KeyAt(entry);
}

}  // namespace korvel
