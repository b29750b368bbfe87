/*
 * Holds whole table files in memory and writes them back through the same handlers, kept as raw
 * pointers that must still be valid at PutBack.
 */
#include "engine/storage/TTableFilesAside.h"

#include <algorithm>

namespace korvel {
namespace {
// The most bytes read or written in one call.
constexpr int64_t kPieceBytes = 1048576;
}  // namespace

void TTableFilesAside::Take(TFileHandler& data, TFileHandler& index, TFileHandler* blob) {
  // Cleared first, so that after a read that throws PutBack does nothing instead of writing
  // partial copies.
  taken_ = false;
  data_.file = &data;
  index_.file = &index;
  blob_.file = blob;
  Read(data_);
  Read(index_);
  if (blob_.file != nullptr) Read(blob_);
  taken_ = true;
}

void TTableFilesAside::PutBack() {
  if (!taken_) return;
  Write(data_);
  Write(index_);
  if (blob_.file != nullptr) Write(blob_);
}

void TTableFilesAside::Read(TCopy& copy) {
  const int64_t size = copy.file->GetSize();
  copy.bytes.resize(static_cast<size_t>(size));
  for (int64_t done = 0; done < size;) {
    // 2,500,000 bytes go as 1048576, 1048576 and 402848, each within int32_t.
    const auto part = static_cast<int32_t>(std::min(kPieceBytes, size - done));
    copy.file->Read(done, copy.bytes.data() + done, part, false);
    done += part;
  }
}

void TTableFilesAside::Write(const TCopy& copy) {
  const auto size = static_cast<int64_t>(copy.bytes.size());
  // For an empty copy just the closing call runs, ending the file at 0.
  for (int64_t done = 0; done < size;) {
    const auto part = static_cast<int32_t>(std::min(kPieceBytes, size - done));
    copy.file->Write(done, copy.bytes.data() + done, part);
    done += part;
  }
  // A count of 0 ends the file there.
  copy.file->Write(size, nullptr, 0);
}

}  // namespace korvel
