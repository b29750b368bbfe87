#pragma once
// The data file (.DB) and the primary index (.PX) of a table, written in whole blocks
// from its encoded records as ParadoxFileLayout.h lays them out.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

// The data file (.DB) of `records` records: its header, then its blocks chained and
// counted, each holding the records in file order. The file is written a few blocks
// at a time, so that a large table is not held a second time as its file. Raises
// kDbiWriteFailed when the records need more blocks than the format numbers.
class ParadoxDataFile {
 public:
  ParadoxDataFile(const ParadoxSchema& schema, const std::string& tableName, size_t records, uint32_t autoIncCounter,
                  uint32_t updateTime);

  // Puts the bytes of the n-th record in file order into `record` (zeros before).
  using FillRecord = std::function<void(size_t n, char* record)>;
  // The file's bytes in order to `write`, in pieces of whole blocks; false when a
  // write fails.
  bool Write(const FillRecord& fill, const std::function<bool(std::string_view)>& write) const;
  std::string Bytes(const FillRecord& fill) const;

 private:
  std::string header_;
  size_t records_ = 0;
  size_t blocks_ = 0;
  size_t blockSize_ = 0;
  size_t perBlock_ = 1;
  size_t recordSize_ = 0;
};

// The primary index of a data file whose records (in key order) `records` points to.
// Raises kDbiWriteFailed when its entries need more than two levels.
std::string WriteParadoxPrimaryIndex(const ParadoxSchema& schema, const std::string& tableName,
                                     const std::vector<const char*>& records);

}  // namespace platform
