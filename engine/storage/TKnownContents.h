#pragma once
// What the rollback journal last wrote (or a read found) at ranges of a table's files,
// while the table is held by this process alone: when a flush overwrites such a range again (a header, the
// index page that takes every new key), its old contents are known without reading
// them back from the file. When its memory is used up, the ranges written longest ago
// are forgotten first.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "engine/storage/TTableJournal.h"

namespace korvel {

class TKnownContents {
 public:
  // Forgets everything (the files were written back, or a write failed half-way).
  void Clear();
  // The bytes now at exactly [offset, offset + count) of the file, when known.
  const std::vector<uint8_t>* Find(int file, int64_t offset, size_t count) const;
  // Bytes were written at `offset`: what was known of the bytes they cover is forgotten
  // and they are known instead.
  void Wrote(int file, int64_t offset, std::span<const uint8_t> bytes);
  // The file's length changed: nothing from `length` on is known any more.
  void Cut(int file, int64_t length);

 private:
  struct TRun {
    std::vector<uint8_t> Bytes;
    uint64_t LastWrite = 0;  // the count of writes when it was last written
  };
  // Forgets the runs written longest ago until at most `keep` bytes are known.
  void ForgetOldest(size_t keep);

  std::array<std::map<int64_t, TRun>, kJournalFileCount> known_;
  size_t bytes_ = 0;
  uint64_t writes_ = 0;
};

}  // namespace korvel
