#include "engine/base/TRecordsBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "engine/base/EngineErrors.h"

namespace korvel {
namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

size_t ByteOf(int32_t record) { return static_cast<size_t>(record - 1) / 8; }
uint8_t MaskOf(int32_t record) { return static_cast<uint8_t>(1u << ((record - 1) % 8)); }

// The first record of word `index`.
int64_t FirstRecordOf(int64_t index) { return index * 32 + 1; }

// Bits 0 to count - 1 of a word (count 1 to 32).
uint32_t LowBits(int64_t count) { return count >= 32 ? kAllOnes : (1u << count) - 1; }

// Set bits of eight bytes, by halves, nibbles and bytes summed in parallel: the
// processor's own count instruction is not assumed.
int CountBits(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Set bits of the first `count` bytes, eight at a time.
template <typename Count>
int64_t CountBitsWith(const uint8_t* bytes, size_t count, Count countBits) {
  int64_t total = 0;
  size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, bytes + at, 8);
    total += countBits(chunk);
  }
  for (; at < count; ++at) total += countBits(bytes[at]);
  return total;
}

// The same with the processor's count instruction, for processors that have it: a
// filtered view counts its members over every record of the table at each switch.
__attribute__((target("popcnt"))) int64_t CountBitsByInstruction(const uint8_t* bytes, size_t count) {
  return CountBitsWith(bytes, count, [](uint64_t x) { return std::popcount(x); });
}

// Members among the first `count` bytes (which bits of a byte are which records does
// not matter to a count).
int64_t CountBitsOfBytes(const uint8_t* bytes, size_t count) {
  static const bool hasInstruction = __builtin_cpu_supports("popcnt");
  if (hasInstruction) return CountBitsByInstruction(bytes, count);
  return CountBitsWith(bytes, count, [](uint64_t x) { return CountBits(x); });
}

// Eight bytes at a time over the bytes of the words in use (the byte loop alone is not
// widened by the compiler, as the two buffers might overlap): a filter switch combines
// whole sets, so this runs over every record of the table. The word order of the bits
// does not matter to AND, OR and NOT.
template <typename Operation>
void CombineBytes(uint8_t* target, const uint8_t* other, size_t count, Operation operation) {
  size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    uint64_t mine = 0;
    uint64_t theirs = 0;
    std::memcpy(&mine, target + at, 8);
    std::memcpy(&theirs, other + at, 8);
    mine = operation(mine, theirs);
    std::memcpy(target + at, &mine, 8);
  }
  for (; at < count; ++at) target[at] = static_cast<uint8_t>(operation(uint64_t{target[at]}, uint64_t{other[at]}));
}

[[noreturn]] void RaiseOutsideSet(const std::string& what) {
  RaiseErrorWithContext(KORVEL_RECNOTFOUND, ErrorContext{.message = what});
}

}  // namespace

