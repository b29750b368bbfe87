#pragma once
// The data file (.DB) and the primary index (.PX) of a table, written in whole blocks
// from its encoded records as ParadoxFileLayout.h lays them out.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

// The data file (.DB) being written: its header, and its blocks chained and counted
// for `records` records, into which the records are then encoded in place. Raises
// kDbiWriteFailed when the records need more blocks than the format numbers.
class ParadoxDataFile {
 public:
  ParadoxDataFile(const ParadoxSchema& schema, const std::string& tableName, size_t records, uint32_t autoIncCounter,
                  uint32_t updateTime);

  // The bytes of the n-th record in file order (zeros until written).
  char* Record(size_t n) { return file_.data() + Offset(n); }
  const char* Record(size_t n) const { return file_.data() + Offset(n); }
  std::string TakeBytes() && { return std::move(file_); }

 private:
  size_t Offset(size_t n) const {
    return headerSize_ + (n / perBlock_) * blockSize_ + kBlockHeader + (n % perBlock_) * recordSize_;
  }
  static constexpr size_t kBlockHeader = 6;

  std::string file_;
  size_t headerSize_ = 0;
  size_t blockSize_ = 0;
  size_t perBlock_ = 1;
  size_t recordSize_ = 0;
};

// The primary index of a data file whose records (in key order) `records` points to.
// Raises kDbiWriteFailed when its entries need more than two levels.
std::string WriteParadoxPrimaryIndex(const ParadoxSchema& schema, const std::string& tableName,
                                     const std::vector<const char*>& records);

}  // namespace platform
