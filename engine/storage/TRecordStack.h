#pragma once
// TRecordStack: the data file's pool of spare record objects, so that records and
// their buffers are recycled instead of allocated for every slot that enters the cache.

#include <memory>
#include <vector>

#include "engine/storage/TRecord.h"

namespace korvel {

class TRecordStack {
 public:
  static constexpr size_t kCapacity = 64;

  explicit TRecordStack(TDataFile* owner) : owner_(owner) { spares_.reserve(kCapacity); }

  // The last spare record with its pins reset and its bytes zeroed, or a new one.
  std::unique_ptr<TRecord> Pop();
  // Keeps the record for reuse unless the pool is full, in which case it is freed.
  void Push(std::unique_ptr<TRecord> record);
  size_t Count() const { return spares_.size(); }

 private:
  TDataFile* owner_;
  std::vector<std::unique_ptr<TRecord>> spares_;
};

}  // namespace korvel
