#pragma once
// TPendingNodes: the nodes a walk of an expression tree has still to visit, last in
// first out. A filter's tree is a handful of nodes, walked each time the filter is set,
// checked and freed: its pending nodes stay on the stack, and only a large tree's
// spill to the heap.

#include <array>
#include <cstddef>
#include <vector>

namespace korvel {

template <typename T>
class TPendingNodes {
 public:
  static constexpr size_t kOnStack = 32;

  bool Empty() const { return held_ == 0 && spilled_.empty(); }

  void Push(T node) {
    // Once spilling, every node goes to the heap until the spill is taken back.
    if (held_ < kOnStack && spilled_.empty()) {
      onStack_[held_++] = node;
    } else {
      spilled_.push_back(node);
    }
  }

  T Pop() {
    if (!spilled_.empty()) {
      T node = spilled_.back();
      spilled_.pop_back();
      return node;
    }
    return onStack_[--held_];
  }

 private:
  std::array<T, kOnStack> onStack_;
  size_t held_ = 0;
  std::vector<T> spilled_;
};

}  // namespace korvel
