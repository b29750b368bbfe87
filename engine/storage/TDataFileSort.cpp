// TDataFile: the table sort. Records are ordered by their sort keys, which end with the
// record identifier, so records with equal sort fields keep their order. A table whose
// every record is kept in memory as a new record image gets a plain sort (no distinct
// rows, no groups) where the images lie, and they stay kept. Such a table under any
// other sort, or one whose every slot is cached, is sorted in memory and its record
// area rewritten from one buffer. Otherwise the slots are read in runs of at most the
// session's record buffer count (and 1 MiB), each run is sorted and written to a run
// file, and the runs are merged back into the record area through a buffer of one run.
//
// The record area is rewritten through the table's rollback journal like any other
// write, a piece at a time: each piece's old bytes go to the journal before the piece
// overwrites them, so that a sort killed half-way is written back whole.

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/base/ByteImage.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TPendingRowOrder.h"
#include "engine/storage/TSortOutput.h"
#include "engine/storage/TSortRunFile.h"
#include "engine/storage/TTableSortOptions.h"
#include "engine/storage/TTableWriteSink.h"

namespace korvel {
namespace {

constexpr int64_t kRunBytes = 1048576;
// The most bytes of sorted rows written in one call: the journal holds a copy of the
// old bytes of each piece, and of the piece itself, until the piece is written.
constexpr int64_t kLargestWrite = kRunBytes;

// Sort-key order; records read from one run never compare equal (their record
// identifiers differ), but their slots decide if they ever do.
void SortByKeys(const TDataFile& file, std::vector<TSortEntry>& records) {
  std::sort(records.begin(), records.end(), [&file](const TSortEntry& a, const TSortEntry& b) {
    const int c = file.CompareSortKeys(a.Key, b.Key, true);
    return c != 0 ? c < 0 : a.Record->Slot < b.Record->Slot;
  });
}

// The head record of each run, taken in key order.
class TRunMerge {
 public:
  TRunMerge(TDataFile& file, std::vector<std::unique_ptr<TSortRunFile>>& runs)
      : file_(file), runs_(runs), image_(file.RecordSize()) {
    for (size_t i = 0; i < runs_.size(); ++i) {
      heads_.push_back(std::make_unique<TRecord>(&file_));
      headKeys_.emplace_back(file_.SortKeyLength());
      if (ReadHead(i)) heap_.push_back(i);
    }
    std::make_heap(heap_.begin(), heap_.end(), Later());
  }

  // The record with the lowest key and its key, no record when every run is used up.
  // They stay valid until the next call.
  TSortEntry Next() {
    if (taken_ >= 0 && ReadHead(static_cast<size_t>(taken_))) {
      heap_.push_back(static_cast<size_t>(taken_));
      std::push_heap(heap_.begin(), heap_.end(), Later());
    }
    taken_ = -1;
    if (heap_.empty()) return {};
    std::pop_heap(heap_.begin(), heap_.end(), Later());
    const size_t run = heap_.back();
    taken_ = static_cast<int64_t>(run);
    heap_.pop_back();
    return {heads_[run].get(), headKeys_[run].data()};
  }

 private:
  // The comparison of a max-heap that keeps the lowest key on top.
  struct TLater {
    const TRunMerge& merge;
    bool operator()(size_t a, size_t b) const {
      const int c = merge.file_.CompareSortKeys(merge.headKeys_[a].data(), merge.headKeys_[b].data(), true);
      return c != 0 ? c > 0 : a > b;
    }
  };
  TLater Later() const { return TLater{*this}; }

  bool ReadHead(size_t run) {
    if (!runs_[run]->ReadNext(image_.data())) return false;
    TRecord& head = *heads_[run];
    head.LoadFromBuffer(image_.data());
    file_.BuildSortKey(head.Data.data(), headKeys_[run].data());
    return true;
  }