uint32_t TRecordsBitmap::Word(int32_t index) const {
  const uint8_t* p = buffer_.data() + static_cast<size_t>(index) * 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void TRecordsBitmap::CheckRecord(int32_t record) const {
  if (record < 1 || record > recordCount_)
    RaiseOutsideSet("Record " + std::to_string(record) + " is outside a set of " + std::to_string(recordCount_) +
                    " records");
}

void TRecordsBitmap::CheckOtherCovers(const TRecordsBitmap& other) const {
  if (other.wordCount_ < wordCount_)
    RaiseOutsideSet("A set of " + std::to_string(other.wordCount_) + " words cannot be combined into one of " +
                    std::to_string(wordCount_) + " words");
}

void TRecordsBitmap::SetBufferSize(int32_t byteCount) {
  ++changeCount_;
  ResizeBuffer(byteCount, kBufferBlock, buffer_);
  if (buffer_.empty()) {
    recordCount_ = 0;
    bitCapacity_ = 0;
    wordCount_ = 0;
  }
}

void TRecordsBitmap::SetRecordCount(int32_t n) {
  const bool listed = listedAt_ == changeCount_;
  const bool filled = filledAt_ == changeCount_;
  const size_t bytes = buffer_.size();
  ++changeCount_;
  if (n < 0) RaiseOutsideSet("A set cannot cover " + std::to_string(n) + " records");
  if (n != recordCount_) {
    const uint32_t capacity = (static_cast<uint32_t>(n) + 31) / 32 * 32;
    // Only grows: a count of 0 keeps the buffer for the next use.
    if (capacity > 0) SetBufferSize(static_cast<int32_t>(capacity / 8));
    recordCount_ = n;
    bitCapacity_ = capacity;
    wordCount_ = static_cast<int32_t>(capacity / 32);
  }
  if (listed) {
    // Members past the count are cleared rather than kept: the list must name every bit
    // of the buffer for ClearAll to empty it by them.
    const auto end = listed_.begin() + listedCount_;
    const auto kept = std::remove_if(listed_.begin(), end, [&](int32_t record) {
      if (record <= n) return false;
      buffer_[ByteOf(record)] &= static_cast<uint8_t>(~MaskOf(record));
      return true;
    });
    listedCount_ = static_cast<int32_t>(kept - listed_.begin());
    listedAt_ = changeCount_;
  }
  if (filled && buffer_.size() == bytes) filledAt_ = changeCount_;
}

void TRecordsBitmap::IncludeRecord(int32_t record) {
  const bool listed = listedAt_ == changeCount_;
  ++changeCount_;
  if (record < 1) {
    if (listed) listedAt_ = changeCount_;
    return;
  }
  CheckRecord(record);
  uint8_t& byte = buffer_[ByteOf(record)];
  if (listed && ((byte & MaskOf(record)) != 0 || listedCount_ < kListedMembers)) {
    if ((byte & MaskOf(record)) == 0) listed_[static_cast<size_t>(listedCount_++)] = record;
    listedAt_ = changeCount_;
  }
  byte |= MaskOf(record);
}

// The bits of the partial bytes at either end one by one, the whole bytes between at once.
void TRecordsBitmap::IncludeNextRecords(int32_t count) {
  if (count < 1) return;
  uint32_t bit = static_cast<uint32_t>(recordCount_);
  SetRecordCount(recordCount_ + count);
  // The bits are set outside any list of members.
  ++changeCount_;
  const uint32_t end = static_cast<uint32_t>(recordCount_);
  for (; bit < end && bit % 8 != 0; ++bit) buffer_[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  const uint32_t wholeBytes = (end - bit) / 8;
  std::memset(buffer_.data() + bit / 8, 0xFF, wholeBytes);
  for (bit += wholeBytes * 8; bit < end; ++bit) buffer_[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

void TRecordsBitmap::ExcludeRecord(int32_t record) {
  const bool listed = listedAt_ == changeCount_;
  ++changeCount_;
  if (record < 1) {
    if (listed) listedAt_ = changeCount_;
    return;
  }
  CheckRecord(record);
  buffer_[ByteOf(record)] &= static_cast<uint8_t>(~MaskOf(record));
  if (!listed) return;
  const auto end = listed_.begin() + listedCount_;
  listedCount_ = static_cast<int32_t>(std::remove(listed_.begin(), end, record) - listed_.begin());
  listedAt_ = changeCount_;
}

int32_t TRecordsBitmap::CountRecords() const { return CountMembersTo(recordCount_); }

int32_t TRecordsBitmap::CountBefore(int32_t n) const {
  if (n < 2) return 0;
  CheckRecord(n - 1);
  return CountMembersTo(n - 1);
}

int32_t TRecordsBitmap::CountMembersTo(int32_t last) const {
  // Whole words at once; the last, partial word only up to `last`.
  int64_t count = 0;
  const int64_t fullWords = last / 32;
  count += CountBitsOfBytes(buffer_.data(), static_cast<size_t>(fullWords) * 4);
  if (last % 32 != 0) count += CountBits(Word(static_cast<int32_t>(fullWords)) & LowBits(last % 32));
  return static_cast<int32_t>(count);
}

TRecordsBitmap::FindResult TRecordsBitmap::FindNext(int32_t& position, int32_t wanted, int32_t& counter) const {
  if (int64_t{position} + 1 > recordCount_) return {false, 0};
  // A walk record by record mostly finds the next member right after the position.
  if (wanted <= 1 && position >= 0 && HasRecord(position + 1)) {
    ++position;
    ++counter;
    return {true, 1};
  }
  const int64_t target = std::max(wanted, 1);
  int64_t passed = 0;
  int64_t record = std::max<int64_t>(int64_t{position} + 1, 1);
  while (record <= recordCount_) {
    const int64_t index = (record - 1) / 32;
    const int bit = static_cast<int>((record - 1) % 32);
    const uint32_t word = Word(static_cast<int32_t>(index));
    // A full word inside the set is taken whole while more than 32 members are wanted.
    if (bit == 0 && word == kAllOnes && record + 31 <= recordCount_ && target - passed > 32) {
      passed += 32;
      counter += 32;
      position = static_cast<int32_t>(record + 31);
      record += 32;
      continue;
    }
    const uint32_t ahead = word & ~LowBits(bit);
    if (ahead == 0) {  // no member in the rest of this word
      record = FirstRecordOf(index + 1);
      continue;
    }
    record = FirstRecordOf(index) + std::countr_zero(ahead);
    if (record > recordCount_) break;
    position = static_cast<int32_t>(record);
    ++counter;
    if (++passed >= target) return {true, static_cast<int32_t>(passed)};
    ++record;
  }
  return {false, static_cast<int32_t>(passed)};
}

bool TRecordsBitmap::FindPrior(int32_t& position, int32_t wanted, int32_t& counter) const {
  if (position < 2) return false;
  CheckRecord(position - 1);
  int64_t record = int64_t{position} - 1;
  const int64_t target = std::max(wanted, 1);
  int64_t passed = 0;
  while (record >= 1) {
    const int64_t index = (record - 1) / 32;
    const int bit = static_cast<int>((record - 1) % 32);
    const uint32_t word = Word(static_cast<int32_t>(index));
    if (bit == 31 && word == kAllOnes && target - passed > 32) {
      passed += 32;
      counter -= 32;
      position = static_cast<int32_t>(FirstRecordOf(index));
      record -= 32;
      continue;
    }
    const uint32_t behind = word & LowBits(bit + 1);
    if (behind == 0) {  // no member in the start of this word
      record = FirstRecordOf(index) - 1;
      continue;
    }
    record = FirstRecordOf(index) + (31 - std::countl_zero(behind));
    position = static_cast<int32_t>(record);
    --counter;
    if (++passed >= target) return true;
    --record;
  }
  return false;
}

void TRecordsBitmap::AndWith(const TRecordsBitmap& other) {
  ++changeCount_;
  CheckOtherCovers(other);
  CombineBytes(buffer_.data(), other.buffer_.data(), UsedBytes(), [](uint64_t a, uint64_t b) { return a & b; });
}

void TRecordsBitmap::OrWith(const TRecordsBitmap& other) {
  ++changeCount_;
  CheckOtherCovers(other);
  CombineBytes(buffer_.data(), other.buffer_.data(), UsedBytes(), [](uint64_t a, uint64_t b) { return a | b; });
}

void TRecordsBitmap::Invert() {
  ++changeCount_;
  CombineBytes(buffer_.data(), buffer_.data(), UsedBytes(), [](uint64_t a, uint64_t) { return ~a; });
}

// A set whose members are listed has no other bit set in its whole buffer (it was
// emptied whole, then changed member by member): clearing those members' bytes empties
// it, as a pooled set taken again after a filter of one key would be, without writing
// every byte of a large table's set.
void TRecordsBitmap::ClearAll() {
  std::span<const int32_t> members;
  if (ListedMembers(members)) {
    for (const int32_t record : members) buffer_[ByteOf(record)] = 0;
  } else {
    std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
  }
  ++changeCount_;
  listedCount_ = 0;
  listedAt_ = changeCount_;
}

void TRecordsBitmap::SetAll() {
  const bool filled = filledAt_ == changeCount_;
  ++changeCount_;
  if (!filled) std::fill(buffer_.begin(), buffer_.end(), uint8_t{0xFF});
  filledAt_ = changeCount_;
}

void TRecordsBitmap::Assign(const TRecordsBitmap& other) {
  ++changeCount_;
  if (&other == this) return;
  SetBufferSize(other.BufferSize());
  SetRecordCount(other.recordCount_);
  std::copy(other.buffer_.begin(), other.buffer_.end(), buffer_.begin());
}

}  // namespace korvel
