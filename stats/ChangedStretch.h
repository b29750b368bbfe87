#pragma once
// Where two sequences differ: the length of their common start and of their common
// end (the end never reaching into the start), so a change can replace only the
// stretch between them.

#include <cstddef>
#include <utility>

namespace stats {

template <typename Sequence>
std::pair<size_t, size_t> CommonEnds(const Sequence& before, const Sequence& after) {
  const size_t beforeSize = static_cast<size_t>(before.size());
  const size_t afterSize = static_cast<size_t>(after.size());
  size_t head = 0;
  while (head < beforeSize && head < afterSize && before[head] == after[head]) ++head;
  size_t tail = 0;
  while (tail < beforeSize - head && tail < afterSize - head &&
         before[beforeSize - 1 - tail] == after[afterSize - 1 - tail]) {
    ++tail;
  }
  return {head, tail};
}

}  // namespace stats
