#pragma once
// TRecordStack: the data file's pool of spare record objects (at most 64), so that
// records and their buffers are recycled instead of allocated for every slot that
// enters the cache. A record taken again has its pins reset and its bytes zeroed.

#include <memory>

#include "engine/storage/TObjectPool.h"
#include "engine/storage/TRecord.h"

namespace korvel {

class TRecordStack : public TObjectPool<TRecordStack, TRecord, 64> {
 public:
  explicit TRecordStack(TDataFile* owner) : owner_(owner) {}
  std::unique_ptr<TRecord> Make() const { return std::make_unique<TRecord>(owner_); }
  static void Reset(TRecord& record);

 private:
  TDataFile* owner_;
};

}  // namespace korvel
