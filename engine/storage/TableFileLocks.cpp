/*
 * Turns each table lock into a byte-range call on the caller's TFileHandler, passing true to take
 * and false to release. Nothing here remembers what is held, so a release must be given the same
 * handler and the same record or token as the lock.
 */
#include "engine/storage/TableFileLocks.h"

#include <unistd.h>

#include <chrono>
#include <random>

#include "engine/base/LockAttempts.h"
#include "engine/storage/TableLockPositions.h"

namespace korvel {
namespace {

// Each thread draws from a generator of its own, seeded apart from the other threads'
// and processes, so that a draw takes no lock.
std::minstd_rand SeededTokenEngine() {
  std::random_device device;
  auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The cast keeps 32 bits, so only the pid's low 16 bits count, in the upper half: pid 70000
  // (0x11170) contributes 0x11700000.
  return std::minstd_rand(static_cast<uint32_t>(device() ^ now ^ (static_cast<uint64_t>(::getpid()) << 16)));
}

}  // namespace

uint16_t DrawReaderToken() {
  thread_local std::minstd_rand engine = SeededTokenEngine();
  uint16_t r = static_cast<uint16_t>(std::uniform_int_distribution<uint32_t>(0, 65535)(engine));
  // Draws of 0 and 1 both give 1, so zero never stands for a held token.
  return r == 0 ? 1 : r;
}

bool LockDataWriteByte(TFileHandler& dataFile) {
  return AttemptWithinBudget([&] { return dataFile.LockRange(true, 1, kDataWriteByte); });
}

bool UnlockDataWriteByte(TFileHandler& dataFile) { return dataFile.LockRange(false, 1, kDataWriteByte); }

bool LockRecordByte(TFileHandler& dataFile, int32_t record) {
  return dataFile.LockRange(true, 1, RecordLockOffset(record));
}

bool UnlockRecordByte(TFileHandler& dataFile, int32_t record) {
  return dataFile.LockRange(false, 1, RecordLockOffset(record));
}

bool LockWriterRange(TFileHandler& file) {
  return AttemptWithinBudget([&] { return file.LockRange(true, kWriterRangeLength, kWriterRangeStart); });
}

bool UnlockWriterRange(TFileHandler& file) { return file.LockRange(false, kWriterRangeLength, kWriterRangeStart); }

bool LockReaderByte(TFileHandler& file, uint16_t& token) {
  return AttemptWithinBudget([&] {
    // Drawing inside the attempt lets a retry move off a byte that is already taken.
    uint16_t r = DrawReaderToken();
    if (!file.LockRange(true, 1, ReaderByteOffset(r))) return false;
    // Set only once the lock is held; a failed call leaves the caller's value alone.
    token = r;
    return true;
  });
}

bool UnlockReaderByte(TFileHandler& file, uint16_t token) {
  return file.LockRange(false, 1, ReaderByteOffset(token));
}

}  // namespace korvel
