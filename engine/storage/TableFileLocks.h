#pragma once
// The lock primitives of a table's files (positions in TableLockPositions.h). Each
// attempt is one lock or unlock call of the file layer. The write byte, the writer
// range and the reader byte are tried within the file layer's lock budget (32767
// attempts 3 ms apart, LockAttempts.h); record bytes and every unlock are tried once,
// since the record-lock retries are the table's own.

#include <cstdint>

#include "engine/base/TFileHandler.h"

namespace korvel {

bool LockDataWriteByte(TFileHandler& dataFile);
bool UnlockDataWriteByte(TFileHandler& dataFile);

bool LockRecordByte(TFileHandler& dataFile, int32_t record);
bool UnlockRecordByte(TFileHandler& dataFile, int32_t record);

bool LockWriterRange(TFileHandler& file);
bool UnlockWriterRange(TFileHandler& file);

// Draws a new reader token r for each attempt; on success `token` is the r held.
bool LockReaderByte(TFileHandler& file, uint16_t& token);
bool UnlockReaderByte(TFileHandler& file, uint16_t token);

// A reader token from the thread's random generator, seeded once per thread: 1 to
// 65535 (a draw of 0 becomes 1).
uint16_t DrawReaderToken();

}  // namespace korvel
