#pragma once
// Where a table's processes lock its files. Every position lies beyond the end of any
// real file (the files stay below 4 GB), so a lock never covers data; all offsets have
// high part 0.
//
//   file          lock           offset                      length
//   .DAT          write byte     0xFFFFFFFF                   1      writer or transaction
//   .DAT          record n       0xFFFFFFFE - n  (n >= 1)     1      record lock
//   .IDX, .BLB    reader byte    0xFFFFFFFF - r  (1..65535)   1      read lock
//   .IDX, .BLB    writer range   0xFFFEFFFF                   65536  write lock
//
// The writer range covers every reader byte (0xFFFF0000 to 0xFFFFFFFE): a writer
// excludes all readers and any reader the writer, while two readers collide only when
// they draw the same r (the loser draws again).
//
// Apart from these, the opens of a table meet at the open gate (TableOpenGate.h), one
// byte of the data file at 0x100000000, past every lock above.

#include <cstdint>

namespace korvel {

constexpr int64_t kDataWriteByte = 0xFFFFFFFFLL;
constexpr int64_t kWriterRangeStart = 0xFFFEFFFFLL;
constexpr int64_t kWriterRangeLength = 65536;
constexpr int64_t kOpenGateByte = 0x100000000LL;

constexpr int64_t RecordLockOffset(int32_t record) { return 0xFFFFFFFELL - record; }
constexpr int64_t ReaderByteOffset(uint16_t token) { return 0xFFFFFFFFLL - token; }

static_assert(RecordLockOffset(1) == 0xFFFFFFFDLL);
static_assert(RecordLockOffset(200000000) == 0xF4143DFELL);
static_assert(ReaderByteOffset(65535) == kWriterRangeStart + 1);
static_assert(ReaderByteOffset(1) == kWriterRangeStart + kWriterRangeLength - 1);

}  // namespace korvel
