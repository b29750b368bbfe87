#pragma once
// TTableWriteJournal: an open table's write sink, which makes every write of its three
// files undoable (journal layout in TTableJournal.h).
//
// A flush of the table is two-phase in one place: while a batch is open the files'
// writes are only collected; CommitBatch then reads the old contents of every byte
// range about to be overwritten (none of what its own writes or the table's reads
// left known), writes them to the journal in one positioned write, writes the table
// files (scattered short writes close to each other as one write, the old bytes read
// between them, or known there: index pages around a page known unchanged; of a write that says which stretches of it may differ from the bytes
// known there, such as an index page stored over its last image, those stretches go
// to the journal whole, uncompared), and cuts the journal to nothing (a batch that collects more than
// 1 MiB does so in parts, each journaled before it is written). A write outside a
// batch (a cache giving up a dirty object in the middle of an operation) is journaled and written at
// once, and the journal stays until the flush that ends the operation: the span of one
// operation runs from its first write to the end of its flush, and a kill anywhere in
// it is undone whole.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/TKnownContents.h"
#include "engine/storage/TTableJournal.h"
#include "engine/storage/TTableWriteSink.h"
#include "engine/storage/TableCommitMark.h"
#include "engine/storage/TableJournalFile.h"

namespace korvel {

class TTableWriteJournal : public TTableWriteSink {
 public:
  // Journals the writes of `files` (data, index, blob) into the journal at the Linux
  // path `journalPath` while `ownsWrites` answers true (the table is held exclusively or
  // write-locked: nobody else can be writing a journal of it); other writes, and
  // writes of any other file, pass straight through. `shared`: other processes may
  // have the table open.
  void Attach(const std::string& journalPath, const std::array<TFileHandler*, kJournalFileCount>& files,
              std::function<bool()> ownsWrites, bool shared);
  // Writes pass straight through from now on; an open span is put back first. With
  // `removeFile` (nobody else can be writing the table) an empty journal file is
  // removed. Never raises.
  void Detach(bool removeFile) noexcept;
  bool Attached() const { return attached_; }
  // Immediate writes sync their journal segment to the disk.
  void SetSyncImmediate(bool value) { syncImmediate_ = value; }

  void Write(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) override;
  // Journals only the bytes of the stretches that changed: a page stored over its last
  // written image says where it may differ from it.
  void WriteChanged(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes,
                    std::span<const TChangedStretch> changed) override;
  void SetLength(TFileHandler& file, int64_t length) override;
  // Remembers what a read found, as a write's bytes are remembered.
  void Saw(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) override;
  bool CopyKnown(TFileHandler& file, int64_t offset, std::span<uint8_t> into) override;
  // What this object knows of the files' bytes and lengths (from its own writes and
  // the reads it saw) is forgotten: someone else may have written the files since. The
  // owner of a table that others may write calls it whenever a header's change counter
  // moved (or it reads its files afresh); while none moved, nobody wrote the files
  // between two holds of the table's write lock, and what is known stays true.
  void ForgetKnownContents();

  // Collects the writes from here to CommitBatch, which is to sync with `toDisk`. A long
  // write wholly past the file's end (and past what the batch collected for it) is made
  // at once instead, once the files' lengths at the batch's start are in the journal:
  // a commit of many appends holds no second copy of them.
  void BeginBatch(bool toDisk);
  // Journals and writes what the batch collected, syncing the journal before and the
  // files after the writes with `toDisk`, and ends the span. On a failure the span is
  // put back (RollBackSpan) and the failure raised.
  void CommitBatch(bool toDisk);
  // The writes collected are forgotten and the batch closed (after a failure of the
  // files' own writing).
  void AbandonBatch();
  // Writes back what the open span wrote and cuts the journal; the table's caches no
  // longer match its files afterwards.
  void RollBackSpan();
  // An operation's writes are journaled and not yet complete.
  bool SpanOpen() const { return file_.End() > heldEnd_; }

  // Keeps what every completed operation writes from here on undoable, until
  // EndHeldSpan or RollBackHeldSpan: the end of a batch no longer cuts the journal, and
  // RollBackSpan writes back only the operation not yet complete. A transaction that
  // writes its table's files before it ends (a sort inside it) is undone whole by its
  // rollback, and by the next owner when its process is killed before it ends.
  void HoldSpan() { held_ = attached_; }
  bool Held() const { return held_; }
  // The journal guards a write now: its Linux path and the write's stamp, which a commit
  // over several tables names in its mark (TableCommitMark.h) before it cuts them.
  bool Guarding() const { return file_.HasContent(); }
  TCommittedJournal Guarded() const { return {file_.Path(), stamp_}; }
  // What the held span wrote stays; the journal is cut.
  void EndHeldSpan();
  // Writes back everything the held span wrote and cuts the journal.
  void RollBackHeldSpan();
  // For the holder of the table's write lock: a journal that this object is not
  // writing is the trace of a writer that is gone. It is written back and cut to
  // nothing (only cut, when a commit mark says its write was committed); true when the
  // files changed under this object's caches.
  bool RecoverLeftBehind();

