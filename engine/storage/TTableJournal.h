#pragma once
// The rollback journal of a table: "<name>.JNL" beside the table's files. Before a
// write overwrites bytes of the data, index or blob file, or changes a file's length,
// the old bytes and old lengths go to the journal; only then are the table files
// written, and once the whole write is on them the journal is cut to nothing. A process
// killed in between leaves the journal behind, and whoever next owns the table writes
// the old bytes back, so that the interrupted write is absent rather than half done.
//
// The journal is a sequence of segments from offset 0, each written with one positioned
// write at the end of the ones before it. All integers are little-endian.
//
//   offset  size  field
//   0       4     magic "KJNL"
//   4       4     length of the segment in bytes, this header included
//   8       4     CRC-32 (zlib) of bytes 12 .. length - 1 of the segment
//   12      8     stamp of the write: the same in every segment of one write
//   20      4     run count n
//   24      8     old length of the data file  (-1: the segment leaves it alone)
//   32      8     old length of the index file (-1: the segment leaves it alone)
//   40      8     old length of the blob file  (-1: the segment leaves it alone)
//   48            n runs, one after the other:
//                   0   1   file (0 data, 1 index, 2 blob)
//                   1   8   offset in that file
//                   9   4   byte count c
//                   13  c   the old bytes at [offset, offset + c)
//
// A run holds only the bytes that existed before the segment's writes: bytes beyond a
// file's old length are undone by restoring the length. A segment that ends early or
// fails its checksum was torn by the kill before any table file was touched for it:
// it and whatever follows it are ignored. The journal is cut to nothing by zeroing the
// first segment's magic, so that the file keeps its blocks from write to write; what
// lies after a new write's segments is left over from an earlier one and carries
// another stamp, which ends the segments as well. Replay goes from the last complete segment
// back to the first, each restoring its bytes and then its lengths, so the files end as
// they were before the first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvel {

enum TJournalFile : uint8_t { kJournalData = 0, kJournalIndex = 1, kJournalBlob = 2 };
constexpr int kJournalFileCount = 3;

constexpr uint32_t kJournalMagic = 0x4C4E4A4Bu;  // "KJNL"
constexpr size_t kJournalSegmentHeaderSize = 48;
constexpr size_t kJournalRunHeaderSize = 13;

// The three table files as a replay writes them back.
class TJournalTarget {
 public:
  virtual ~TJournalTarget() = default;
  virtual void WriteAt(TJournalFile file, int64_t offset, std::span<const uint8_t> bytes) = 0;
  virtual void SetLength(TJournalFile file, int64_t length) = 0;
};

// Builds one segment in memory: the old lengths, then the runs, then Seal.
class TJournalSegment {
 public:
  TJournalSegment();
  // The stamp of the write the segment belongs to.
  void SetStamp(uint64_t stamp) { stamp_ = stamp; }
  void SetOldLength(TJournalFile file, int64_t length);
  void AddRun(TJournalFile file, int64_t offset, std::span<const uint8_t> oldBytes);
  // The old bytes of the stretches that `written` (at `offset`, as long as `old`)
  // changes, each stretch one run.
  void AddChangedRuns(TJournalFile file, int64_t offset, std::span<const uint8_t> old,
                      std::span<const uint8_t> written);
  bool Empty() const { return runCount_ == 0 && !lengthSet_; }
  // Fills in length and checksum; the image is then ready to be written.
  std::span<const uint8_t> Seal();
  // Starts a new segment; the memory of the last one is kept for it.
  void Clear();
  // Room for a segment of `bytes` taken at once, its pages brought in: one grown run by
  // run takes each page of it twice over (every growth copies what was there into new
  // memory), a fault at a time.
  void Reserve(size_t bytes);
  // Starts a new segment, giving back the memory a long one grew.
  void GiveBack();

 private:
  std::vector<uint8_t> image_;
  uint32_t runCount_ = 0;
  bool lengthSet_ = false;
  uint64_t stamp_ = 0;
};

// A stamp for a new write: different from every earlier write's that could still lie
// in a journal.
uint64_t NewJournalStamp();

// The complete segments at the start of a journal image, in writing order.
std::vector<std::span<const uint8_t>> CompleteJournalSegments(std::span<const uint8_t> journal);

// The stamp of the write a journal image guards (its first complete segment's); false
// for an empty or wholly torn journal.
bool JournalWriteStamp(std::span<const uint8_t> journal, uint64_t& stamp);

// Writes every complete segment's old contents back, last segment first. Returns the
// number of segments replayed (0 for an empty or wholly torn journal).
size_t ReplayJournal(std::span<const uint8_t> journal, TJournalTarget& target);

}  // namespace korvel
