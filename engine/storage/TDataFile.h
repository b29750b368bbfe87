#pragma once
// TDataFile: a table's data file (.DAT): the 127-byte header, the 768-byte field
// descriptors and the fixed-size records in numbered slots.
//
// File layout: header at 0; descriptors from 127 in position order; slot n (n >= 1)
// at the header area (127 + 768 x field count) + (n - 1) x record size. The file ends
// after the last slot. A deleted record keeps its slot; deleted slots form a list
// through their link bytes, headed in the header, that new records reuse (the last
// freed first).
//
// Records are kept in a cache of TRecord buffers: read ahead in runs, looked up by slot,
// written back in runs of consecutive dirty slots (one positioned write per run),
// carved from a slab and recycled through it.
// The open table decides when the header is reread and written and when records are
// flushed; this class never writes on its own initiative except to make room.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/IndexKeys.h"
#include "engine/base/ResizeBuffer.h"
#include "engine/base/TFieldDescriptor.h"
#include "engine/base/TFileHandler.h"
#include "engine/storage/TDataFileOwner.h"
#include "engine/storage/TDataHeader.h"
#include "engine/storage/TPendingRowOrder.h"
#include "engine/storage/TRecord.h"
#include "engine/storage/TRecordCache.h"
#include "engine/storage/TRecordKeyBuilder.h"
#include "engine/storage/TRecordSlab.h"
#include "engine/storage/TRowBlocks.h"
#include "engine/storage/TTableCacheBudget.h"

namespace korvel {

struct TTableSortOptions;

constexpr int kMaxFields = 1024;
constexpr int kMaxBlobFields = 128;
constexpr int32_t kMaxRecordSize = 65535;
constexpr int32_t kMaxSlots = 200000000;
constexpr int64_t kMaxDataFileSize = 4000000000LL;
constexpr int32_t kReadAheadBytes = 8192;
constexpr uint32_t kLastIdentifier = 2147483647u;

// A record of the table sort and its sort key, which lies in the sort's key area.
struct TSortEntry {
  TRecord* Record = nullptr;
  const uint8_t* Key = nullptr;
};

class TDataFile : public TFileHandler, private TTableCacheUser {
 public:
  // The owner is required: it answers for the session options, the error context and
  // the table's lock state.
  explicit TDataFile(TDataFileOwner* owner);
  ~TDataFile() override;

  // --- Header and structure ---
  void Open() override;
  void Close() override;
  void CreateTable(uint16_t languageId, uint16_t sortId, uint16_t userMajor, uint16_t userMinor,
                   bool encrypted, std::string_view password, std::string_view description,
                   const std::vector<TFieldDescriptor>& descriptors, uint32_t blobBlockSize);
  void VerifyStructure();
  // The header's version and language, and the descriptors against the record layout.
  void VerifyDescriptors();
  void CheckVersion();
  void ReadHeader();
  bool HeaderChanged();
  // The same from the header's bytes (kDataHeaderSize of them) read by the caller.
  bool HeaderChangedFrom(const uint8_t* image);
  bool WriteHeader(bool force);
  void MarkChanged();
  // Cuts the file back to its header area and resets the counts; a private file
  // (nobody else reads it) keeps its length and is not synced.
  void Empty(bool privately = false);
  void ReadDescriptors();
  bool WriteDescriptors();
  void GetHeader(uint8_t* image) const;

