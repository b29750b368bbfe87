#pragma once
// Writes of many pieces of one file at scattered positions (the pages and records of a
// flush, each overwriting what the table's journal already holds), made as one request
// to the system where it takes a batch of writes, else one positioned write a piece.
// A positioned write costs a system call of a microsecond or more however few bytes it
// moves; a batch pays that once for all its pieces.

#include <cstdint>
#include <span>

namespace korvel {

struct TWritePiece {
  int64_t Position = 0;
  const uint8_t* Buffer = nullptr;
  int32_t Count = 0;
};

// The most pieces one request to the system carries: a flush of one record's change
// writes a dozen or so pages of a file.
constexpr unsigned kWriteBatchPieces = 64;

// Writes every piece to the file open as `handle` (an OSOpenFile handle); false when a
// write failed or fell short (which pieces reached the file is then unknown). Counts
// one file system call a batch request or positioned write.
bool OSWritePieces(int32_t handle, std::span<const TWritePiece> pieces);

// For tests: false makes OSWritePieces write piece by piece, as where the system has no
// batches (true again restores the batches where the system has them).
void UseWriteBatches(bool use);

}  // namespace korvel