 private:
  struct Pending {
    int file;
    int64_t offset;
    std::vector<uint8_t> bytes;  // written at offset; empty for a length change or a borrowed write
    bool setsLength;
    bool merged = false;  // written as part of a merged write
    // Where its bytes may differ from what is known of the file: stretches_[first,
    // first + count); none: anywhere.
    uint32_t firstStretch = 0;
    uint32_t stretchCount = 0;
    // The caller's bytes, not copied, of a write that is journaled and made before Take
    // returns (TakesWholePart).
    std::span<const uint8_t> borrowed;
    // What it writes at offset.
    std::span<const uint8_t> Bytes() const { return borrowed.empty() ? std::span<const uint8_t>(bytes) : borrowed; }
    // Where what it changes ends: a length change may change everything from its offset on.
    int64_t End() const {
      return setsLength ? std::numeric_limits<int64_t>::max() : offset + static_cast<int64_t>(Bytes().size());
    }
  };
  // Neighbouring writes of one file written as one: the bytes between them are those
  // the journal read there as their old contents, so that the write puts back what the
  // file held. A commit that changes many scattered records makes one write of each
  // stretch instead of one per record.
  struct MergedWrite {
    int file;
    int64_t offset;
    std::vector<uint8_t> bytes;  // read into a buffer of its own, the writes laid over them
    // Of a write of at most 64 pages, the pages (from `offset`) that writes laid over:
    // the others hold what the file held, and are known once the write is made.
    uint64_t laidOver = 0;
    int64_t End() const { return offset + static_cast<int64_t>(bytes.size()); }
    void NoteLaidOver(int64_t start, int64_t end);
  };

  // The file's number in the journal; -1 when its writes pass straight through.
  int FileNumber(const TFileHandler& file) const;
  void Collect(Pending pending);
  // A long write that completes a part of the open batch: the part is journaled and
  // written at once, so that the write need not be copied.
  bool TakesWholePart(size_t count) const;
  void Take(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes, std::span<const TChangedStretch> changed);
  // A write that passed straight through: synced with the batch when one is open; when
  // it wrote one of the table's files, what is known of them is forgotten.
  void NoteDirectWrite(TFileHandler& file);
  void JournalPending(bool sync);
  // The pending writes and merged writes are forgotten.
  void ClearPending();
  // The buffers a large flush grew go back (after the flush or the batch).
  void GiveBackBuffers();
  void WriteCollectedPart();
  // A write of the batch that may be made at once, the batch's lengths journaled first.
  bool WritesThrough(int number, int64_t offset, size_t count);
  void JournalBatchLengths();
  void JournalOldContents(int number);
  void ApplyPending(bool toDisk);
  void WritePendingToFiles();
  // The pieces of the batch of one file's writes being gathered. A member only so that
  // its memory serves every flush: a flush follows each change written one by one, and
  // a list of its own for each took 3 % more of the flush's instructions.
  std::vector<TWritePiece> batch_;
  void SyncFile(int number);
  void EndSpan();
  // Writes back the segments from `start` on and cuts the journal there.
  void RollBackFrom(int64_t start);

