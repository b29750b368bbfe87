#pragma once
// TBlockCache: the blob file's cache of blocks, by block number.

#include <cstdint>

#include "engine/storage/TBlock.h"
#include "engine/storage/TNumberedCache.h"

namespace korvel {

struct TBlockCacheTraits {
  static int32_t Number(const TBlock& block) { return block.Number(); }
  static bool Dirty(const TBlock& block) { return block.Dirty(); }
  static bool Pinned(const TBlock& block) { return block.PinCount() > 0; }
};

using TBlockCache = TNumberedCache<TBlock, TBlockCacheTraits>;

}  // namespace korvel