  // --- Header values ---
  const TDataHeader& Header() const { return header_; }
  bool HeaderDirty() const { return header_.HeaderDirty != 0; }
  uint16_t FieldCount() const { return header_.FieldCount; }
  uint16_t BlobFieldCount() const { return header_.BlobFieldCount; }
  uint16_t RecordSize() const { return header_.RecordSize; }
  uint32_t LastAutoInc() const { return header_.LastRecordId; }
  void SetLastAutoInc(uint32_t value);
  uint16_t LanguageId() const { return header_.LanguageId; }
  uint16_t SortId() const { return header_.SortId; }
  uint16_t UserMajor() const { return header_.UserMajor; }
  uint16_t UserMinor() const { return header_.UserMinor; }
  bool Encrypted() const { return header_.Encrypted != 0; }
  uint32_t BlobBlockSize() const { return header_.BlobBlockSize == 0 ? 512 : header_.BlobBlockSize; }
  // Live and deleted slots.
  int32_t RecordCount() const { return header_.NextNewSlot - 1; }
  int32_t NextNewSlot() const { return header_.NextNewSlot; }
  uint32_t DeletedHead() const { return header_.DeletedHead; }
  int64_t HeaderArea() const { return kDataHeaderSize + int64_t{kFieldDescriptorSize} * header_.FieldCount; }
  std::string GetDescription() const;
  std::string GetPassword() const;
  void SetTableInfo(std::string_view password, std::string_view description, uint16_t userMajor,
                    uint16_t userMinor, uint32_t lastAutoInc);
  // The next record identifier; after 2147483647 comes 1. Also gives auto-increment values.
  uint32_t NextRecordId();
  // The next blob identifier; after 2147483647 comes 1.
  uint32_t NextBlobIdentifier();
  // A remote table takes its header values from the server's replies: the header and
  // descriptors when a cursor opens it, the counts after each request.
  void TakeRemoteHeader(const TDataHeader& header, std::vector<TFieldDescriptor> descriptors);
  void SetRemoteCounts(int32_t slotCount, uint32_t lastAutoInc, double lastWriteTime);

  // --- Descriptors (positions 1..field count) ---
  TFieldDescriptor FieldDescByPosition(int position) const;
  // The descriptor with that field number / name (case ignored), its list position
  // filled in; false when there is none.
  bool FieldDescByNumber(uint16_t fieldNo, TFieldDescriptor& out) const;
  bool FieldDescByName(std::string_view name, TFieldDescriptor& out) const;
  // The descriptor with that field number as stored (no list position), or null.
  const TFieldDescriptor* FieldByNumber(uint16_t fieldNo) const;
  int FieldPosition(std::string_view name) const;
  void SetFieldInfo(int position, const TFieldDescriptor& descriptor);
  const std::vector<TFieldDescriptor>& Descriptors() const { return descriptors_; }
  // Counts every change of the field descriptors, so that what is derived from them
  // (the index handles' key fields) knows when to derive again.
  uint32_t FieldsVersion() const { return fieldsVersion_; }

