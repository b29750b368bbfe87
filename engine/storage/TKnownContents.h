#pragma once
// What the rollback journal last wrote (or a read found) at ranges of a table's files,
// while nobody else wrote them (the journal's owner forgets it all when a header's
// change counter tells otherwise): when a flush overwrites such a range again (a header, the
// index page that takes every new key), its old contents are known without reading
// them back from the file. When its memory is used up, the ranges written longest ago
// are forgotten first. What reads found is kept apart, in a few slots reused in turn:
// a read is remembered for the write that may follow it within the same operation,
// and most reads (look-ups, walks) are followed by none, so remembering one costs a
// single copy.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "engine/storage/TTableJournal.h"

namespace korvel {

class TKnownContents {
 public:
  // Forgets everything (the files were written back, or a write failed half-way).
  void Clear();
  // The bytes now at exactly [offset, offset + count) of the file, when known; empty
  // when not.
  std::span<const uint8_t> Find(int file, int64_t offset, size_t count) const;
  // The bytes now at [offset, offset + n) for the longest n of at most `count` that
  // one known range (a page written or read alone) starts there with; empty when none
  // does. A write of several pages finds each page that is known this way.
  std::span<const uint8_t> FindStart(int file, int64_t offset, size_t count) const;
  // Bytes were written at `offset`: what was known of the bytes they cover is forgotten
  // and they are known instead.
  void Wrote(int file, int64_t offset, std::span<const uint8_t> bytes);
  // The same, keeping `bytes` themselves instead of a copy. Gives back a buffer it no
  // longer needs (the one it held for that range, or `bytes` when it keeps them not),
  // so that the caller's next write need not take memory anew.
  std::vector<uint8_t> Wrote(int file, int64_t offset, std::vector<uint8_t>&& bytes);
  // The same for a run of whole pages of `pageBytes` from a page boundary, each page
  // kept as a range of its own: a later flush mostly writes one of them alone (a root
  // beside a branch that changed with it), and finds a page's image only at the start
  // of a range. Gives back `bytes` when it kept copies.
  std::vector<uint8_t> WrotePages(int file, int64_t offset, std::vector<uint8_t>&& bytes, size_t pageBytes);
  // A read found `bytes` at `offset` (longer reads than an index page are not kept).
  void Read(int file, int64_t offset, std::span<const uint8_t> bytes);
  // The file's length changed: nothing from `length` on is known any more.
  void Cut(int file, int64_t length);

 private:
  struct TRun {
    std::vector<uint8_t> Bytes;
    uint64_t LastWrite = 0;  // the count of writes when it was last written
  };
  // Forgets the runs written longest ago until at most `keep` bytes are known.
  void ForgetOldest(size_t keep);
  // Forgets what reads found of [offset, end) of the file.
  void ForgetReads(int file, int64_t offset, int64_t end);
  // Forgets everything known of [offset, end) of the file; returns the first run that
  // starts at `end` or after it (where a run of the range goes in).
  std::map<int64_t, TRun>::iterator Forget(int file, int64_t offset, int64_t end);

  struct TReadSlot {
    int File = -1;  // -1: the slot is free
    int64_t Offset = 0;
    size_t Count = 0;
  };
  static constexpr size_t kReadSlots = 32;
  static constexpr size_t kLongestRead = 4096;
  std::array<TReadSlot, kReadSlots> reads_{};
  // A mark per live slot's file and offset: a look-up whose mark is not set finds no
  // slot without walking them all (most flushes write ranges no read found).
  std::array<uint64_t, 4> readMarks_{};
  // Per file the span from the first live slot's start to the last one's end (empty
  // when none is live): a write outside it forgets no read without walking the slots,
  // which every write kept in a flush would otherwise do.
  struct TReadSpan {
    int64_t Start = 0;
    int64_t End = 0;
  };
  std::array<TReadSpan, kJournalFileCount> readSpans_{};
  static size_t ReadMark(int file, int64_t offset);
  // The marks and spans made again from the live slots.
  void MarkReads();
  // The slot's mark set and its file's span widened over it.
  void MarkRead(const TReadSlot& slot);
  std::vector<uint8_t> readBytes_;  // slot i's bytes at i * kLongestRead
  size_t nextRead_ = 0;

  using TRuns = std::map<int64_t, TRun>;
  std::array<TRuns, kJournalFileCount> known_;
  // The memory the runs take (RunCost each), which the budget bounds.
  size_t bytes_ = 0;
  static size_t RunCost(const std::vector<uint8_t>& bytes);
  uint64_t writes_ = 0;

  // The run starting at `offset` of the file; end() of the file's runs when none does.
  TRuns::const_iterator FindRun(int file, int64_t offset) const;
  // Where each run starts, by file and offset, in a table of open addressing: a flush
  // looks each range it writes up three times (to store it over, to journal it, to
  // keep it), and a walk down the ordered runs (hundreds of index pages, thousands of
  // records) misses the processor's caches at every step, where a probe of this table
  // mostly misses once. Every run of known_ is in it, so that a look-up that finds no
  // start here knows that no run starts there.
  static constexpr uint64_t kNoStart = ~uint64_t{0};
  struct TStart {
    uint64_t Key = kNoStart;
    TRuns::iterator Run;
  };
  static uint64_t StartKey(int file, int64_t offset) {
    return static_cast<uint64_t>(offset) << 2 | static_cast<uint64_t>(file);
  }
  size_t StartSlot(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - startBits_));
  }
  // The table's slot holding `key`, or the free slot where it would go.
  size_t ProbeStart(uint64_t key) const;
  // The run at `offset` of the file entered known_ (as `run`) or leaves it.
  void AddStart(int file, int64_t offset, TRuns::iterator run);
  void Erasing(int file, int64_t offset);
  void GrowStarts();
  std::vector<TStart> starts_;
  size_t startCount_ = 0;
  int startBits_ = 0;
};

}  // namespace korvel
