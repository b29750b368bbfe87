#pragma once
// TJoinSlotMemo: the slots of a join's target that the target's index gave for each
// owner value, kept while nothing can change them. Owner rows repeat their values (a
// join under a cross product meets the same few values for every row of the tables
// around it), and each repeat would otherwise search the index and narrow the result
// to the target's own filters again.
//
// Where no index answers the join, the memo takes the slots of every value of the
// target at once, from one walk over the target; a value it then does not hold has no
// slots.
//
// The join keeps the memo only while it holds the target's read, so that no writer
// gets in between, and empties it whenever that read is given back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel {

class TJoinSlotMemo {
 public:
  // The slots kept for the owner value of these bytes, or nullptr (none when the memo
  // holds every value).
  const std::vector<int32_t>* Find(const std::string& value) const;
  // Every value's slots, which take the place of what the memo held.
  void KeepEvery(std::unordered_map<std::string, std::vector<int32_t>> slots);
  bool HoldsEveryValue() const { return every_; }
  // A memo grown past its bound starts again empty: a walk over many distinct values
  // would gain nothing from it.
  void Keep(const std::string& value, const std::vector<int32_t>& slots);
  void Clear();

 private:
  std::unordered_map<std::string, std::vector<int32_t>> slots_;
  size_t slotsKept_ = 0;
  bool every_ = false;
};

}  // namespace korvel