  // --- Records ---
  // Fetches slot `slot` pinned into `record`; false (no record) when the cursor found
  // the table changed by another process and the request must start again.
  bool GetRecord(TDataFileCursor* cursor, int32_t slot, TRecord*& record, TReadDirection direction,
                 bool useCursorEstimate, bool readAhead);
  void ReleaseRecord(TRecord* record);
  // The image of slot `slot` (a record's bytes as a cached record holds them) read
  // straight from the file, for a walk that passes over the record and keeps nothing:
  // while the record cache is spent, a record read alone would only push out one that
  // a write or a later read needs. Valid until the next read of the file. nullptr when
  // the slot must come through the cache (cached, in memory, spilled, in a
  // transaction, read with others, past the end or short in the file), and then with
  // `resynced` set when the cursor found the table changed and must start again.
  const uint8_t* ReadPassingImage(TDataFileCursor* cursor, int32_t slot, TReadDirection direction, bool& resynced);
  // As ReadPassingImage, for a walk in key order whose next slots are `coming`, the
  // slot read now first: while the walk stands within the slots gathered by an earlier
  // call, the image comes from those; otherwise `coming` is read as one gathered read
  // (ReadGatheredSlots) and its first image answered. Valid until the next read of the
  // file. The gathered images hold until this process writes to the file, the file is
  // changed or dropped, or the cursor finds the table changed (asked at every call, as
  // a read from the file asks it). `place`: GatheredPlace of the first slot, asked just
  // before, which is then not looked for again; -1 for a look of its own.
  const uint8_t* ReadGatheredImage(TDataFileCursor* cursor, std::span<const int32_t> coming,
                                   TReadDirection direction, bool& resynced, int place = -1);
  // Where ReadGatheredImage holds the slot's image from an earlier gathered read, -1
  // where it does not: a held slot is answered without the slots coming after it, which
  // the walk need not collect.
  int GatheredPlace(int32_t slot);
  // Whether the slot is the one a walk through the gathered images reaches next: a hint
  // for a walk that need not ask the record cache about it, which checks nothing else.
  bool GatheredNext(int32_t slot) const {
    return gathered_.Next < gathered_.Slots.size() && gathered_.Slots[gathered_.Next] == slot;
  }
  // The images of a run of slots from `slot` on (up to `count` of them, one read's worth
  // at most) read straight from the file in one read, for a walk that copies them out
  // and keeps nothing: read into the cache, every record passed over would take a
  // record object and, while the cache grows, fresh memory; read again, a run costs
  // one call for a quarter of a read's worth of records or more, no more than copying
  // them out of the cache. A record the cache holds is newer than the file's image:
  // the caller copies that one from the cache. Valid until the next run read so. No
  // images (Count 0) when the run must come through the cache: a table of one read's
  // worth, whose records are cheap to keep and are read again and again by joins, a
  // run shorter than LeastPassingRun (a join reading the same few records again and
  // again finds them cached) unless it goes on with the last run read so, records kept
  // in memory, a transaction or its spill, a short read; then `resynced` as
  // ReadPassingImage sets it.
  struct TPassingRun {
    const uint8_t* Images = nullptr;
    int32_t Count = 0;
  };
  TPassingRun ReadPassingRun(TDataFileCursor* cursor, int32_t slot, int32_t count, bool& resynced);
  int32_t LeastPassingRun() const { return std::max(2, recordsPerRead_ / 4); }
  // The images of `count` slots from `firstSlot` on (below the next new one), as
  // cached records hold them, laid one after the other into `images`: read from the
  // file in one positioned read, a cached record's bytes taken over the file's. For a
  // copy that passes over every record once and keeps none. False, with the slots
  // still to be fetched one by one, when they must come through the cache (records kept
  // in memory, a transaction's or spilled records, the file shorter than the slots) or
  // the cursor found the table changed.
  bool ReadSlotImages(TDataFileCursor* cursor, int32_t firstSlot, int32_t count, uint8_t* images);
  // The cached record of a slot below the next new one, marked used (see UseToCopy),
  // for a caller that copies it at once and so needs no pin; nullptr when the slot is
  // not cached or appended records wait to be settled (GetRecord then fetches it).
  const TRecord* CachedForCopy(int32_t slot) { return pendingCount_ == 0 ? cache_.UseToCopy(slot) : nullptr; }
  // The record bytes (the record size at least) of a slot below the next new one, for a
  // caller that copies them at once: a kept record's image, which stays kept (reading a
  // result needs no record object per row), or what CachedForCopy gives; nullptr when
  // GetRecord must fetch the slot.
  const uint8_t* ImageForCopy(int32_t slot) {
    if (pendingCount_ != 0) return PendingRow(slot);
    const TRecord* cached = cache_.UseToCopy(slot);
    return cached != nullptr ? cached->Data.data() : nullptr;
  }
  // Asks the memory for where a cached record lies, ahead of AskForCached.
  void AskForCachedPlace(int32_t slot) const {
    if (pendingCount_ == 0) cache_.AskForEntry(slot);
  }
  // Asks the memory for a cached record (its object and the bytes carved after it)
  // ahead of its copy; nothing when the slot is not cached.
  void AskForCached(int32_t slot) const {
    if (pendingCount_ != 0) return;
    if (const TRecord* cached = cache_.Find(slot)) {
      // By address alone: a record made on its own holds its bytes elsewhere, and a
      // hint past its object asks for nothing it reads.
      const uintptr_t object = reinterpret_cast<uintptr_t>(cached);
      for (const uintptr_t at : {object, object + 64, object + sizeof(TRecord) + header_.RecordSize - 1}) {
        __builtin_prefetch(reinterpret_cast<const void*>(at));
      }
    }
  }
  // The slot a new record takes, fetched pinned; nullptr when the fetch must start again.
  TRecord* NewSlot(TDataFileCursor* cursor);
  void FreeSlot(TRecord* record);
  int32_t NextSlotToUse() const;
  bool FlushRecords();
  void DropCache();
  void TrimCache();
  bool EvictRecord();