  TDataFile& file_;
  std::vector<std::unique_ptr<TSortRunFile>>& runs_;
  std::vector<std::unique_ptr<TRecord>> heads_;
  std::vector<std::vector<uint8_t>> headKeys_;
  std::vector<size_t> heap_;
  int64_t taken_ = -1;
  std::vector<uint8_t> image_;
};

}  // namespace

int32_t TDataFile::SortRecords(const std::vector<TFieldDescriptor>& fields, const TTableSortOptions& options) {
  struct SortStateEnd {
    TDataFile& file;
    ~SortStateEnd() { file.EndSort(); }
  } end{*this};
  SetSortFields(fields, options.CaseInsensitive);
  const int32_t slots = header_.NextNewSlot - 1;
  // Kept records that only need ordering stay kept, put in order where they are.
  const int32_t rows = AllRecordsPending() && !options.Distinct && !options.Grouping ? OrderPendingRows(options.RowLimit)
                                                                            : RewriteSorted(options, slots);
  // Every cursor of the table sees its records change.
  if (slots > 0) MarkChanged();
  return rows;
}

int32_t TDataFile::RewriteSorted(const TTableSortOptions& options, int32_t slots) {
  int32_t rows = 0;
  if (AllRecordsPending()) {
    rows = SortPendingRows(options);
  } else {
    WritePendingRows();
    const bool allCached = cache_.Count() == static_cast<size_t>(std::max(slots, 0));
    rows = allCached ? SortCachedRecords(options) : SortByRuns(options);
  }
  if (options.Distinct || options.Grouping || options.RowLimit >= 0 || rows != slots) EndRecordArea(rows);
  return rows;
}

// The sort fields stay set for the next sort.
void TDataFile::EndSort() {
  sortList_.clear();
  ByteBuffer().swap(sortKeyArea_);
}

int32_t TDataFile::SortPendingRows(const TTableSortOptions& options) {
  TPendingRowOrder& order = pendingOrder_;
  order.Order(*this, static_cast<size_t>(pendingCount_), [this](size_t index) { return PendingRowAt(index); },
              nullptr);
  int64_t position = HeaderArea();
  const auto bufferRows = static_cast<int32_t>(std::clamp<int64_t>(kRunBytes / header_.RecordSize, 1, pendingCount_));
  TSortOutput output(*this, options, bufferRows,
                     [&](const uint8_t* rows, int32_t n) { WriteSortedRows(position, rows, n); });
  for (size_t n = 0; n < order.Count(); ++n) {
    if (!output.Take(PendingRowAt(order.Row(n)), order.KeyOf(n))) break;
  }
  const int32_t rows = output.Finish();
  order.Finish();
  DropPendingRows();
  return rows;
}

// The kept records are put in sorted order where they are and renumbered 1, 2, 3 ... as
// a rewrite numbers its rows; those past the row limit are dropped. Nothing is written:
// they reach the file, or the cache, as any kept records do.
int32_t TDataFile::OrderPendingRows(int32_t rowLimit) {
  // The images of a small table lie in its first block.
  const size_t imageSize = header_.RecordSize;
  uint8_t* const firstBlock = pendingBlocks_[0];
  const size_t firstBlockRows = pendingRowsPerBlock_;
  const auto image = [&](size_t index) {
    return index < firstBlockRows ? firstBlock + index * imageSize : PendingRowAt(index);
  };
  TRecordKeyBuilder::TNumberField number;
  pendingOrder_.Order(*this, static_cast<size_t>(pendingCount_), image,
                      sortKeys_.IsOneNumber(number) ? &number : nullptr);
  const int32_t rows = rowLimit >= 0 ? std::min(rowLimit, pendingCount_) : pendingCount_;
  pendingOrder_.PutInOrder(image, imageSize, firstBlockRows, static_cast<size_t>(rows));
  pendingOrder_.Finish();
  CutPendingRows(rows);
  return rows;
}

// The table ends after its first `rows` kept records, with no deleted slot, as
// EndRecordArea leaves a rewritten one.
void TDataFile::CutPendingRows(int32_t rows) {
  if (rows == 0) {
    DropPendingRows();
  } else {
    pendingCount_ = rows;
    pendingBlocks_.Keep((static_cast<size_t>(rows) + pendingRowsPerBlock_ - 1) / pendingRowsPerBlock_);
  }
  if (header_.NextNewSlot == rows + 1 && header_.DeletedHead == 0) return;
  header_.NextNewSlot = rows + 1;
  header_.DeletedHead = 0;
  header_.HeaderDirty = 1;
}

int32_t TDataFile::SortCachedRecords(const TTableSortOptions& options) {
  // The records leave the cache: their slots are about to change, and what is dirty in
  // them reaches the file with the rewrite.
  std::vector<TRecordPtr> records = cache_.TakeAll();
  RecountCache();
  // A sort that fails gives the cache back the records it must keep.
  struct PutBackOnFailure {
    TDataFile& file;
    std::vector<TRecordPtr>& records;
    bool fileWritten = false;
    ~PutBackOnFailure() { file.PutBackUnsortedRecords(records, fileWritten); }
  } putBack{*this, records};
  for (const TRecordPtr& r : records) {
    if (!r->Deleted()) sortList_.push_back({r.get()});
  }
  BuildSortKeys();
  SortByKeys(*this, sortList_);
  int64_t position = HeaderArea();
  TSortOutput output(*this, options, static_cast<int32_t>(sortList_.size()),
                     [&](const uint8_t* rows, int32_t count) {
                       putBack.fileWritten = true;
                       WriteSortedRows(position, rows, count);
                     });
  for (const TSortEntry& entry : sortList_) {
    if (!output.Take(entry.Record->Data.data(), entry.Key)) break;
  }
  const int32_t rows = output.Finish();
  sortList_.clear();
  records.clear();  // back to the slab
  return rows;
}

// A dirty record may be the only copy of its row (a result table keeps its writes in
// the cache) and goes back; a clean one is in the file still. Once sorted rows were being
// written over the old ones (which only a journaled table undoes), every record goes
// back, dirty, to write its slot again.
void TDataFile::PutBackUnsortedRecords(std::vector<TRecordPtr>& records, bool fileWritten) noexcept {
  // Taken newest first: put back oldest first, the cache's order of use comes back.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (!(*r)->Dirty && !fileWritten) {
      r->reset();
      continue;
    }
    (*r)->MarkDirty();
    cache_.Insert(std::move(*r));
  }
  records.clear();
  RecountCache();
}

