#include "engine/storage/TTableJournal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

#include "engine/base/ByteImage.h"
#include "engine/base/ResizeBuffer.h"
#include "engine/storage/BringInPages.h"
#include "engine/storage/JournalChecksum.h"

namespace korvel {
namespace {

constexpr size_t kOffLength = 4;
constexpr size_t kOffChecksum = 8;
constexpr size_t kOffStamp = 12;
constexpr size_t kOffRunCount = 20;
constexpr size_t kOffOldLengths = 24;
constexpr size_t kChecksummedFrom = 12;

uint32_t Checksum(std::span<const uint8_t> bytes) { return JournalChecksum(bytes); }

struct ParsedRun {
  TJournalFile file;
  int64_t offset;
  std::span<const uint8_t> bytes;
};

// The runs of a segment whose checksum held; false when they do not fill it exactly.
bool ParseRuns(std::span<const uint8_t> segment, std::vector<ParsedRun>& runs) {
  runs.clear();
  const uint32_t count = GetU32(&segment[kOffRunCount]);
  size_t at = kJournalSegmentHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (segment.size() - at < kJournalRunHeaderSize) return false;
    const uint8_t file = segment[at];
    const int64_t offset = GetI64(&segment[at + 1]);
    const uint32_t bytes = GetU32(&segment[at + 9]);
    at += kJournalRunHeaderSize;
    if (file >= kJournalFileCount || offset < 0 || segment.size() - at < bytes) return false;
    runs.push_back({static_cast<TJournalFile>(file), offset, segment.subspan(at, bytes)});
    at += bytes;
  }
  return at == segment.size();
}

bool SegmentComplete(std::span<const uint8_t> segment) {
  if (GetU32(&segment[0]) != kJournalMagic) return false;
  if (Checksum(segment.subspan(kChecksummedFrom)) != GetU32(&segment[kOffChecksum])) return false;
  std::vector<ParsedRun> runs;
  return ParseRuns(segment, runs);
}

}  // namespace

TJournalSegment::TJournalSegment() { Clear(); }

void TJournalSegment::GiveBack() {
  GiveBackIfLarge(image_);
  Clear();
}

// The clock in nanoseconds tells writes apart in time, the seed drawn once per process
// tells apart two processes that start a write in the same nanosecond.
uint64_t NewJournalStamp() {
  static const uint64_t seed = (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  static std::atomic<uint64_t> counter{0};
  const uint64_t clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return seed ^ (clock * 0x9E3779B97F4A7C15ull) ^ ++counter;
}

void TJournalSegment::Clear() {
  image_.assign(kJournalSegmentHeaderSize, 0);
  for (int file = 0; file < kJournalFileCount; ++file) PutI64(&image_[kOffOldLengths + 8 * file], -1);
  runCount_ = 0;
  lengthSet_ = false;
}

void TJournalSegment::Reserve(size_t bytes) { ReserveBroughtIn(image_, bytes); }

void TJournalSegment::SetOldLength(TJournalFile file, int64_t length) {
  PutI64(&image_[kOffOldLengths + 8 * file], length);
  lengthSet_ = true;
}

void TJournalSegment::AddRun(TJournalFile file, int64_t offset, std::span<const uint8_t> oldBytes) {
  const size_t at = image_.size();
  // The bytes are appended as they are, not zeroed first and copied over.
  image_.resize(at + kJournalRunHeaderSize);
  image_[at] = file;
  PutI64(&image_[at + 1], offset);
  PutU32(&image_[at + 9], static_cast<uint32_t>(oldBytes.size()));
  image_.insert(image_.end(), oldBytes.begin(), oldBytes.end());
  ++runCount_;
}

namespace {

constexpr size_t kCompareBlock = 32;
// Unchanged stretches are passed over this many bytes at a time (a multiple of the
// block, so that the blocks compared stay where they were).
constexpr size_t kEqualStride = 8 * kCompareBlock;

// Whether the block of `old` and `written` at `at` (as long as `count` allows) differs.
// Most blocks of a changed stretch differ in their first word (the bytes after an
// inserted entry have moved), so the words are compared one by one.
bool BlockDiffers(const uint8_t* old, const uint8_t* written, size_t at, size_t count) {
  if (count - at < kCompareBlock) return std::memcmp(old + at, written + at, count - at) != 0;
  for (size_t word = 0; word < kCompareBlock; word += 8) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, old + at + word, 8);
    std::memcpy(&b, written + at + word, 8);
    if (a != b) return true;
  }
  return false;
}