  // --- New records kept in memory (TDataFilePendingRows.cpp) ---
  // A private table's appended records may be kept as plain record images after the
  // written slots instead of as cached record objects: appending one costs a copy. They
  // reach the file before any record of the file is written back, and when they outgrow
  // the cache's bytes; before a record is fetched they reach the file, or the cache when
  // it has room for them all; the table sort orders them where they are. Dropping
  // the cache drops them too, as it drops dirty cached records. Only records appended in
  // new slots are kept so (no deleted slot is reused meanwhile).
  bool CanAppendPending() const;
  // Takes a record image (prefix and fields, plain) as the record of the next new slot,
  // with a new record identifier; returns the slot and the image kept for it.
  struct TPendingAppend {
    int32_t Slot;
    const uint8_t* Row;
  };
  TPendingAppend AppendPending(const uint8_t* image);
  // The same in two steps, for a caller that makes the record where it is kept: the
  // record size of memory to fill with the image of the next new slot's record, then
  // that record kept as AppendPending keeps an image.
  uint8_t* RowToFill();
  // `newIdentifier` false keeps the identifier the image has (a copied record's).
  TPendingAppend KeepFilledRow(bool newIdentifier = true);
  // The image of a slot kept in memory, nullptr when it is not. Inline, as reading a
  // result takes every row's image so.
  const uint8_t* PendingRow(int32_t slot) const {
    if (pendingCount_ == 0 || slot < pendingFirst_ || slot >= pendingFirst_ + pendingCount_) return nullptr;
    return PendingRowAt(static_cast<size_t>(slot - pendingFirst_));
  }
  bool WritePendingRows();
  void SettlePendingRows();

  // The record cipher, applied to one record in a read or write buffer.
  void EncipherRecord(uint8_t* bytes) const;
  void DecipherRecord(uint8_t* bytes) const;

  // The run reads of records that pass the cache (ReadPassingRun, ReadSlotImages):
  // `count` images from `slot` on in one read into `images`, each as a
  // cached record holds it (with `takeCached`, a cached record's own bytes over the
  // file's); false when they must come through the cache (a transaction or its spill,
  // a short read) or, with `resynced` set, when the cursor found the table changed.
  bool ReadRunImages(TDataFileCursor* cursor, int32_t slot, int32_t count, uint8_t* images, bool takeCached,
                     bool& resynced);
  // The checks every read past the cache makes: nullptr from ReadPassingImage or
  // ReadGatheredImage unless true.
  // `wanted`: the records the walk reads now, which a cache with room for them all keeps.
  bool MayReadPassing(TDataFileCursor* cursor, int32_t slot, TReadDirection direction, int32_t wanted = 1) const;
  // The records the cache may take in before one must make room for another: by its
  // own count and by what the table's caches have left of their budget.
  size_t CacheRoom() const;
  // Reads the images of `slots` (in the walk's order; those cached or spilled, but the
  // first, are left out) sorted by position, slots lying close together as one piece,
  // all pieces in one batch of reads. False on a short read, whose cause the cache's
  // read tells.
  bool ReadGatheredSlots(std::span<const int32_t> slots);
  void ForgetGathered() { gathered_.Slots.clear(); }

  // A record image as read from the file made what TRecord::LoadFromBuffer makes of it.
  void SettleReadImage(uint8_t* image, int32_t slot) const;

  // --- Sort keys of the table sort ---
  // The fields to sort by (their descending flags set), the case rule; computes the
  // sort-key length.
  void SetSortFields(const std::vector<TFieldDescriptor>& fields, bool caseInsensitive);
  uint16_t SortKeyLength() const { return sortKeyLength_; }
  std::vector<TSortEntry>& SortList() { return sortList_; }
  // Gives every record of the sort list its key, in a key area the sort keeps until it
  // ends (a cached record has no room for a key of its own).
  void BuildSortKeys();
  void BuildSortKey(const uint8_t* recordBytes, uint8_t* key) const { sortKeys_.Build(recordBytes, key); }
  int CompareSortKeys(const uint8_t* key1, const uint8_t* key2, bool includeIdentifier) const;
  // Whether CompareSortKeys orders keys as plain unsigned bytes (no language collation).
  bool SortKeysComparePlainBytes() const { return sortLayout_.languageId == 0 && !sortLayout_.descending; }

