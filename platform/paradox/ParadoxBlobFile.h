#pragma once
// The blob file (.MB) of a table being written, built in memory: each value longer
// than its field's leader is placed as ParadoxFileLayout.h lays out, in the order the
// values are stored, and the record gets its pointer and modification number.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class ParadoxBlobFile {
 public:
  // `expectedBytes`: room to set aside for the file, to spare copies as it grows.
  explicit ParadoxBlobFile(size_t expectedBytes = 0);

  struct Placed {
    uint32_t Pointer = 0;       // block offset | index in the block
    uint16_t Modification = 0;  // the value's modification number
  };
  // Places `bytes` (not empty) in the file. False when the file would outgrow the
  // pointers' 32 bits.
  bool Store(std::string_view bytes, Placed& placed);

  // The file's bytes, whole blocks.
  std::string TakeBytes() && { return std::move(file_); }

 private:
  size_t AppendBlocks(size_t count);
  bool StoreSingle(std::string_view bytes, Placed& placed);
  bool StoreShared(std::string_view bytes, Placed& placed);

  std::string file_;
  uint32_t modifications_ = 0;
  size_t sharedBlock_ = 0;   // offset of the shared block being filled; 0: none
  size_t sharedEntries_ = 0;
  size_t sharedFreeUnits_ = 0;
};

}  // namespace platform
