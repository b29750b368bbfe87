#pragma once
// TRecordSlab: the data file's record objects, each with its bytes right after it,
// carved side by side from blocks of many records. Making a record for the cache costs
// no heap allocation of its own, and records read in one run lie next to each other,
// so that a walk over them stays within few cache lines.
//
// A record whose use ends (TRecordPtr) comes back as a spare, ready to be taken again.
// A block whose records have all come back is freed, except the block records are
// being carved from: so the slab holds no more than the records in use and the spares
// of their blocks, and a cache that empties and fills again (a result table, a cache
// dropped after another process wrote) keeps its last block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/TRecord.h"

namespace korvel {

class TRecordSlab {
 public:
  explicit TRecordSlab(TDataFile* owner);
  TRecordSlab(const TRecordSlab&) = delete;
  TRecordSlab& operator=(const TRecordSlab&) = delete;
  // Every record must have come back before.
  ~TRecordSlab();

  // A record sized for `recordSize` bytes, unpinned, clean and of slot 0; its bytes
  // are whatever they were (the taker fills them).
  TRecordPtr Take(uint16_t recordSize);
  // Records that came back and wait to be taken again.
  size_t SpareCount() const { return spareCount_; }

 private:
  friend class TRecordBlock;
  friend struct TRecordRelease;

  TRecord* TakeSpare(size_t bytes);
  TRecord* Carve(size_t bytes);
  void GiveBack(TRecord* record);
  void Free(TRecordBlock* block);
  void ForgetSpares(TRecordBlock* block);

  TDataFile* owner_;
  std::vector<std::unique_ptr<TRecordBlock>> blocks_;
  std::vector<TRecordBlock*> withSpares_;  // blocks that hold spare records
  TRecordBlock* carving_ = nullptr;        // the block new records are carved from
  size_t spareCount_ = 0;
  size_t nextBlockBytes_;                  // grows with each block, up to a limit
};

}  // namespace korvel
