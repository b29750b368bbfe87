#pragma once
// TChainReadAhead: how many blocks the read of a chain's first block takes. The
// first block alone tells the chain's length, so its read takes the blocks after it
// too. Whether those pay depends on the order the values are read in: read in file
// order, the next value's chain lies in the blocks just read or right after them, and
// a wide read serves many values; read in a scattered order, every block past the
// value's own chain is read for nothing and pushes a block out of the cache. So the
// window doubles, up to the largest, while the values follow one another in the file,
// and falls back to a small window, or the length of the last chain read where that
// is longer, as soon as one does not.

#include <algorithm>
#include <cstdint>

namespace korvel {

class TChainReadAhead {
 public:
  // Block counts: the window starts at `smallest`, never falls below it and never
  // passes `largest`.
  void Reset(int32_t smallest, int32_t largest) {
    largest_ = std::max(largest, 1);
    floor_ = smallest_ = window_ = std::clamp(smallest, 1, largest_);
    lastStart_ = lastEnd_ = 0;
    followed_ = following_ = false;
  }

  // A chain's first block found in the cache: one that the last read brought ahead
  // of the chain it was made for shows that the values follow one another.
  void NoteCachedStart(int32_t number) {
    if (number > lastStart_ && number < lastEnd_) followed_ = true;
  }

  // The blocks to read for a chain's first block that is not cached. The values
  // follow one another when a chain started in the blocks the last read brought
  // ahead, or when this one starts at or within a window past that read's end.
  int32_t WindowFor(int32_t number) {
    following_ = followed_ || (lastEnd_ > 0 && number >= lastEnd_ && number - lastEnd_ <= window_);
    window_ = following_ ? std::min(window_ * 2, largest_) : smallest_;
    return window_;
  }

  // Whether the last chain start read followed the values read before it.
  bool Following() const { return following_; }

  // Every read of blocks, `first` to before `end`, of a chain's start or of its rest.
  void NoteRead(int32_t first, int32_t end) {
    lastStart_ = first;
    lastEnd_ = end;
    followed_ = false;
  }

  // The size its first block gives the chain just started: the blocks it needs, when
  // more than the smallest window, are the window when the values stop following one
  // another, so that a long value read alone still takes one read.
  void NoteChainSize(int64_t bytes, int64_t bytesPerBlock) {
    if (bytesPerBlock <= 0) return;
    const int64_t blocks = (std::max<int64_t>(bytes, 0) + bytesPerBlock - 1) / bytesPerBlock;
    smallest_ = static_cast<int32_t>(std::clamp<int64_t>(blocks, floor_, largest_));
  }

 private:
  int32_t floor_ = 1;
  int32_t smallest_ = 1;
  int32_t largest_ = 1;
  int32_t window_ = 1;
  int32_t lastStart_ = 0;
  int32_t lastEnd_ = 0;
  bool followed_ = false;
  bool following_ = false;
};

}  // namespace korvel