int32_t TDataFile::SortByRuns(const TTableSortOptions& options) {
  FlushRecords();
  DropCache();
  const int32_t recordSize = header_.RecordSize;
  const int32_t slots = header_.NextNewSlot - 1;
  const int32_t runSize = static_cast<int32_t>(
      std::max<int64_t>(1, std::min<int64_t>(Session().RecordBufferCount, kRunBytes / recordSize)));

  std::vector<std::unique_ptr<TSortRunFile>> runs;
  {
    std::vector<std::unique_ptr<TRecord>> buffers;
    std::vector<uint8_t> images(static_cast<size_t>(runSize) * recordSize);
    for (int32_t first = 1; first <= slots; first += runSize) {
      const int32_t count = std::min(runSize, slots - first + 1);
      Read(SlotPosition(first), images.data(), count * recordSize, false);
      sortList_.clear();
      for (int32_t i = 0; i < count; ++i) {
        if (buffers.size() <= static_cast<size_t>(i)) buffers.push_back(std::make_unique<TRecord>(this));
        TRecord& r = *buffers[static_cast<size_t>(i)];
        r.Slot = first + i;
        r.LoadFromBuffer(&images[static_cast<size_t>(i) * recordSize]);
        if (!r.Deleted()) sortList_.push_back({&r});
      }
      if (sortList_.empty()) continue;
      BuildSortKeys();
      SortByKeys(*this, sortList_);
      for (size_t i = 0; i < sortList_.size(); ++i) sortList_[i].Record->SaveToBuffer(&images[i * recordSize]);
      runs.push_back(std::make_unique<TSortRunFile>(Session().GetPrivateDir(), InMemory, recordSize));
      runs.back()->WriteRun(images.data(), static_cast<int32_t>(sortList_.size()));
    }
    sortList_.clear();
  }

  TRunMerge merge(*this, runs);
  int64_t position = HeaderArea();
  TSortOutput output(*this, options, runSize,
                     [&](const uint8_t* rows, int32_t count) { WriteSortedRows(position, rows, count); });
  for (TSortEntry head = merge.Next(); head.Record != nullptr; head = merge.Next()) {
    if (!output.Take(head.Record->Data.data(), head.Key)) break;
  }
  return output.Finish();
}

void TDataFile::WriteSortedRows(int64_t& position, const uint8_t* rows, int32_t count) {
  const int32_t recordSize = header_.RecordSize;
  const int32_t perWrite = static_cast<int32_t>(std::max<int64_t>(1, kLargestWrite / recordSize));
  for (int32_t done = 0; done < count;) {
    const int32_t part = std::min(perWrite, count - done);
    WriteTableBytes(owner_->WriteSink(), *this, position, rows + static_cast<int64_t>(done) * recordSize,
                    part * recordSize);
    position += int64_t{part} * recordSize;
    done += part;
  }
  owner_->MarkWrittenTo();
}

// The file ends after the last row; the slots after it and the deleted-slot list are
// gone.
void TDataFile::EndRecordArea(int32_t rows) {
  SetTableFileLength(owner_->WriteSink(), *this, SlotPosition(rows + 1));
  owner_->MarkWrittenTo();
  header_.NextNewSlot = rows + 1;
  header_.DeletedHead = 0;
  header_.HeaderDirty = 1;
}

}  // namespace korvel
