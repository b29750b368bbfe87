#pragma once
// Reads of many small pieces of one file at scattered positions (the records of a key
// range, which lie wherever they were appended), or of a few pieces of several files
// (a table's headers and a record), made as one request to the system where it takes a
// batch of reads (io_uring), else one positioned read a piece.
// A positioned read costs a system call of a microsecond or more however few bytes it
// moves; a batch pays that once for all its pieces.

#include <cstdint>
#include <span>

namespace korvel {

struct TReadPiece {
  int64_t Position = 0;
  uint8_t* Buffer = nullptr;
  int32_t Count = 0;
  // Bytes read: Count, fewer only where the file ends.
  int32_t Arrived = 0;
};

// The most pieces one request to the system carries: the records of a key range of a
// hundred keys go in one.
constexpr unsigned kReadBatchPieces = 128;

// Reads every piece from the file open as `handle` (an OSOpenFile handle), setting
// each piece's Arrived; false when a read failed (the pieces' contents are then
// unknown). Counts one file system call a batch request or positioned read.
bool OSReadPieces(int32_t handle, std::span<TReadPiece> pieces);

// The same for at most kReadBatchPieces pieces of several files: piece i is read from
// the file open as handles[i] (as many handles as pieces).
bool OSReadPiecesOfFiles(std::span<const int32_t> handles, std::span<TReadPiece> pieces);

// For tests: false makes OSReadPieces read piece by piece, as where the system has no
// batches (true again restores the batches where the system has them).
void UseReadBatches(bool use);

}  // namespace korvel
