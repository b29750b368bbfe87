#pragma once
// TJoinSlotMemo: the slots of a join's target that the target's index gave for each
// owner value, kept while nothing can change them. Owner rows repeat their values (a
// join under a cross product meets the same few values for every row of the tables
// around it), and each repeat would otherwise search the index and narrow the result
// to the target's own filters again.
//
// The join keeps the memo only while it holds the target's read, so that no writer
// gets in between, and empties it whenever that read is given back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel {

class TExpToken;

class TJoinSlotMemo {
 public:
  // The slots kept for the value of this bound constant, or nullptr.
  const std::vector<int32_t>* Find(const TExpToken& value);
  // Keeps the slots of the value last asked for by Find. A memo grown past its bound
  // starts again empty: a walk over many distinct values would gain nothing from it.
  void Keep(const std::vector<int32_t>& slots);
  void Clear();

 private:
  std::unordered_map<std::string, std::vector<int32_t>> slots_;
  size_t slotsKept_ = 0;
  std::string key_;  // the value's bytes as last asked for
};

}  // namespace korvel