  // --- The table sort (TDataFileSort.cpp) ---
  // Sorts the live records by the sort fields (their descending flags set) and writes
  // them back as the options say, renumbered from 1 in sorted order; deleted slots are
  // dropped. Returns the number of records the table then holds.
  int32_t SortRecords(const std::vector<TFieldDescriptor>& fields, const TTableSortOptions& options);

  // --- Inspection ---
  size_t CachedCount() const { return cache_.Count(); }
  size_t CacheCapacity() const { return cache_.Capacity(); }
  int32_t RecordsPerRead() const { return recordsPerRead_; }
  size_t PoolCount() const { return slab_.SpareCount(); }
  // What one cached record costs in memory: the object, its bytes and its cache entry.
  size_t RecordMemoryBytes() const;
  // Before a record is read for a caller that holds no page or block of the table
  // unpinned: the table's other caches give up their clean objects that are older
  // than any cached record while the budget is spent (TTableCacheBudget.h).
  void MakeRoomForRead() {
    if (budget_) budget_->TakeFromOthers(*this, RecordMemoryBytes());
  }
  const TRecord* CachedRecord(int32_t slot) const;

 private:
  // Raises with the table and database names as context (where the file layer's own
  // raise names the path).
  [[noreturn]] void Raise(uint16_t code) const;
  const TDataSession& Session() const;
  int64_t SlotPosition(int32_t slot) const { return HeaderArea() + int64_t{slot - 1} * header_.RecordSize; }
  void SetCacheLimits();
  size_t CacheLimit() const;
  // TTableCacheUser
  size_t CachedBytes() const override { return cache_.Count() * RecordMemoryBytes(); }
  // Counts the cache anew for the budget: after every change of the records it holds or
  // of the record size.
  void RecountCache() { countedBytes_ = TDataFile::CachedBytes(); }
  uint64_t OldestUse() const override { return cache_.OldestUse(); }
  // Gives up the least recently used clean, unpinned record when it was last used
  // before `usedBefore`; for the budget, at a point where nobody holds a record unpinned.
  bool GiveUpOldestClean(uint64_t usedBefore) override;
  // The table's caches hold their budget (TTableCacheBudget.h).
  bool TableCacheSpent() const { return budget_ != nullptr && budget_->Spent(); }
  void StoreTableTexts(std::string_view password, std::string_view description);
  std::string HeaderText(const std::string& stored) const;

  // Cache internals.
  // A cached record becomes the most recent; nullptr when the slot is not cached.
  TRecord* FindCached(int32_t slot);
  // Puts a record taken by TakeRecordObject into the cache as the most recent, touched
  // unless it is clean and unpinned and `touched` false.
  TRecord* InsertCached(TRecordPtr record, bool touched = true);
  // The least recently used clean unpinned record, after writing the dirty ones when
  // that is allowed; nullptr when there is none.
  TRecord* FindVictim();
  // A record object for the slot, sized for a record but with its bytes still to be
  // filled: one from the slab while the cache has room, else the victim taken out of
  // the cache, else (the cache growing) one from the slab.
  TRecordPtr TakeRecordObject(int32_t slot);
  // The file's bytes of a run of `count` slots from `slot` on in `direction`, to be
  // read into the read buffer (Arrived negative until read).
  TReadPiece RunPiece(int32_t slot, int32_t count, TReadDirection direction);
  // Reads a run of slots into the cache (the run's piece, unless read already);
  // returns the record of `slot`, pinned, or nullptr when it did not arrive.
  TRecord* ReadRecords(int32_t slot, int32_t count, TReadDirection direction, TReadPiece& run);
  bool InWindow(int32_t slot) const;
  void WriteRun(std::span<TRecord* const> run);
  // A transaction's records beyond its cache (TTransactionSpill.h): the oldest dirty
  // ones moved to the spill (false when the cache is to grow instead), whether the
  // spill holds a slot or any at all, a slot taken back into the cache (nullptr when not spilled),
  // and the spilled records written to the file by a flush.
  bool SpillRecords();
  bool Spilled(int32_t slot) const;
  bool SpilledAny() const;
  TRecord* TakeBackSpilled(int32_t slot);
  bool WriteSpilledRecords();