// The first block from `at` on that differs, `count` or beyond when none does.
size_t FirstChangedBlock(const uint8_t* old, const uint8_t* written, size_t at, size_t count) {
  while (at < count) {
    if (count - at >= kEqualStride && std::memcmp(old + at, written + at, kEqualStride) == 0) {
      at += kEqualStride;
    } else if (BlockDiffers(old, written, at, count)) {
      return at;
    } else {
      at += kCompareBlock;
    }
  }
  return at;
}

// The first block from `at` on that is unchanged, `count` or beyond when none is.
size_t FirstUnchangedBlock(const uint8_t* old, const uint8_t* written, size_t at, size_t count) {
  while (at < count && BlockDiffers(old, written, at, count)) at += kCompareBlock;
  return at;
}

}  // namespace

// Compared a block at a time: a run may start and end a few unchanged bytes early or
// late, which putting back leaves as they are; unchanged blocks between changed ones
// end a run, whose header costs less than they would.
void TJournalSegment::AddChangedRuns(TJournalFile file, int64_t offset, std::span<const uint8_t> old,
                                     std::span<const uint8_t> written) {
  const size_t count = std::min(old.size(), written.size());
  for (size_t at = FirstChangedBlock(old.data(), written.data(), 0, count); at < count;) {
    const size_t end = std::min(FirstUnchangedBlock(old.data(), written.data(), at + kCompareBlock, count), count);
    AddRun(file, offset + static_cast<int64_t>(at), old.subspan(at, end - at));
    at = FirstChangedBlock(old.data(), written.data(), end, count);
  }
}

std::span<const uint8_t> TJournalSegment::Seal() {
  PutU32(&image_[0], kJournalMagic);
  PutU32(&image_[kOffLength], static_cast<uint32_t>(image_.size()));
  PutU32(&image_[kOffRunCount], runCount_);
  PutU64(&image_[kOffStamp], stamp_);
  PutU32(&image_[kOffChecksum], Checksum(std::span<const uint8_t>(image_).subspan(kChecksummedFrom)));
  return image_;
}

std::vector<std::span<const uint8_t>> CompleteJournalSegments(std::span<const uint8_t> journal) {
  std::vector<std::span<const uint8_t>> segments;
  while (journal.size() >= kJournalSegmentHeaderSize) {
    const uint32_t length = GetU32(&journal[kOffLength]);
    if (length < kJournalSegmentHeaderSize || length > journal.size()) break;
    const std::span<const uint8_t> segment = journal.first(length);
    if (!SegmentComplete(segment)) break;
    if (!segments.empty() && GetU64(&segment[kOffStamp]) != GetU64(&segments.front()[kOffStamp])) break;
    segments.push_back(segment);
    journal = journal.subspan(length);
  }
  return segments;
}

bool JournalWriteStamp(std::span<const uint8_t> journal, uint64_t& stamp) {
  const std::vector<std::span<const uint8_t>> segments = CompleteJournalSegments(journal);
  if (segments.empty()) return false;
  stamp = GetU64(&segments.front()[kOffStamp]);
  return true;
}

size_t ReplayJournal(std::span<const uint8_t> journal, TJournalTarget& target) {
  const std::vector<std::span<const uint8_t>> segments = CompleteJournalSegments(journal);
  std::vector<ParsedRun> runs;
  for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
    ParseRuns(*segment, runs);
    for (const ParsedRun& run : runs) {
      if (!run.bytes.empty()) target.WriteAt(run.file, run.offset, run.bytes);
    }
    for (int file = 0; file < kJournalFileCount; ++file) {
      const int64_t length = GetI64(&(*segment)[kOffOldLengths + 8 * file]);
      if (length >= 0) target.SetLength(static_cast<TJournalFile>(file), length);
    }
  }
  return segments.size();
}

}  // namespace korvel
