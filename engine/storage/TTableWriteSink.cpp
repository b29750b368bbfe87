/*
 * Sends table writes and length changes through a sink when the caller passes one, and straight to
 * the file layer otherwise. CutTableFile first decides whether a length change is needed, then
 * takes the same route. The direct functions keep to the file layer's conventions: an empty write
 * sets the length, and counts are 32-bit.
 */
#include "engine/storage/TTableWriteSink.h"

#include <algorithm>

namespace korvel {

void WriteTableBytes(TTableWriteSink* sink, TFileHandler& file, int64_t offset, const void* data, int32_t count) {
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<size_t>(count));
  if (sink) {
    sink->Write(file, offset, bytes);
  } else {
    WriteFileBytes(file, offset, bytes);
  }
}

void WriteTableBytes(TTableWriteSink* sink, TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes,
                     std::span<const TChangedStretch> changed) {
  if (sink) {
    sink->WriteChanged(file, offset, bytes, changed);
  } else {
    // With no sink to keep old contents the stretches are of no use, so the whole range is
    // written.
    WriteFileBytes(file, offset, bytes);
  }
}

void SetTableFileLength(TTableWriteSink* sink, TFileHandler& file, int64_t length) {
  if (sink) {
    sink->SetLength(file, length);
  } else {
    SetFileLength(file, length);
  }
}

void CutTableFile(TTableWriteSink* sink, TFileHandler& file, int64_t length, bool privately, bool sync) {
  if (privately) {
    if (FileLength(file) > length) SetTableFileLength(sink, file, length);
    return;
  }
  SetTableFileLength(sink, file, length);
  if (sync) file.Flush();
}

void WriteFileBytes(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) {
  // The file layer takes a write of nothing as "end the file here".
  if (bytes.empty()) return;
  // Writes are not split as reads are, so one call must stay below 2 GiB.
  file.Write(offset, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void SetFileLength(TFileHandler& file, int64_t length) {
  file.Write(length, nullptr, 0);
}

int64_t ReadFileBytes(TFileHandler& file, int64_t offset, std::span<uint8_t> bytes) {
  // The file layer counts in 32 bits: a long range is read in pieces.
  constexpr size_t kPiece = size_t{1} << 30;
  int64_t total = 0;
  while (!bytes.empty()) {
    const std::span<uint8_t> piece = bytes.first(std::min(bytes.size(), kPiece));
    const int32_t got = file.Read(offset + total, piece.data(), static_cast<int32_t>(piece.size()), true);
    total += got;
    // A short piece means the end of the file. Reading 2.5 GiB from offset 0 of a 1.2 GiB file
    // stops at the second piece.
    if (static_cast<size_t>(got) < piece.size()) break;
    bytes = bytes.subspan(piece.size());
  }
  return total;
}

int64_t FileLength(TFileHandler& file) {
  return file.GetSize();
}

}  // namespace korvel