  // Table sort internals.
  // Every record of the table is a kept new record image, none written yet.
  bool AllRecordsPending() const { return pendingCount_ > 0 && pendingFirst_ == 1; }
  // The sort that writes its rows over the record area, from kept records or from the
  // table's slots; the rows written.
  int32_t RewriteSorted(const TTableSortOptions& options, int32_t slots);
  int32_t SortPendingRows(const TTableSortOptions& options);
  // A plain sort of a table all of whose records are kept, done where they lie.
  int32_t OrderPendingRows(int32_t rowLimit);
  void CutPendingRows(int32_t rows);
  void DropPendingRows();
  // The image of the `index`th kept record (from 0).
  uint8_t* PendingRowAt(size_t index) const {
    return pendingBlocks_[index >> pendingRowShift_] + (index & (pendingRowsPerBlock_ - 1)) * header_.RecordSize;
  }
  void TakePendingBlock(int32_t slot);
  int32_t SortCachedRecords(const TTableSortOptions& options);
  // After a failed in-memory sort, the records it took from the cache that must stay
  // there go back; none are left in `records`.
  void PutBackUnsortedRecords(std::vector<TRecordPtr>& records, bool fileWritten) noexcept;
  int32_t SortByRuns(const TTableSortOptions& options);
  void WriteSortedRows(int64_t& position, const uint8_t* rows, int32_t count);
  void EndRecordArea(int32_t rows);
  void EndSort();
  // Whether the sort fields are set to these already.
  bool SortFieldsAreSet(const std::vector<TFieldDescriptor>& fields, bool caseInsensitive) const;

  TDataFileOwner* owner_;
  TTableCacheBudget* budget_ = nullptr;
  ByteBuffer readBuffer_;
  ByteBuffer passingRun_;  // ReadPassingRun's images
  int32_t passingRunFirst_ = 0;  // the slots of the last run ReadPassingRun read
  int32_t passingRunEnd_ = 0;
  // ReadGatheredImage's images: the slots in the walk's order, each image's offset in
  // Images, and what the file was when they were read.
  struct TGathered {
    std::vector<int32_t> Slots;
    std::vector<size_t> Offsets;
    ByteBuffer Images;
    // The read's slots by position, each with its place in Slots, and its pieces, kept
    // for the next read's room.
    std::vector<uint64_t> Order;
    std::vector<TReadPiece> Pieces;
    const TAbstractFile* File = nullptr;
    uint64_t Writes = 0;
    int32_t RecordSize = 0;
    size_t Next = 0;  // where the walk's next slot is looked for first
  };
  TGathered gathered_;
  ByteBuffer writeBuffer_;
  int64_t windowPosition_ = 0;
  int64_t windowLength_ = 0;
  int32_t recordsPerRead_ = 1;
  TDataHeader header_;
  bool descriptorsChanged_ = false;
  uint32_t fieldsVersion_ = 0;
  TRecordSlab slab_;  // before the cache, whose records go back to it
  TRecordCache cache_;
  // Records a drop of the cache took out while someone held them pinned: they live on,
  // as they were, until their last holder releases them.
  std::vector<TRecordPtr> droppedPinned_;
  std::vector<TRecord*> flushList_;
  std::vector<TFieldDescriptor> descriptors_;
  // The sort fields stay set after a sort, for the next one by the same fields.
  std::vector<TFieldDescriptor> sortFields_;
  bool sortFieldsSet_ = false;
  bool sortCaseInsensitive_ = false;
  uint16_t sortKeyLength_ = 0;
  IndexKeyLayout sortLayout_;  // the sort fields as the key routines see them
  TRecordKeyBuilder sortKeys_;
  std::vector<TSortEntry> sortList_;
  ByteBuffer sortKeyArea_;  // the keys of sortList_
  TPendingRowOrder pendingOrder_;  // the order of the kept records' sorts
  // Records kept in memory: the images of slots pendingFirst_ .. NextNewSlot - 1, in
  // blocks of pendingRowsPerBlock_ images (no block is ever moved or copied to grow),
  // a power of two: 1 << pendingRowShift_.
  TRowBlocks pendingBlocks_;
  size_t pendingRowsPerBlock_ = 1;
  uint32_t pendingRowShift_ = 0;
  int32_t pendingFirst_ = 0;
  int32_t pendingCount_ = 0;
};

}  // namespace korvel
