#pragma once
// TRecordCache: the data file's cache of record buffers, by slot number.

#include <cstdint>

#include "engine/storage/TNumberedCache.h"
#include "engine/storage/TRecord.h"

namespace korvel {

struct TRecordCacheTraits {
  static int32_t Number(const TRecord& record) { return record.Slot; }
  static bool Dirty(const TRecord& record) { return record.Dirty; }
  static bool Pinned(const TRecord& record) { return record.Pinned(); }
};

using TRecordCache = TNumberedCache<TRecord, TRecordCacheTraits, TRecordPtr>;

}  // namespace korvel
