#include "engine/storage/TTableWriteJournal.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/base/EngineErrors.h"
#include "engine/base/ResizeBuffer.h"
#include "engine/storage/BringInPages.h"

namespace korvel {
namespace {

// The open table's own files as a replay writes them back; a file that is not open
// (a table without blob fields) is left alone.
class TOpenFilesTarget : public TJournalTarget {
 public:
  explicit TOpenFilesTarget(const std::array<TFileHandler*, kJournalFileCount>& files) : files_(files) {}
  void WriteAt(TJournalFile file, int64_t offset, std::span<const uint8_t> bytes) override {
    if (Usable(file)) WriteFileBytes(*files_[file], offset, bytes);
  }
  void SetLength(TJournalFile file, int64_t length) override {
    if (Usable(file)) SetFileLength(*files_[file], length);
  }

 private:
  bool Usable(TJournalFile file) const { return files_[file] != nullptr && files_[file]->Opened; }
  const std::array<TFileHandler*, kJournalFileCount>& files_;
};

}  // namespace

void TTableWriteJournal::Attach(const std::string& journalPath,
                                const std::array<TFileHandler*, kJournalFileCount>& files,
                                std::function<bool()> ownsWrites, bool shared) {
  file_.SetPath(journalPath);
  file_.SetShared(shared);
  ForgetKnownContents();
  unsynced_.fill(false);
  files_ = files;
  ownsWrites_ = std::move(ownsWrites);
  attached_ = true;
}

void TTableWriteJournal::Detach(bool removeFile) noexcept {
  try {
    // A held span that never ended belongs to a transaction that never committed.
    if (held_) {
      RollBackHeldSpan();
    } else {
      RollBackSpan();
    }
  } catch (...) {
    // What could not be written back stays in the journal for the table's next owner.
  }
  file_.Close();
  if (attached_ && removeFile) RemoveJournalFile(file_.Path(), false);
  ClearPending();
  GiveBackBuffers();
  batching_ = false;
  attached_ = false;
}

int TTableWriteJournal::FileNumber(const TFileHandler& file) const {
  if (!attached_ || !ownsWrites_()) return -1;
  for (int i = 0; i < kJournalFileCount; ++i) {
    if (files_[i] == &file) return i;
  }
  return -1;
}

void TTableWriteJournal::Write(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) {
  Take(file, offset, bytes, {});
}

void TTableWriteJournal::WriteChanged(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes,
                                      std::span<const TChangedStretch> changed) {
  Take(file, offset, bytes, changed);
}

// `changed` empty: the bytes may differ anywhere.
void TTableWriteJournal::Take(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes,
                              std::span<const TChangedStretch> changed) {
  const int number = FileNumber(file);
  if (number < 0) {
    WriteFileBytes(file, offset, bytes);
    NoteDirectWrite(file);
    return;
  }
  if (bytes.empty()) return;
  if (WritesThrough(number, offset, bytes.size())) {
    WriteFileBytes(file, offset, bytes);
    writtenThrough_[number] = true;
    known_.Wrote(number, offset, bytes);
    Lengthened(number, offset + static_cast<int64_t>(bytes.size()));
    return;
  }
  const bool borrow = TakesWholePart(bytes.size());
  Pending pending{number, offset, {}, false};
  if (borrow) {
    pending.borrowed = bytes;
  } else {
    pending.bytes = SpareBuffer(bytes.size());
    ReserveBroughtIn(pending.bytes, bytes.size());
    pending.bytes.assign(bytes.begin(), bytes.end());
  }
  if (!changed.empty()) {
    pending.firstStretch = static_cast<uint32_t>(stretches_.size());
    pending.stretchCount = static_cast<uint32_t>(changed.size());
    stretches_.insert(stretches_.end(), changed.begin(), changed.end());
  }
  if (!borrow) {
    Collect(std::move(pending));
    return;
  }
  try {
    Collect(std::move(pending));
  } catch (...) {
    // The caller's bytes are not held past its call: the failed batch is abandoned.
    ClearPending();
    throw;
  }
}

// A commit's run of dirty index pages reaches a megabyte: copying it would take that
// much memory anew for each part (the system hands out fresh pages at 10 to 20 us
// each on the machines measured, several times the cost of the copy itself), while
// the part it completes is journaled and written before the caller's bytes change.
bool TTableWriteJournal::TakesWholePart(size_t count) const {
  return batching_ && count > kLargestSpare && pendingBytes_ + count >= kLargestCollection;
}

bool TTableWriteJournal::CopyKnown(TFileHandler& file, int64_t offset, std::span<uint8_t> into) {
  const int number = FileNumber(file);
  if (number < 0 || into.empty()) return false;
  const int64_t end = offset + static_cast<int64_t>(into.size());
  // A commit collects thousands of records, and runs of pages in file order, before it
  // stores the next index pages over what is known of them: the writes collected are
  // looked through only when the page lies among them.
  const PendingExtent& extent = pendingExtent_[number];
  for (size_t p = 0; extent.start < end && extent.end > offset && p < pending_.size(); ++p) {
    const Pending& pending = pending_[p];
    if (pending.file == number && pending.offset < end && pending.End() > offset) return false;
  }
  const std::span<const uint8_t> known = known_.Find(number, offset, into.size());
  if (known.empty()) return false;
  std::memcpy(into.data(), known.data(), into.size());
  return true;
}

void TTableWriteJournal::ForgetKnownContents() {
  known_.Clear();
  lengthAtLeast_.fill(0);
  length_.fill(-1);
}

int64_t TTableWriteJournal::Length(int number) {
  if (length_[number] < 0) length_[number] = FileLength(*files_[number]);
  return length_[number];
}

void TTableWriteJournal::Lengthened(int number, int64_t end) {
  lengthAtLeast_[number] = std::max(lengthAtLeast_[number], end);
  if (length_[number] >= 0) length_[number] = std::max(length_[number], end);
}

void TTableWriteJournal::Saw(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) {
  const int number = FileNumber(file);
  if (number >= 0) known_.Read(number, offset, bytes);
}

// Shorter writes are collected: journaling the lengths costs a write of the journal
// of its own, worth it only for long appends (a commit's new blob blocks or records).
bool TTableWriteJournal::WritesThrough(int number, int64_t offset, size_t count) {
  constexpr size_t kShortestThrough = 64 * 1024;
  if (!batching_ || count < kShortestThrough || lengthCollected_[number]) return false;
  if (!batchLengthsJournaled_) {
    // Past the collected writes already: the lengths need not be asked for.
    if (offset < collectedEnd_[number]) return false;
    JournalBatchLengths();
  }
  return offset >= batchLength_[number] && offset >= collectedEnd_[number];
}

// A segment of the files' lengths alone: whatever is written past them is undone by it.
void TTableWriteJournal::JournalBatchLengths() {
  segment_.Clear();
  if (!file_.HasContent()) stamp_ = NewJournalStamp();
  segment_.SetStamp(stamp_);
  for (int i = 0; i < kJournalFileCount; ++i) {
    const bool open = files_[i] != nullptr && files_[i]->Opened;
    batchLength_[i] = open ? Length(i) : std::numeric_limits<int64_t>::max();
    if (open) segment_.SetOldLength(static_cast<TJournalFile>(i), batchLength_[i]);
  }
  if (!file_.Append(segment_.Seal(), batchToDisk_)) RaiseTableError(KORVEL_WRITEERR, file_.Path());
  batchLengthsJournaled_ = true;
}

void TTableWriteJournal::SetLength(TFileHandler& file, int64_t length) {
  const int number = FileNumber(file);
  if (number < 0) {
    SetFileLength(file, length);
    NoteDirectWrite(file);
    return;
  }
  Collect({number, length, {}, true});
}

// Outside a batch the write is journaled and made at once; when that fails, the
// caller's objects are still dirty and the span stays open for the flush to come.
void TTableWriteJournal::Collect(Pending pending) {
  if (batching_) {
    const int64_t end = pending.setsLength ? pending.offset : pending.End();
    collectedEnd_[pending.file] = std::max(collectedEnd_[pending.file], end);
    if (pending.setsLength) lengthCollected_[pending.file] = true;
  }
  pendingBytes_ += pending.Bytes().size();
  PendingExtent& extent = pendingExtent_[pending.file];
  extent.start = std::min(extent.start, pending.offset);
  extent.end = std::max(extent.end, pending.End());
  pending_.push_back(std::move(pending));
  if (batching_) {
    if (pendingBytes_ >= kLargestCollection) WriteCollectedPart();
    return;
  }
  try {
    JournalPending(syncImmediate_);
    ApplyPending(false);
  } catch (...) {
    ClearPending();
    GiveBackBuffers();
    throw;
  }
  GiveBackBuffers();
}

// A spare is taken only where it fits the write closely: what is known keeps the buffer
// and counts only its bytes against its budget, so a page's buffer holding a record of
// a few dozen bytes would keep a page of memory per record (at 20,000 records, peak
// memory of one-by-one deletes went from 23 to 78 MB).
std::vector<uint8_t> TTableWriteJournal::SpareBuffer(size_t size) {
  if (size > kLargestSpare) {
    // The closest fit of the batch's long buffers: what is known never keeps one.
    auto best = longSpares_.end();
    for (auto spare = longSpares_.begin(); spare != longSpares_.end(); ++spare) {
      if (spare->capacity() >= size && (best == longSpares_.end() || spare->capacity() < best->capacity())) best = spare;
    }
    if (best == longSpares_.end()) return {};
    std::vector<uint8_t> buffer = std::move(*best);
    longSpares_.erase(best);
    return buffer;
  }
  const size_t roomiest = std::max<size_t>(2 * size, 64);
  for (auto spare = spareBuffers_.rbegin(); spare != spareBuffers_.rend(); ++spare) {
    if (spare->capacity() < size || spare->capacity() > roomiest) continue;
    std::vector<uint8_t> buffer = std::move(*spare);
    spareBuffers_.erase(std::next(spare).base());
    return buffer;
  }
  return {};
}

// Only a few buffers of a page or so are kept; a long write's buffer only while its
// batch is open, and no more of them than a part of the batch collects.
void TTableWriteJournal::Recycle(std::vector<uint8_t>&& buffer) {
  constexpr size_t kSpareBuffers = 16;
  if (buffer.capacity() > kLargestSpare) {
    size_t kept = buffer.capacity();
    for (const std::vector<uint8_t>& spare : longSpares_) kept += spare.capacity();
    if (batching_ && kept <= 2 * kLargestCollection) longSpares_.push_back(std::move(buffer));
    return;
  }
  if (buffer.capacity() == 0 || spareBuffers_.size() >= kSpareBuffers) return;
  spareBuffers_.push_back(std::move(buffer));
}

void TTableWriteJournal::ClearPending() {
  pending_.clear();
  pendingExtent_.fill({});
  stretches_.clear();
  pendingBytes_ = 0;
  merged_.clear();
  mergedBytes_ = 0;
}

void TTableWriteJournal::GiveBackBuffers() {
  GiveBackIfLarge(oldBytes_);
  GiveBackIfLarge(merged_);
  longSpares_.clear();
  segment_.GiveBack();
}

// A batch that collected this much (a large transaction's commit) journals and writes
// it at once and collects on: each part's old contents reach the journal before the
// part reaches the files, so a kill anywhere still undoes the whole batch, while the
// memory a commit needs stays bounded. The files are synced with the batch's end.
void TTableWriteJournal::WriteCollectedPart() {
  std::array<bool, kJournalFileCount> touched{};
  for (const Pending& pending : pending_) touched[pending.file] = true;
  JournalPending(batchToDisk_);
  ApplyPending(false);
  for (int i = 0; i < kJournalFileCount; ++i) writtenThrough_[i] = writtenThrough_[i] || touched[i];
}

void TTableWriteJournal::NoteDirectWrite(TFileHandler& file) {
  // What is known of the table's files no longer holds once one of them was written
  // past the journal.
  if (std::find(files_.begin(), files_.end(), &file) != files_.end()) ForgetKnownContents();
  if (batching_ && std::find(direct_.begin(), direct_.end(), &file) == direct_.end()) direct_.push_back(&file);
}

void TTableWriteJournal::BeginBatch(bool toDisk) {
  batching_ = true;
  batchToDisk_ = toDisk;
  batchLengthsJournaled_ = false;
  collectedEnd_.fill(0);
  lengthCollected_.fill(false);
  writtenThrough_.fill(false);
}

// What is known of the files is forgotten with a failed batch: the writes it held may
// or may not have reached the files, and the caller reads them again.
void TTableWriteJournal::AbandonBatch() {
  ForgetKnownContents();
  ClearPending();
  GiveBackBuffers();
  direct_.clear();
  batching_ = false;
}

void TTableWriteJournal::CommitBatch(bool toDisk) {
  batching_ = false;
  std::vector<TFileHandler*> direct;
  direct.swap(direct_);
  try {
    if (!pending_.empty()) {
      JournalPending(toDisk);
      ApplyPending(toDisk);
    }
    for (TFileHandler* file : direct) {
      if (toDisk) file->Flush();
    }
    for (int i = 0; i < kJournalFileCount; ++i) {
      if (toDisk && (writtenThrough_[i] || unsynced_[i])) SyncFile(i);
    }
    EndSpan();
    GiveBackBuffers();
  } catch (...) {
    ClearPending();
    GiveBackBuffers();
    ForgetKnownContents();
    try {
      RollBackSpan();
    } catch (...) {
      // The journal stays for the next owner of the table; the first failure counts.
    }
    throw;
  }
}

// The old contents of every range the pending writes cover, as one segment, when they
// change anything.
void TTableWriteJournal::JournalPending(bool sync) {
  segment_.Clear();
  // The old contents of what the writes change are at most as long as the writes, and
  // a run's header comes with each stretch of them (a few a write, mostly).
  segment_.Reserve(kJournalSegmentHeaderSize + pendingBytes_ + pendingBytes_ / 8 + 4 * kJournalRunHeaderSize * pending_.size());
  if (!file_.HasContent()) stamp_ = NewJournalStamp();
  segment_.SetStamp(stamp_);
  for (int file = 0; file < kJournalFileCount; ++file) JournalOldContents(file);
  // Writes that change no byte and no length need no way back.
  if (segment_.Empty()) return;
  if (!file_.Append(segment_.Seal(), sync)) RaiseTableError(KORVEL_WRITEERR, file_.Path());
  // The segment's memory serves the batch's next part; the batch's end gives it back.
  segment_.Clear();
}

// The ranges one file's pending writes cover, merged where little lies between them,
// are read as they are: one read per merged range. Only the bytes a write changes go
// into the segment (putting back bytes a write left as they were is not needed), and
// only what lies before the file's end: bytes a write adds past it are undone by the
// old length, which is kept when the writes may have changed it (an append, the
// commonest write, so reads nothing). What is known of the file (a page written or
// read alone before) is not read again, also where a write covers several such pages.
void TTableWriteJournal::JournalOldContents(int number) {
  // Reading this much more costs less than one more call of the system.
  constexpr int64_t kMergeGap = 8 * 1024;
  TFileHandler& handler = *files_[number];
  const auto file = static_cast<TJournalFile>(number);
  unread_.clear();
  firstCandidate_ = merged_.size();
  int64_t length = -1;
  bool lengthMoves = false;
  for (size_t p = 0; p < pending_.size(); ++p) {
    const Pending& pending = pending_[p];
    if (pending.file != number) continue;
    if (pending.setsLength) {
      if (length < 0) length = Length(number);
      lengthMoves = true;
      unread_.push_back({pending.offset, std::max(pending.offset, length), p});
    } else {
      JournalKnownParts(file, p);
    }
  }
  if (unread_.empty()) {
    if (number == kJournalIndex) MergeAcrossKnownPages(number);
    return;
  }
  std::sort(unread_.begin(), unread_.end(),
            [](const Unread& a, const Unread& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
  // The file's length is asked for only when a range may reach past its end.
  int64_t furthest = 0;
  for (const Unread& range : unread_) furthest = std::max(furthest, range.end);
  if (length < 0 && furthest > lengthAtLeast_[number]) length = Length(number);
  if (length < 0) length = furthest;
  for (size_t i = 0; i < unread_.size();) {
    const size_t first = i;
    const int64_t start = unread_[i].start;
    int64_t end = unread_[i].end;
    for (++i; i < unread_.size() && unread_[i].start <= end + kMergeGap && unread_[i].end - start <= kLongestRead; ++i) {
      end = std::max(end, unread_[i].end);
    }
    if (end > length) {
      end = length;
      lengthMoves = true;
    }
    if (end <= start) continue;
    const int64_t want = end - start;
    // A candidate for a merged write is read into a buffer of its own, which the write
    // then takes; other reads share one buffer, which keeps its size until the flush
    // ends: growing it again for every read would zero bytes the read overwrites at once.
    const bool candidate = !lengthMoves && MergePays(first, i, static_cast<size_t>(want));
    std::vector<uint8_t> own;
    if (candidate) {
      own = SpareBuffer(static_cast<size_t>(want));
      ReserveBroughtIn(own, static_cast<size_t>(want));
      own.resize(static_cast<size_t>(want));
    } else {
      ReserveBroughtIn(oldBytes_, static_cast<size_t>(want));
      ResizeBuffer(want, 1, oldBytes_);
    }
    const std::span<uint8_t> into = candidate ? std::span<uint8_t>(own) : std::span<uint8_t>(oldBytes_).first(static_cast<size_t>(want));
    const int64_t got = ReadFileBytes(handler, start, into);
    if (got != want) {
      // The file ended before its length said (another process or a write past the
      // journal shortened it). Nothing at all arrived: the file may end anywhere before
      // the range.
      lengthMoves = true;
      length = got > 0 || start == 0 ? start + got : FileLength(handler);
      length_[number] = length;
    }
    const std::span<const uint8_t> old = into.first(static_cast<size_t>(std::max<int64_t>(got, 0)));
    for (size_t r = first; r < i; ++r) JournalReadRange(file, unread_[r], start, old);
    if (candidate && !lengthMoves) {
      mergedBytes_ += own.size();
      merged_.push_back({number, start, std::move(own)});
    }
  }
  if (lengthMoves) {
    // A length that changes orders the file's writes: they are made one by one.
    DropCandidates(firstCandidate_);
    segment_.SetOldLength(file, length);
  } else {
    MergeCandidates(number);
    if (number == kJournalIndex) MergeAcrossKnownPages(number);
  }
  lengthAtLeast_[number] = length;
}

void TTableWriteJournal::JournalKnownParts(TJournalFile file, size_t p) {
  // An unknown stretch is looked at a page at a time: a run of index pages or blob
  // blocks written at once may hold pages known each on its own.
  constexpr int64_t kPiece = 4096;
  const Pending& pending = pending_[p];
  const int64_t end = pending.offset + static_cast<int64_t>(pending.Bytes().size());
  for (int64_t at = pending.offset; at < end;) {
    const std::span<const uint8_t> known = known_.FindStart(file, at, static_cast<size_t>(end - at));
    if (!known.empty()) {
      JournalKnownPiece(file, p, at, known);
      at += static_cast<int64_t>(known.size());
      continue;
    }
    const int64_t pieceEnd = std::min(end, at + kPiece);
    if (!unread_.empty() && unread_.back().pending == p && unread_.back().end == at &&
        pieceEnd - unread_.back().start <= kLongestRead) {
      unread_.back().end = pieceEnd;
    } else {
      unread_.push_back({at, pieceEnd, p});
    }
    at = pieceEnd;
  }
}

// The known old bytes at `at` that pending write p covers: compared with what it writes
// there, or, when it told where it may differ from them, those of its stretches whole
// (an entry stretch of a page is mostly entries moved by one place, all changed).
void TTableWriteJournal::JournalKnownPiece(TJournalFile file, size_t p, int64_t at, std::span<const uint8_t> known) {
  const Pending& pending = pending_[p];
  const std::span<const uint8_t> written = pending.Bytes();
  const auto piece = static_cast<size_t>(at - pending.offset);
  if (pending.stretchCount == 0) {
    segment_.AddChangedRuns(file, at, known, written.subspan(piece, known.size()));
    return;
  }
  const size_t pieceEnd = piece + known.size();
  for (const TChangedStretch& stretch : std::span<const TChangedStretch>(stretches_).subspan(pending.firstStretch, pending.stretchCount)) {
    const size_t start = std::max<size_t>(stretch.Start, piece);
    const size_t stop = std::min<size_t>(stretch.End, pieceEnd);
    if (start >= stop) continue;
    segment_.AddRun(file, pending.offset + static_cast<int64_t>(start), known.subspan(start - piece, stop - start));
  }
}

// A merged write pays when it saves calls of the system and carries little more than
// the writes it joins; the candidates of one flush hold a few MiB at most.
bool TTableWriteJournal::MergePays(size_t first, size_t last, size_t count) const {
  constexpr size_t kBytesPerSavedWrite = 16 * 1024;
  size_t writes = 0;
  for (size_t r = first; r < last; ++r) {
    if (r == first || unread_[r].pending != unread_[r - 1].pending) ++writes;
  }
  return writes >= 2 && count <= (writes - 1) * kBytesPerSavedWrite && mergedBytes_ + count <= kMostCandidateBytes;
}

// The candidates from merged_[first] on are not written: their buffers serve again.
void TTableWriteJournal::DropCandidates(size_t first) {
  for (size_t k = first; k < merged_.size(); ++k) {
    mergedBytes_ -= merged_[k].bytes.size();
    Recycle(std::move(merged_[k].bytes));
  }
  merged_.resize(first);
}

void TTableWriteJournal::MergeCandidates(int number) {
  const size_t count = merged_.size() - firstCandidate_;
  if (count == 0) return;
  const auto candidates = std::span<MergedWrite>(merged_).subspan(firstCandidate_);
  // The first candidate that ends after `offset`; the candidates lie in file order.
  const auto firstEndingAfter = [&](int64_t offset) {
    return static_cast<size_t>(std::partition_point(candidates.begin(), candidates.end(),
                                                    [&](const MergedWrite& c) { return c.End() <= offset; }) -
                               candidates.begin());
  };
  std::vector<uint32_t> inside(count, 0);
  std::vector<bool> refused(count, false);
  for (const Pending& pending : pending_) {
    if (pending.file != number) continue;
    const int64_t end = pending.offset + static_cast<int64_t>(pending.Bytes().size());
    for (size_t k = firstEndingAfter(pending.offset); k < count && candidates[k].offset < end; ++k) {
      if (pending.offset >= candidates[k].offset && end <= candidates[k].End()) {
        ++inside[k];
      } else {
        refused[k] = true;
      }
    }
  }
  // The writes go over the old bytes in the order they were made, as the file would
  // have received them one by one.
  for (Pending& pending : pending_) {
    if (pending.file != number || pending.Bytes().empty()) continue;
    const size_t k = firstEndingAfter(pending.offset);
    if (k >= count || refused[k] || inside[k] < 2 || pending.offset < candidates[k].offset) continue;
    const std::span<const uint8_t> bytes = pending.Bytes();
    std::memcpy(candidates[k].bytes.data() + (pending.offset - candidates[k].offset), bytes.data(), bytes.size());
    candidates[k].NoteLaidOver(pending.offset, pending.End());
    pending.merged = true;
  }
  // The candidates taken move to the front, in file order.
  size_t kept = firstCandidate_;
  for (size_t k = 0; k < count; ++k) {
    if (refused[k] || inside[k] < 2) continue;
    if (kept != firstCandidate_ + k) std::swap(merged_[kept], merged_[firstCandidate_ + k]);
    ++kept;
  }
  DropCandidates(kept);
}

namespace {

constexpr int64_t kPageBytes = 4096;
constexpr int kMostPagesNoted = 64;

}  // namespace

void TTableWriteJournal::MergedWrite::NoteLaidOver(int64_t start, int64_t end) {
  if (bytes.size() > static_cast<size_t>(kMostPagesNoted * kPageBytes)) return;
  for (int64_t page = (start - offset) / kPageBytes; page * kPageBytes < end - offset; ++page) {
    laidOver |= uint64_t{1} << page;
  }
}

void TTableWriteJournal::NoteCarriedPages(const MergedWrite& write) {
  const int64_t size = static_cast<int64_t>(write.bytes.size());
  if (write.file != kJournalIndex || size > kMostPagesNoted * kPageBytes || write.offset % kPageBytes != 0) return;
  for (int64_t page = 0; (page + 1) * kPageBytes <= size; ++page) {
    const int64_t at = write.offset + page * kPageBytes;
    // A page known already (carried from what is known) holds these very bytes.
    if ((write.laidOver >> page & 1) != 0 || !known_.Find(write.file, at, kPageBytes).empty()) continue;
    known_.Wrote(write.file, at,
                 std::span<const uint8_t>(write.bytes).subspan(static_cast<size_t>(page * kPageBytes), kPageBytes));
  }
}

bool TTableWriteJournal::AppendKnownRange(int number, int64_t start, int64_t end, std::vector<uint8_t>& to) const {
  for (int64_t at = start; at < end;) {
    const std::span<const uint8_t> known = known_.FindStart(number, at, static_cast<size_t>(end - at));
    if (known.empty()) return false;
    to.insert(to.end(), known.begin(), known.end());
    at += static_cast<int64_t>(known.size());
  }
  return true;
}

// Only writes that no other write of the batch overlaps are joined, and only across
// pages whose bytes are known: the merged write puts back exactly what the file held
// there, so it needs nothing more in the journal.
void TTableWriteJournal::MergeAcrossKnownPages(int number) {
  constexpr int64_t kMostBetween = 2 * kPageBytes;
  placed_.clear();
  for (size_t p = 0; p < pending_.size(); ++p) {
    const Pending& pending = pending_[p];
    if (pending.file != number || pending.setsLength) continue;
    placed_.push_back({pending.offset, pending.End(), p});
  }
  if (placed_.size() < 2) return;
  std::sort(placed_.begin(), placed_.end(), [](const Placed& a, const Placed& b) { return a.offset < b.offset; });
  // Writes [first, last) of placed_ as one, when they are two or more.
  int64_t endBefore = std::numeric_limits<int64_t>::min();  // the furthest end of the writes before `first`
  for (size_t first = 0; first < placed_.size();) {
    size_t last = first + 1;
    if (!pending_[placed_[first].pending].merged && placed_[first].offset >= endBefore) {
      while (last < placed_.size() && !pending_[placed_[last].pending].merged) {
        const int64_t between = placed_[last].offset - placed_[last - 1].end;
        const int64_t size = placed_[last].end - placed_[first].offset;
        if (between <= 0 || between > kMostBetween || size > kLongestRead) break;
        // The next write must not reach under the one after it.
        if (last + 1 < placed_.size() && placed_[last + 1].offset < placed_[last].end) break;
        ++last;
      }
    }
    const int64_t start = placed_[first].offset;
    const int64_t end = placed_[last - 1].end;
    const auto count = static_cast<size_t>(end - start);
    if (last - first >= 2 && mergedBytes_ + count <= kMostCandidateBytes) {
      // Laid out in file order, the writes and the known bytes between them.
      MergedWrite write{number, start, SpareBuffer(count)};
      write.bytes.clear();
      write.bytes.reserve(count);
      bool known = true;
      for (size_t i = first; i < last && known; ++i) {
        const Pending& pending = pending_[placed_[i].pending];
        if (i > first) known = AppendKnownRange(number, placed_[i - 1].end, pending.offset, write.bytes);
        write.bytes.insert(write.bytes.end(), pending.Bytes().begin(), pending.Bytes().end());
      }
      if (known) {
        for (size_t i = first; i < last; ++i) {
          Pending& pending = pending_[placed_[i].pending];
          write.NoteLaidOver(pending.offset, pending.End());
          pending.merged = true;
        }
        mergedBytes_ += count;
        merged_.push_back(std::move(write));
      } else {
        Recycle(std::move(write.bytes));
        last = first + 1;
      }
    }
    for (size_t i = first; i < last; ++i) endBefore = std::max(endBefore, placed_[i].end);
    first = last;
  }
}

// The part of one range that a read found: a length change keeps all of it, a write
// what it changes.
void TTableWriteJournal::JournalReadRange(TJournalFile file, const Unread& range, int64_t readStart,
                                          std::span<const uint8_t> old) {
  const int64_t readEnd = readStart + static_cast<int64_t>(old.size());
  const int64_t end = std::min(range.end, readEnd);
  if (end <= range.start) return;
  const std::span<const uint8_t> found =
      old.subspan(static_cast<size_t>(range.start - readStart), static_cast<size_t>(end - range.start));
  const Pending& pending = pending_[range.pending];
  if (pending.setsLength) {
    segment_.AddRun(file, range.start, found);
  } else {
    segment_.AddChangedRuns(
        file, range.start, found,
        pending.Bytes().subspan(static_cast<size_t>(range.start - pending.offset), found.size()));
  }
}

// The writes go to the files file by file, each file's as one batch (the pages and
// records of a flush lie all over their files): its merged writes, then the others in
// the order they were collected, a length change ending a batch. The merged writes
// overlap no other write, and which file is written first does not matter: the journal
// holds the old contents of them all until the last is made. What is known of the files
// follows once they are all made.
void TTableWriteJournal::WritePendingToFiles() {
  for (int number = 0; number < kJournalFileCount; ++number) {
    // Only the files open collect writes.
    if (files_[number] == nullptr) continue;
    TFileHandler& file = *files_[number];
    const auto writeBatch = [&] {
      if (!batch_.empty()) file.WritePieces(batch_);
      batch_.clear();
    };
    // Every write collected holds bytes: Take passes over a write of none, and a length
    // change ends the batch instead.
    const auto add = [&](int64_t offset, std::span<const uint8_t> bytes) {
      batch_.push_back({offset, bytes.data(), static_cast<int32_t>(bytes.size())});
    };
    for (const MergedWrite& write : merged_) {
      if (write.file == number) add(write.offset, write.bytes);
    }
    for (const Pending& pending : pending_) {
      if (pending.file != number) continue;
      if (pending.setsLength) {
        writeBatch();
        SetFileLength(file, pending.offset);
      } else if (!pending.merged) {
        add(pending.offset, pending.Bytes());
      }
    }
    writeBatch();
  }
}

void TTableWriteJournal::ApplyPending(bool toDisk) {
  std::array<bool, kJournalFileCount> touched{};
  try {
    WritePendingToFiles();
    for (MergedWrite& write : merged_) {
      touched[write.file] = true;
      NoteCarriedPages(write);
      Recycle(std::move(write.bytes));
    }
    for (Pending& pending : pending_) {
      if (pending.setsLength) {
        known_.Cut(pending.file, pending.offset);
        lengthAtLeast_[pending.file] = std::min(lengthAtLeast_[pending.file], pending.offset);
        length_[pending.file] = pending.offset;
      } else {
        Lengthened(pending.file, pending.End());
        if (!pending.borrowed.empty()) {
          // The caller keeps its bytes: what is known forgets the range (a write this
          // long is not kept).
          known_.Wrote(pending.file, pending.offset, pending.borrowed);
        } else {
          // The collected bytes are not needed again: what is known takes them over, the
          // index file's page by page.
          const size_t pageBytes = pending.file == kJournalIndex ? static_cast<size_t>(kPageBytes) : 0;
          Recycle(known_.WrotePages(pending.file, pending.offset, std::move(pending.bytes), pageBytes));
        }
      }
      touched[pending.file] = true;
    }
  } catch (...) {
    batch_.clear();
    ForgetKnownContents();
    throw;
  }
  ClearPending();
  for (int i = 0; i < kJournalFileCount; ++i) {
    if (!touched[i]) continue;
    if (toDisk) {
      SyncFile(i);
    } else {
      unsynced_[i] = true;
    }
  }
}

void TTableWriteJournal::SyncFile(int number) {
  TFileHandler* file = files_[number];
  if (file != nullptr && file->Opened) file->Flush();
  unsynced_[number] = false;
}

// A span that journaled nothing leaves nothing to cut: the journal stays as the last
// cut left it.
void TTableWriteJournal::EndSpan() {
  if (held_) {
    heldEnd_ = file_.End();
    return;
  }
  if (file_.HasContent() && !file_.Cut()) RaiseTableError(KORVEL_WRITEERR, file_.Path());
}

void TTableWriteJournal::RollBackSpan() {
  if (SpanOpen()) RollBackFrom(heldEnd_);
}

void TTableWriteJournal::EndHeldSpan() {
  held_ = false;
  heldEnd_ = 0;
  // With immediate syncing the files are synced before the journal that can still
  // put them back is cut, as a commit does.
  if (syncImmediate_) {
    for (int i = 0; i < kJournalFileCount; ++i) {
      if (unsynced_[i]) SyncFile(i);
    }
  }
  EndSpan();
}

void TTableWriteJournal::RollBackHeldSpan() {
  held_ = false;
  heldEnd_ = 0;
  if (file_.HasContent()) RollBackFrom(0);
}

void TTableWriteJournal::RollBackFrom(int64_t start) {
  std::vector<uint8_t> image;
  if (!ReadJournalFile(file_.Path(), image)) RaiseTableError(KORVEL_READERR, file_.Path());
  ForgetKnownContents();
  TOpenFilesTarget target(files_);
  if (static_cast<int64_t>(image.size()) > start) {
    ReplayJournal(std::span<const uint8_t>(image).subspan(static_cast<size_t>(start)), target);
  }
  // With immediate syncing the files are synced before the journal that can still
  // put them back is cut, as a commit does.
  if (syncImmediate_) {
    for (int i = 0; i < kJournalFileCount; ++i) SyncFile(i);
  }
  if (!file_.CutTo(start)) RaiseTableError(KORVEL_WRITEERR, file_.Path());
}

bool TTableWriteJournal::RecoverLeftBehind() {
  std::vector<uint8_t> image;
  if (!attached_ || file_.HasContent() || !file_.ReadStarted(image)) return false;
  ForgetKnownContents();
  if (CutIfCommitted(file_.Path(), image, [this] { return file_.Cut(); })) return true;
  TOpenFilesTarget target(files_);
  const size_t replayed = ReplayJournal(image, target);
  for (TFileHandler* file : files_) {
    if (replayed > 0 && file != nullptr && file->Opened) file->Flush();
  }
  if (!file_.Cut()) RaiseTableError(KORVEL_WRITEERR, file_.Path());
  return replayed > 0;
}

}  // namespace korvel
