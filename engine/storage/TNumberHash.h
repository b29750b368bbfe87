#pragma once
// TNumberHash: a table from numbers to positions, as a hash table with open
// addressing: one array of (number, position) slots, a power of two long and at most
// half full, probed linearly from the number's home slot. Look-ups touch one or two
// neighbouring slots; nothing is allocated per number.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvel {

class TNumberHash {
 public:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  size_t Count() const { return count_; }

  // The position stored for the number, or kNone.
  uint32_t Find(int32_t number) const {
    if (count_ == 0) return kNone;
    for (size_t i = Home(number);; i = Next(i)) {
      const Slot& slot = slots_[i];
      if (slot.position == kNone) return kNone;
      if (slot.number == number) return slot.position;
    }
  }

  // Stores the number's position; false (nothing stored) when the number has one.
  bool Add(int32_t number, uint32_t position) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Home(number);
    for (; slots_[i].position != kNone; i = Next(i)) {
      if (slots_[i].number == number) return false;
    }
    slots_[i] = {number, position};
    ++count_;
    return true;
  }

  // Forgets the number. The slots after it that could have been placed at its slot
  // move back, so that every probe still ends at the first empty slot.
  void Erase(int32_t number) {
    if (count_ == 0) return;
    size_t hole = Home(number);
    while (slots_[hole].position != kNone && slots_[hole].number != number) hole = Next(hole);
    if (slots_[hole].position == kNone) return;
    for (size_t i = Next(hole); slots_[i].position != kNone; i = Next(i)) {
      // The slot may fill the hole when the hole lies between its home and itself.
      if (((i - Home(slots_[i].number)) & Mask()) >= ((i - hole) & Mask())) {
        slots_[hole] = slots_[i];
        hole = i;
      }
    }
    slots_[hole].position = kNone;
    --count_;
  }

  void Clear() {
    for (Slot& slot : slots_) slot.position = kNone;
    count_ = 0;
  }

 private:
  struct Slot {
    int32_t number = 0;
    uint32_t position = kNone;
  };
  static constexpr size_t kFirstSize = 16;

  size_t Mask() const { return slots_.size() - 1; }
  size_t Next(size_t i) const { return (i + 1) & Mask(); }
  // Fibonacci hashing spreads consecutive numbers over the table.
  size_t Home(int32_t number) const {
    return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(number)) * 0x9E3779B97F4A7C15ull) >>
                               shift_);
  }

  void Grow() {
    std::vector<Slot> old(slots_.empty() ? kFirstSize : slots_.size() * 2);
    old.swap(slots_);
    shift_ = 64;
    for (size_t size = slots_.size(); size > 1; size >>= 1) --shift_;
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.position != kNone) Add(slot.number, slot.position);
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
  unsigned shift_ = 64;
};

}  // namespace korvel