  bool attached_ = false;
  bool held_ = false;
  // While held: the end of the segments of the operations completed.
  int64_t heldEnd_ = 0;
  bool batching_ = false;
  bool syncImmediate_ = false;
  std::array<TFileHandler*, kJournalFileCount> files_{};
  std::function<bool()> ownsWrites_;
  TTableJournalFile file_;
  std::vector<Pending> pending_;
  // Per file, the range of its bytes that pending_ changes ([start, end), empty when
  // start >= end; a length change reaches to the end of every file).
  struct PendingExtent {
    int64_t start = std::numeric_limits<int64_t>::max();
    int64_t end = 0;
  };
  std::array<PendingExtent, kJournalFileCount> pendingExtent_{};
  std::vector<TChangedStretch> stretches_;
  // Buffers of written pages and records that what is known gave back, taken for the
  // next writes collected instead of new memory (a flush collects ten or so pages).
  std::vector<std::vector<uint8_t>> spareBuffers_;
  static constexpr size_t kLargestSpare = 16 * 1024;
  // While a batch is open, the buffers of its long writes (runs of pages, merged
  // writes) that went to the files: a large commit writes several, each part of it
  // taking them for its own instead of new memory, which the system hands out a page
  // at a time. The batch's end gives them back.
  std::vector<std::vector<uint8_t>> longSpares_;
  std::vector<uint8_t> SpareBuffer(size_t size);
  void Recycle(std::vector<uint8_t>&& buffer);
  size_t pendingBytes_ = 0;
  // The most bytes a batch collects before it journals and writes them. A part holds
  // its collected bytes and their old contents in memory at once; parts of 1 MiB cost
  // a large commit one journal write more per MiB, and keep that memory small.
  static constexpr size_t kLargestCollection = size_t{1} << 20;
  std::vector<TFileHandler*> direct_;
  // The longest read of old contents: a read stays short, so that the buffer it needs
  // does too (a commit's run of a megabyte of unknown index pages is read in parts, one
  // buffer serving them all, instead of in a buffer of its own size taken anew).
  static constexpr int64_t kLongestRead = 256 * 1024;
  // A range of a file whose old contents a flush reads: [start, end) of pending_[pending].
  struct Unread {
    int64_t start;
    int64_t end;
    size_t pending;
  };
  void JournalReadRange(TJournalFile file, const Unread& range, int64_t readStart, std::span<const uint8_t> old);
  // The ranges of one pending write that what is known does not cover, after the runs
  // of the parts it does cover went into the segment.
  void JournalKnownParts(TJournalFile file, size_t pending);
  void JournalKnownPiece(TJournalFile file, size_t pending, int64_t at, std::span<const uint8_t> known);
  // A read at `start` of the unread ranges [first, last), whose old bytes `old` were
  // just read: kept as a candidate for a merged write when merging pays.
  // Whether a read of `count` bytes of the unread ranges [first, last) is to be kept
  // as a candidate for a merged write: merging pays.
  bool MergePays(size_t first, size_t last, size_t count) const;
  void DropCandidates(size_t first);
  // The candidates that every pending write of the file touching them lies wholly
  // inside become merged writes, those writes laid over the old bytes in order.
  void MergeCandidates(int number);
  // Index pages written close to each other, the pages between them known (a hot page
  // between two roots), become one merged write that carries the known pages as they
  // are: one call of the system instead of one per page.
  void MergeAcrossKnownPages(int number);
  // The known bytes of [start, end) of the file appended to `to`; false when some are
  // not known.
  bool AppendKnownRange(int number, int64_t start, int64_t end, std::vector<uint8_t>& to) const;
  // After a merged write of the index file: the pages it carried unchanged are known.
  void NoteCarriedPages(const MergedWrite& write);
  struct Placed {
    int64_t offset;
    int64_t end;
    size_t pending;
  };
  std::vector<Placed> placed_;
  std::vector<Unread> unread_;
  std::vector<uint8_t> oldBytes_;
  std::vector<MergedWrite> merged_;
  // The bytes the merged writes hold, at most kMostCandidateBytes.
  size_t mergedBytes_ = 0;
  static constexpr size_t kMostCandidateBytes = size_t{4} << 20;
  // The file's merged writes start at merged_[firstCandidate_].
  size_t firstCandidate_ = 0;
  // The batch: whether it syncs, whether the files' lengths at its start are journaled
  // (and what they were), per file the end of what it collected and whether it
  // collected a length change, and the files written at once.
  bool batchToDisk_ = false;
  bool batchLengthsJournaled_ = false;
  std::array<int64_t, kJournalFileCount> batchLength_{};
  std::array<int64_t, kJournalFileCount> collectedEnd_{};
  std::array<bool, kJournalFileCount> lengthCollected_{};
  std::array<bool, kJournalFileCount> writtenThrough_{};
  // Files written and not yet synced since: a synced commit syncs them too before it
  // cuts the journal, whose segments for them would otherwise be gone while their
  // writes still sit in the system's memory.
  std::array<bool, kJournalFileCount> unsynced_{};
  TKnownContents known_;
  // Per file a length it had at least when last seen: a flush whose old contents all
  // lie before it need not ask for the length (a read that comes back short still
  // tells the truth, should the file have become shorter meanwhile).
  std::array<int64_t, kJournalFileCount> lengthAtLeast_{};
  // Per file its length, once asked and followed through this object's own writes
  // since, -1 when unknown: it stays true while what is known of the files does
  // (ForgetKnownContents), so a flush need not ask the system again.
  std::array<int64_t, kJournalFileCount> length_{-1, -1, -1};
  int64_t Length(int number);
  // This object wrote the file up to `end`.
  void Lengthened(int number, int64_t end);
  TJournalSegment segment_;
  // The stamp of the write the journal's segments belong to.
  uint64_t stamp_ = 0;
};

}  // namespace korvel
