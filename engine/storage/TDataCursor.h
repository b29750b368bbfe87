#pragma once
// TDataCursor: the engine's handle on one table. It is created on a database directory,
// takes its open options while closed, and on Open binds itself to the TDataTable that
// the directory keeps for the table name, so that all cursors of one directory share
// the table's files, locks and change counters. Everything private to one view of the
// table lives here: the position, the active index, the key range, the record buffer,
// the field descriptor copies (computed fields after the physical record), the
// visible-record bitmaps and the full-text parameters.
//
// Two orders exist. In an index order the records are the leaf entries of the active
// index's B-tree: the position is the entry's sequence number over the whole index
// (from the subtree counts of the branch entries), the current entry lives in a
// private copy of its leaf page. In record order (index 255, or 0 while the primary
// index has no key fields) the records are the data file's slots: the cursor walks its
// visible-record bitmap and the position is the number of visible records up to and
// including the current one.
//
// Every local read starts with PrepareRead and ends with UnlockRead: when another
// process or another cursor changed the table, the cursor recomputes its view and
// returns to its bookmark. Index-order movements run under a retry discipline: a page
// fetch may answer that the table changed meanwhile (the cursor has then already
// resynchronised) and the movement starts again from the root.
//
// Exclusive cursors and cursors on files with the read-only attribute take no locks
// and never resynchronise.
//
// A cursor of a remote session keeps no table files: each operation is one request to
// the engine server, which keeps a cursor of its own for this one (the remote id). The
// request carries this cursor's state, the reply the server cursor's new state
// (TDataCursorRemote.cpp).

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EngineCharClasses.h"
#include "engine/base/ReadPieces.h"
#include "engine/base/ResizeBuffer.h"
#include "engine/base/TFieldDescriptor.h"
#include "engine/base/TLanguageStringList.h"
#include "engine/base/TRecordsBitmap.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/ParsedFilterText.h"
#include "engine/expr/PreparedComparison.h"
#include "engine/storage/RemoteFrame.h"
#include "engine/storage/TBlobCursor.h"
#include "engine/storage/TCursorIndex.h"
#include "engine/storage/FilterRecordTruth.h"
#include "engine/storage/TFilter.h"
#include "engine/storage/TFlushOptions.h"
#include "engine/storage/TFilterLinks.h"
#include "engine/storage/TDataFileOwner.h"
#include "engine/storage/TIndexDescriptor.h"
#include "engine/storage/TIndexFileOwner.h"
#include "engine/storage/TIndexHandle.h"
#include "engine/storage/TIndexKeyRun.h"
#include "engine/storage/TRecordKeyBuilder.h"
#include "engine/storage/TOpenBlobList.h"
#include "engine/storage/TPage.h"
#include "engine/storage/TRecord.h"

namespace korvel {

class TDataDirectory;
class TDataFile;
class TDataTable;
class TIndexFile;
class TIndexHeader;
class TRecord;
class TTableFilesAside;
struct TDataHeader;
struct TTableCreateParams;
struct TTableSortOptions;
struct TTableRestructureParams;
class TDataLossReporter;
struct TRestructurePlan;
struct TCopiedField;
enum class TRestructureWay;

class TDataCursor {
 public:
  // Asked for a table password; expected to add one to the session and answer true.
  using TPasswordHandler = std::function<bool(void* userData, TDataCursor& cursor)>;
  // Progress of an index build or a restructure in percent.
  using TProgressHook = std::function<void(void* userData, int32_t percent)>;
  // A record or value a restructure cannot carry over (TDataLossCause) with the index
  // or field it concerns. Clearing `continueOn` stops the restructure; setting
  // `stopAsking` takes every further loss with the `continueOn` last set, unasked.
  using TDataLostHook = std::function<void(void* userData, int32_t cause, std::string_view context,
                                           bool& continueOn, bool& stopAsking)>;

  // Hooks a server may call back during a request, named by the callback kind
  // (TDataCursorRemote.cpp): a text and a value (kinds 2 and 9), a text (3 and 10).
  using TTextValueHook = std::function<void(void* userData, std::string_view text, int32_t value)>;
  using TTextHook = std::function<void(void* userData, std::string_view text)>;

  // A cursor of a remote session asks the server for a cursor of its own, unless the
  // server already made one (`serverCursorExists`: a statement's result, whose id the
  // caller then sets).
  explicit TDataCursor(TDataDirectory& directory, bool serverCursorExists = false);
  // A remote cursor frees its server cursor (not a statement result's); every failure
  // of that is ignored.
  ~TDataCursor();
  TDataCursor(const TDataCursor&) = delete;
  TDataCursor& operator=(const TDataCursor&) = delete;

  // --- Options (closed cursor only, else 10031) ---
  void SetTableName(std::string_view name);
  void SetExclusive(bool value);
  void SetExclusiveShare(bool value);
  void SetReadOnly(bool value);
  void SetInMemory(bool value);
  void SetStatementSource(bool value);
  void SetTemporary(bool value);
  void SetStatementResult(bool value) { statementResult_ = value; }
  void SetRestructureTarget(bool value) { restructureTarget_ = value; }
  void SetSuppressAutoInc(bool value);
  void SetPasswordHandler(void* userData, TPasswordHandler handler);
  bool CallPasswordHandler();
  void SetIndexProgressHook(void* userData, TProgressHook hook);
  void SetRestructureProgressHook(void* userData, TProgressHook hook);
  void SetDataLostHook(void* userData, TDataLostHook hook);
  // The other hooks of server callbacks: a value (kinds 5, 6, 15 and 16), a text and a
  // value (2 and 9), a text (3 and 10). Other kinds are ignored.
  void SetValueHook(uint8_t kind, void* userData, TProgressHook hook);
  void SetTextValueHook(uint8_t kind, void* userData, TTextValueHook hook);
  void SetTextHook(uint8_t kind, void* userData, TTextHook hook);

  const std::string& TableName() const { return tableName_; }
  bool Exclusive() const { return exclusive_; }
  bool ExclusiveShare() const { return exclusiveShare_; }
  bool ReadOnly() const { return readOnly_; }
  bool ReadOnlyAttribute() const { return readOnlyAttribute_; }
  bool InMemory() const { return inMemory_; }
  bool StatementResult() const { return statementResult_; }
  bool StatementSource() const { return statementSource_; }
  bool Temporary() const { return temporary_; }
  bool SuppressAutoInc() const { return suppressAutoInc_; }
  bool IsOpen() const { return open_; }

  // --- Life cycle ---
  void Open();
  void Close(int closeMode = 1);
  // A new open cursor on the same table with the same options, fields, index, range
  // and position; the caller owns it.
  std::unique_ptr<TDataCursor> Clone();
  void Refresh();
  // Refresh for a cursor that is read next from its first record: the view is made
  // again without first returning to the record the cursor stood on.
  void RefreshToBegin();

  bool IsRemote() const;
  bool IsRecordOrder() const;
  std::string GetDatabaseLocation() const;
  int32_t ProgressPercentStep() const;
  TDataDirectory& Directory() const { return directory_; }
  TDataTable* Table() const { return table_; }

  // --- Remote cursor (TDataCursorRemote.cpp) ---
  // The server's id of its cursor for this one.
  uint32_t RemoteId() const { return remoteId_; }
  void SetRemoteId(uint32_t id) { remoteId_ = id; }
  // The cursor state of a reply (the session's or the reply copy): position, physical
  // record number, record count, the table's counts, current key and edge flags.
  void ReadStateReply(TRemoteFrame& reply);
  // The cursor's private copy of the last reply, for replies read later (read-ahead):
  // KeepReplyCopy takes the session's reply, reading from its first field.
  void KeepReplyCopy();
  // What a statement's reply tells of its result cursor: server id, table name, the
  // exclusive, in-memory and temporary options and the statement flags.
  void ReadOpenReply(TRemoteFrame& reply);
  // The result's field list (with computed fields' expressions from newer servers).
  void ReadFieldDescsReply(TRemoteFrame& reply);
  // The cursor fields of an open done on the server (a statement's result, or after
  // the open request): the table block when it follows, the state, the index.
  // `openedIndex` is the order the server cursor was opened in (record order for a
  // statement's source, else the primary index; a clone's is its source's).
  void ReadOpenFields(TRemoteFrame& reply, uint8_t openedIndex);
  TRemoteFrame& ReplyCopy() { return replyCopy_; }
  // The header of the last request that may have left replies to read ahead (every
  // request but clones, flushes, lock questions and unlocks, data headers, blob and
  // filter requests, callback answers, buffer loads and text index parameters).
  const TFrameHeader& LastRequestHeader() const { return lastRequestHeader_; }
  // The key of the current record as the server last reported it.
  const std::vector<uint8_t>& RemoteCurrentKey() const { return remoteKey_; }

  // --- Change detection ---
  void RememberChangeCounters();
  bool ChangeCountersMoved();
  void ResyncIfChanged();
  // A cursor that looks for no change still resynchronises after its table dropped a
  // transaction's changes: its position and view may name pages and records now gone.
  void ResyncAfterTransactionDrop();
  void PrepareRead();
  // An exclusive table not shared with the process's other cursors, or files with the
  // read-only attribute: nobody else can change what the cursor reads.
  bool NoOtherWriter() const;

  // --- Locks ---
  bool BeginRead();
  void EndRead();
  // Takes the table's checked read lock (when not held) and resynchronises on a change:
  // true then. A check that reads the headers reads `dataRun` (bytes of the data file)
  // in the same request.
  bool LockForRead(TReadPiece* dataRun = nullptr);
  void UnlockRead();
  void LockRecord(int32_t record);
  void UnlockRecord(int32_t record, bool localOnly = false);
  int32_t LockedRecord() const { return lockedRecord_; }
  // Writes what a write of this cursor changed: a shared table through the table's
  // flush, an exclusive one only the changed files.
  void FlushBuffers(const TWriteFlush& flush);
  // Forgets the table's cached pages and blocks (and rereads its headers) after its
  // files were replaced under it.
  void ResetBuffers(bool trim, bool reloadHeaders);
  int32_t SetToCursor(TDataCursor& other);

  // --- Descriptors ---
  uint16_t GetFieldCount() const { return fieldCount_; }
  const TFieldDescriptor& GetFieldDesc(int n) const;
  const TFieldDescriptor& GetFieldDescByPosition(int n) const;
  const TFieldDescriptor& FindFieldDescByNumber(int n) const;
  TFieldDescriptor GetTableFieldDesc(int n) const;
  // GetTableFieldDesc's descriptor where the data file holds it, valid while its fields
  // stay as they are; null when it has to be looked up (a restructure's target) or
  // `n` is out of range.
  const TFieldDescriptor* TableFieldInPlace(int n) const;
  TFieldDescriptor FindTableFieldDescByNumber(int n) const;
  // The same descriptor as the table holds it (no list position), for reading a few
  // of its properties without a copy.
  const TFieldDescriptor& TableFieldByNumber(int n) const;
  const TFieldDescriptor& FindFieldDescByName(std::string_view name) const;
  bool FindFieldDesc(std::string_view name, TFieldDescriptor& descriptor) const;
  // The table's descriptor of the field of that name, as the table holds it; nullptr
  // when there is none.
  const TFieldDescriptor* TableFieldNamed(std::string_view name) const;
  int GetFieldNumber(std::string_view name) const;
  void SetTableFieldDesc(int n, const TFieldDescriptor& descriptor);
  TIndexDescriptor GetIndexDesc(int index) const;
  std::array<uint16_t, kMaxIndexKeyFields> GetIndexFieldNumbers(int index) const;
  bool PrimaryIndexIsRecordOrder() const;
  int32_t GetSlotCount() const;
  void LoadFieldDescs();
  void SetFieldDescs(const std::vector<TFieldDescriptor>& descriptors);
  // The same, with the expression of every computed field (entry i for descriptor i,
  // nullptr for the others): the cursor keeps its own copy of each tree, referenced
  // from the descriptor's expression handle, until it closes or gets new fields.
  void SetFieldDescs(const std::vector<TFieldDescriptor>& descriptors,
                     const std::vector<const TExpToken*>& expressions);
  // The cursor's tree of a computed field (nullptr when it has none).
  const TExpToken* ComputedExpression(const TFieldDescriptor& field) const;
  // Entry i the tree of field i, nullptr for fields that have none.
  std::vector<const TExpToken*> ComputedExpressions() const;
  void SetFieldOrigins();
  const std::vector<TFieldDescriptor>& FieldDescs() const { return fields_; }
  uint16_t RecordBufferSize() const { return recordBufferSize_; }
  bool HasConstraints() const { return hasConstraints_; }
  bool HasDefaults() const { return hasDefaults_; }
  bool HasComputedFields() const { return hasComputedFields_; }
  bool HasAutoIncField() const { return hasAutoInc_; }

  // --- Table properties ---
  std::string GetDescription() const;
  bool IsEncrypted() const;
  std::string GetPassword() const;

  // --- Counts and indexes ---
  int32_t GetRecNo() const;
  int32_t GetPhysicalRecordNo() const;
  int32_t GetRecordCount() const;
  int32_t GetTableRecordCount() const;
  uint8_t GetSecondaryIndexCount() const;
  uint16_t GetKeySize() const;
  uint8_t GetIndexNumber() const { return Active().Number; }
  const std::string& GetIndexName() const { return Active().Descriptor.Name; }
  const TCursorIndex& ActiveIndexDesc() const { return Active(); }
  void SetIndexNumber(uint8_t number);
  void SetIndexName(std::string_view name);
  void AddIndex(TIndexDescriptor descriptor, uint8_t option);
  void DeleteIndex(std::string_view name, bool removeDefinition);
  // Frees the index's pages and takes it out as DeleteIndex does (its definition kept
  // unless `removeDefinition`), without moving the cursor.
  void EmptyIndex(uint8_t number, bool removeDefinition);
  void BuildKey(const uint8_t* record, uint8_t* key) const { Active().BuildKey(record, key); }
  void BuildDeletedKey(const uint8_t* record, uint8_t* key) const { TCursorIndex::BuildDeletedKey(record, key); }
  void CheckResult(int32_t code) const;
  // The same with `message` as the error's message context (the text of a caught error).
  void CheckResult(int32_t code, std::string_view message) const;
  void CheckFieldResult(int32_t code, std::string_view field) const;

  // --- Positioning ---
  void SetToBegin();
  void SetToEnd();
  bool SetToRecNo(int32_t n);
  void Skip(int32_t n);
  void MoveToFirst();
  void MoveToLast();
  void GotoPhysicalRecordNo(int32_t slot);
  void ReadCurrent(int direction);
  // Without read-ahead the record alone is read when it is not cached: what a search by
  // key lands on is mostly all that is read there, and each record of a run read ahead
  // takes a place in the record cache (pushing out another) one by one.
  void ReadCurrent(int direction, bool readAhead);
  // How ReadRecordAt reads a record the cache does not hold: alone, through the cache;
  // passing over it, as a walk's step does (TDataFile::ReadPassingImage), with the slots
  // the walk reads next (ComingSlots); or passing, with the slots a walk from the key
  // range's start reads (RangeStartSlots).
  enum class TRecordRead { Alone, Passing, WithRangeStart };
  // The same, told the slot the cursor stands on (0: none).
  void ReadRecordAt(int32_t slot, int direction, bool readAhead, TRecordRead read = TRecordRead::Alone);
  // The slots a walk in key order reads next from the entry it stands on (that one
  // first) within the leaf it holds, the range and the filters' bound: one more than
  // the steps the walk has taken in a row (inside a range as many as the range holds),
  // at most kGatherLimit (kRangeGatherLimit inside a range); empty in record order or
  // where a bitmap decides what is visible.
  std::span<const int32_t> ComingSlots(int32_t slot, bool forward);
  // The slot, then the entry before the key range and the range's entries, in key order
  // and within the gather limit, where the cursor stands on the slot's entry in a leaf
  // that holds both the range's first key and the entry before it: what SetToBegin and
  // the walk after it read. Just the slot in any other case.
  std::span<const int32_t> RangeStartSlots(int32_t slot);
  // For a walk's step that stands on the slot's entry of its leaf: asks the memory for
  // the cached records of the entries kRecordsAskedAhead steps on.
  void AskForComingRecords(int32_t slot, bool forward);
  bool AtBeginning() const { return atBeginning_; }
  bool AtEnd() const { return atEnd_; }
  int32_t Position() const { return position_; }
  int32_t RangeFirst() const { return rangeFirst_; }
  int32_t RangeLast() const { return rangeLast_; }
  const uint8_t* CurrentRecordData() const { return record_.data(); }
  // The record after (before) the current one of the view, copied into the buffer when
  // given: 0, or 8706 (8705) at the end (beginning) of the view, the buffer zeroed.
  // The slots, ascending, of the records that a filter of the prepared, optimised
  // `condition` would pass, found among the keys of the range that its indexed
  // conditions (and those joined to them by AND) bound on one index, each record
  // tested as the filter tests it. A walk over them reads a filter's records without
  // marking those of the whole table. False, the slots empty, when the condition
  // bounds no key range.
  bool PassingSlots(const TExpToken& condition, std::vector<int32_t>& slots);
  // The records of the first `count` of `slots`, in one read, into consecutive buffers
  // of RecordBufferSize() bytes, without moving the cursor; `live` gets 1 for each slot
  // holding a record, 0 for a deleted one. The slots after them are those the caller
  // reads next: a read of the file for a slot whose next slot follows on from it takes
  // the records after it along.
  void ReadRecordsAtSlots(std::span<const int32_t> slots, size_t count, uint8_t* buffers, uint8_t* live);
  int32_t GetNextRecord(uint8_t* buffer);
  int32_t GetPriorRecord(uint8_t* buffer);
  // The next records in the view's order, at most `count`, into consecutive buffers of
  // RecordBufferSize() bytes, with their slots: as GetNextRecord reads them, but under
  // one read. Returns how many were read; fewer than `count` only when the view ended,
  // the cursor then standing past its end; else it stands on the last record read.
  int32_t GetNextRecords(uint8_t* buffers, int32_t* slots, int32_t count);

  // --- Bookmarks ---
  std::vector<uint8_t> GetBookmark() const;
  bool SetToBookmark(const std::vector<uint8_t>& bookmark, bool acceptNearest, bool alreadyReading);
  int CompareBookmarks(const uint8_t* a, const uint8_t* b) const;

  // --- Key search and ranges ---
  int CompareKeys(const uint8_t* a, const uint8_t* b, int length) const { return Active().CompareKeys(a, b, length); }
  bool GotoKey(const uint8_t* key, bool nearest, bool restore);
  bool Find(bool keysGiven, const uint8_t* data, uint8_t* result, uint8_t partialLength, bool nearest,
            int fieldCount);
  void SetRange(bool keysGiven, const uint8_t* start, int startCount, const uint8_t* end, int endCount);
  void ResetRange();
  bool RangeActive() const { return rangeActive_; }
  bool KeyExists(const uint8_t* key);
  bool IsDuplicateKey(const uint8_t* key);
  std::vector<uint8_t> GetCurrentKey() const;

  // --- Full-text parameters ---
  const TLanguageStringList& GetStopWords();
  CharSet256 GetSpaceChars();
  CharSet256 GetIncludeChars();
  void SetTextIndexParams(const std::vector<std::string>* stopWords, const CharSet256& spaceChars,
                          const CharSet256& includeChars);
  void LoadTextIndexParams();
  void ReadTextIndexParams();
  // The key of index 32 for a word of a field of the record with this identifier.
  static std::vector<uint8_t> TextIndexKey(uint16_t field, std::string_view word, uint32_t identifier);
  // The record's entries in index 32 as an append makes them, each memo read from its
  // stored chain (a rebuild of the index).
  void RebuildTextIndexEntries(const uint8_t* record);
  // Writes replaced parameters into the parameter pages (done when the cursor closes).
  void SaveTextIndexParams();

  // --- Visible records (record order) ---
  const TRecordsBitmap& VisibleBitmap() const { return visible_; }
  bool BitmapNavigation() const { return bitmapNavigation_; }
  int32_t ReadAheadCount(int32_t limit, TReadDirection direction);

  // --- Record buffers and field values (TDataCursorFieldValues.cpp) ---
  // Buffers are RecordBufferSize() bytes: the 9-byte prefix (deleted flag, own slot,
  // record id), each field as a null-flag byte and its value, then computed fields.
  void ClearRecordBuffer(uint8_t* buffer) const;
  // Clears the buffer and fills the fields' defaults. Inline, as a statement starts
  // every result row so.
  void InitRecord(uint8_t* buffer) {
    std::memset(buffer, 0, recordBufferSize_);
    if (hasDefaults_) FillDefaults(buffer);
  }
  void FillDefaults(uint8_t* buffer);
  // The required, minimum and maximum checks: 9732, 9730, 9731 with the field's name.
  void ValidateRecord(const uint8_t* buffer) const;
  // Whether the value passes the limit text; `which` 0 minimum, 1 maximum.
  bool CheckFieldLimit(const std::string& limit, int which, const TFieldDescriptor& field,
                       const uint8_t* value) const;
  // Inline, as a caller reading rows back asks for each field of each row.
  void ReadFieldValue(const TFieldDescriptor& field, const uint8_t* buffer, bool& isNull, uint8_t* value) const {
    if (field.IsAutoIncrement()) {
      isNull = false;
      if (value != nullptr) std::memcpy(value, buffer + kRecordOffIdentifier, 4);
      return;
    }
    isNull = buffer[field.Offset] == 0;
    if (value == nullptr) return;
    CopyValueBytes(value, buffer + field.Offset + 1, field.FieldType == edtBlob ? 4 : field.PhysicalSize);
  }
  // `value` nullptr sets the field null.
  void WriteFieldValue(const TFieldDescriptor& field, uint8_t* buffer, bool emptyBlob, bool force,
                       const uint8_t* value) const;
  // A field whose value is stored as it comes: no text to trim or cut, no blob
  // reference, no boolean to make 0 or 1, nothing kept outside the field or computed.
  static bool StoresValueAsItComes(const TFieldDescriptor& field) {
    return field.Computed == 0 && !field.IsAutoIncrement() && field.FieldType != edtString &&
           field.FieldType != edtBlob && field.FieldType != edtBoolean;
  }
  // Writes such a field at `stored` (its null flag, then `size` value bytes), all 0 for
  // a null `value`. Inline, as a statement copies such columns into every result row.
  static void StoreValueAsItComes(uint8_t* stored, const uint8_t* value, size_t size) {
    if (value == nullptr) {
      stored[0] = 0;
      std::memset(stored + 1, 0, size);
      return;
    }
    CopyValueBytes(stored + 1, value, size);
    stored[0] = 1;
  }
  // A field value's bytes; a number's width is copied in one move instead of a call,
  // as rows are written and read field by field.
  static void CopyValueBytes(uint8_t* to, const uint8_t* from, size_t size) {
    switch (size) {
      case 4:
        std::memcpy(to, from, 4);
        return;
      case 8:
        std::memcpy(to, from, 8);
        return;
      case 2:
        std::memcpy(to, from, 2);
        return;
      default:
        std::memcpy(to, from, size);
    }
  }
  // At most `bytes` bytes of a record image into a buffer of `size` bytes, zero after
  // them. Inline: walks over cached records do little else per record.
  static void CopyImageBytes(const uint8_t* image, size_t bytes, uint8_t* buffer, size_t size) {
    const size_t copied = std::min(bytes, size);
    std::memcpy(buffer, image, copied);
    if (copied < size) std::memset(buffer + copied, 0, size - copied);
  }
  // A text field whose texts keep their case: a text that fits it is stored as it comes.
  static bool StoresTextAsItComes(const TFieldDescriptor& field) {
    return field.FieldType == edtString && field.Computed == 0 && field.CharCase != 1 && field.CharCase != 2;
  }
  // Writes such a field's `text` (read up to its first zero, at most the field's
  // physical size) at `stored` as the field writer would, when the text fits the
  // field's size and ends in no blank, so that nothing is trimmed or cut; false, with
  // nothing written, for any other text. `text` lies outside the record written.
  static bool StoreTextAsItComes(uint8_t* stored, const char* text, const TFieldDescriptor& field) {
    const size_t length = strnlen(text, field.PhysicalSize);
    if (length > field.Size || (length > 0 && text[length - 1] == ' ')) return false;
    std::memcpy(stored + 1, text, length);
    std::memset(stored + 1 + length, 0, field.PhysicalSize - length);
    stored[0] = length == 0 ? 0 : 1;
    return true;
  }
  void GetFieldData(int field, const uint8_t* buffer, bool& isNull, uint8_t* value) const {
    const bool byPosition = !restructureTarget_ && field >= 1 && field <= fieldCount_;
    ReadFieldValue(byPosition ? fields_[static_cast<size_t>(field - 1)] : GetFieldDesc(field), buffer, isNull, value);
  }
  // Recomputes the computed fields of the buffer unless the field written is one.
  void SetFieldData(int field, uint8_t* buffer, bool emptyBlob, bool force, const uint8_t* value);
  void GetTableFieldData(int field, const uint8_t* buffer, bool& isNull, uint8_t* value) const;
  void SetTableFieldData(int field, uint8_t* buffer, bool emptyBlob, const uint8_t* value) const;
  uint16_t GetRecordSize() const { return physicalRecordSize_; }
  uint16_t GetBlobFieldCount() const;

  // --- Computed fields (TDataCursorComputedFields.cpp) ---
  // Evaluates every computed field that has an expression over the buffer and stores
  // the result (NULL when the expression gives NULL). Inline, as every record read or
  // made passes here and most tables have no computed field.
  void ComputeFields(uint8_t* buffer) {
    if (hasComputedFields_ && buffer != nullptr) EvaluateComputedFields(buffer);
  }
  void EvaluateComputedFields(uint8_t* buffer);
  // The column source of a computed field's expression: the value of the node's table
  // field in the buffer. A request made while one is being answered does nothing.
  void ComputedFieldValue(uint8_t* buffer, TExpToken& column);
  // The value of a field of the buffer in a node: a string's size is its length + 1,
  // a blob is read whole (a memo with its terminating zero), the null flag copied.
  void FieldValueToNode(const TFieldDescriptor& field, uint8_t* buffer, TExpToken& column);
  // The whole value of a blob field of the buffer (field by table number when
  // `tableNumbering`); a memo gets its terminating zero.
  std::string ReadBlobValue(int field, uint8_t* buffer, bool tableNumbering);

  // --- Reading records (TDataCursorRecords.cpp) ---
  // 0, or 8705 / 8706 / 8709 at the beginning, end or without a current record.
  int32_t GetCurrentRecord(uint8_t* buffer, bool lockForEdit);
  // The current record with independent copies of its blobs: 0 or 8709.
  int32_t CloneCurrentRecord(uint8_t* buffer);
  // Reads up to `count` records onwards into consecutive buffers; `count` becomes the
  // number read, 8706 when the end came first.
  int32_t ReadRecordBlock(int32_t& count, uint8_t* buffers);

  // --- Editing records (TDataCursorEditing.cpp) ---
  void AppendRecord(uint8_t* buffer, bool reposition);
  void ModifyRecord(uint8_t* buffer, bool releaseLock, bool reposition);
  void CancelRecord();
  void DeleteRecord(const uint8_t* callersCopy, bool reposition);
  bool ModifyFailed() const { return modifyFailed_; }
  // A remote cursor's records asked for per GETNEXTRECORD or GETPRIORRECORD request,
  // at least 1; the others wait in the read-ahead store.
  int32_t RemoteReadAhead() const { return remoteReadAhead_; }
  void SetRemoteReadAhead(int32_t count) { remoteReadAhead_ = std::max(count, 1); }

  // --- Blobs of record buffers (TDataCursorBlobs.cpp) ---
  int32_t OpenBlob(int field, uint8_t* buffer, bool openedOnServer, int32_t* size, bool freeAfterPost,
                   bool tableNumbering, uint8_t openMode);
  int32_t FreeBlob(int field, uint8_t* buffer, uint8_t serverOption, bool tableNumbering);
  int32_t GetBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t& countRead, int32_t count,
                  uint8_t* destination, int32_t offset);
  int32_t PutBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t count, const uint8_t* source,
                  int32_t offset);
  int32_t TruncateBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t newSize);
  // TruncateBlob to 0 and then, for a count above 0, PutBlob of the bytes at 0, with
  // one look-up of the open blob: it takes exactly these bytes, not zeroed first.
  // `truncated` tells whether the first step was done, so that a failure is known as
  // the one of the emptying or of the write.
  int32_t ReplaceBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t count, const uint8_t* source,
                      bool& truncated);
  int32_t GetBlobSize(int field, uint8_t* buffer, bool tableNumbering, int32_t& size);
  // A blob field's stored value read whole straight into the caller's buffer (`room`
  // answers where a value of the size it is given goes), its size in `size`, under the
  // read lock as OpenBlob reads it, the field left as FreeBlob leaves it; false, nothing
  // done, where OpenBlob is the way: a field open in the buffer, no blob field, a remote
  // cursor, the open-blob list full.
  bool ReadStoredBlob(int field, uint8_t* buffer, const std::function<uint8_t*(int32_t size)>& room, int32_t& size);
  void FreeRecordBlobs(uint8_t* buffer);
  // A blob field's whole value: of the blob open in the record buffer, else of its
  // stored chain; nullopt when the field is null.
  std::optional<std::string> MemoFieldText(const TFieldDescriptor& field, const uint8_t* record);
  void FreeAllBlobs(bool all, bool localOnly = false);
  bool IsOpenBlob(int32_t reference) const;
  int32_t BlobBlockCount(int32_t bytes) const;
  size_t OpenBlobCount() const { return openBlobs_.Count(); }
  // The blob identifier stored after a blob field's value.
  uint32_t StoredBlobIdentifier(const TFieldDescriptor& field, const uint8_t* buffer) const;

  // --- Table creation and properties (TDataCursorCreate.cpp) ---
  void CreateTable(const TTableCreateParams& params);
  void ValidateTableDefinition(TTableCreateParams& params, int32_t newLastAutoInc) const;
  void ValidateFieldDescs(std::vector<TFieldDescriptor>& fields, bool assignOffsets) const;
  void ValidateIndexDescs(std::vector<TIndexDescriptor>& indexes, uint8_t secondaryCount,
                          const std::vector<TFieldDescriptor>& fields, bool recordOrderPrimary) const;
  void DeleteTable();
  void RenameTable(std::string_view newName);
  void EmptyTable();
  TDataHeader GetDataHeader();
  int32_t GetLastAutoInc();
  uint16_t GetBlobBlockSize();
  uint16_t GetBlobBlockDataSize() { return static_cast<uint16_t>(GetBlobBlockSize() - 18); }
  uint16_t GetLanguageId();
  uint16_t GetSortId();
  uint16_t GetUserMajorVersion();
  uint16_t GetUserMinorVersion();
  void RequireExclusive() const;
  void RequireWritable() const;
  void RequireClosedTable() const { RequireClosed(); }
  bool IndexExists(std::string_view name) const;
  void SetHeaderProperties(std::string_view password, std::string_view description, uint16_t userMinor,
                           uint16_t userMajor, int32_t lastAutoInc);

  // --- Sorting a table without indexes in place (TDataCursorSort.cpp) ---
  // Needs an exclusive cursor (10253). A table with any index is left as it is. The
  // cursor is not moved; its view follows the table's new records.
  void SortTable(const std::vector<TFieldDescriptor>& sortFields, const TTableSortOptions& options);

  // --- Appends that leave the deleted-slot keys for later (TDataCursorDeferredKeys.cpp) ---
  // A private temporary table (exclusive, deleted at close) filled by appends alone can
  // leave the deleted-slot keys of its new slots out and insert them in one pass when
  // the filling ends; a sort meanwhile makes them all anew anyway. Any other table
  // keeps its keys up to date. A statement's result table without indexes or blobs
  // also keeps its new records in memory as plain images (the data file's pending
  // rows) until anything reads or writes back its records, and its keys until
  // anything looks at its deleted-slot index (a delete or modify, a view with deleted
  // slots, a switch of index, a clone, an append past the deferral, a close that keeps
  // the table).
  void DeferDeletedKeys();
  void EndDeferredDeletedKeys();
  // Such a result may also take rows made where it keeps them, which spares each row a
  // copy and the upkeep an append makes: TakesRowsInPlace says, once before the rows,
  // whether an append would take that way and nothing more (its view simply grows, no
  // computed field lies past the stored record). Then each row is made in the memory
  // RowInPlace gives (the record size) and kept by KeepRowInPlace; EndRowsInPlace,
  // however the rows end, counts them into the table and the view at once, which then
  // stand as appends of the same rows leave them. Until then nothing else may append,
  // read the table or change the view.
  bool TakesRowsInPlace();
  uint8_t* RowInPlace();
  void KeepRowInPlace();
  void EndRowsInPlace();

  // --- Restructure (TDataCursorRestructure.cpp and the files it names) ---
  // Changes the closed table to the new definition: a copy into a new table when the
  // record layout changes, else a rebuild of the changed indexes in place, else only
  // the descriptors. Needs a closed, exclusive, writable cursor.
  void RestructureTable(const TTableRestructureParams& params);

  // --- Table-file work of a restructure (TDataCursorRestructureFiles.cpp) ---
  // Renames the closed table's files to their backup extensions.
  void BackupTableFiles();
  void BackupIndexFile();
  void RestoreIndexFile(bool skipRestore, bool deleteBackup);
  // Replaces a descriptor (its pages forgotten); the active index follows.
  void ReplaceIndexDesc(int index, const TIndexDescriptor& descriptor);
  // Replaces only the name and the key field numbers of a descriptor.
  void RenameIndexFields(int index, const TIndexDescriptor& descriptor);
  static bool FieldDescChanged(const TFieldDescriptor& a, const TFieldDescriptor& b);
  // `oldFields` the table's fields now, `newFields` after the restructure (field
  // numbers kept from the old ones): whether index `index` must be built again.
  bool IndexNeedsRebuild(const TIndexDescriptor& oldIndex, const TIndexDescriptor& newIndex,
                         const std::vector<TFieldDescriptor>& oldFields,
                         const std::vector<TFieldDescriptor>& newFields) const;
  // Key field numbers of indexes 0 to `secondaryCount` and 32 become the positions of
  // their fields; then every field takes its position as its number.
  static void RenumberFields(std::vector<TFieldDescriptor>& fields, std::vector<TIndexDescriptor>& indexes,
                             uint8_t secondaryCount);

  // --- Text search over one text (TDataCursorTextSearch.cpp) ---
  // The words of a text under the cursor's full-text parameters.
  void ExtractWords(std::string_view text, bool wildcard, TLanguageStringList& words);
  // Every search word (not a stop word) occurs in the text; "abc*" as a prefix.
  bool TextSearch(std::string_view searchText, std::string_view text);
  // The occurrences of the search words in the text.
  int32_t TextOccurs(std::string_view searchText, std::string_view text);

  // --- Filters (TDataCursorFilters.cpp, TFilterOptimizer.cpp, TDataCursorConditions.cpp) ---
  static constexpr size_t kMaxFilters = 64;
  // A new inactive filter: from a filter text, from a prepared expression that the
  // filter takes over (freed with it) or only uses (the caller keeps it alive), or from
  // a record callback. No expression and no callback raise 10051. The filter handle is
  // the pointer.
  TFilter* AddFilter(const std::string& text, const TFilterOptions& options);
  TFilter* AddFilter(ExpressionHolder expression, const TFilterOptions& options);
  TFilter* AddFilter(TExpToken& expression, const TFilterOptions& options);
  TFilter* AddFilter(TFilter::TCallback callback, const TFilterOptions& options);
  // nullptr: every filter.
  void DropFilter(TFilter* filter);
  void ActivateFilter(TFilter* filter);
  void DeactivateFilter(TFilter* filter);
  void ReplaceFilterExpression(TExpToken* expression, TFilter* filter);
  const std::vector<std::unique_ptr<TFilter>>& Filters() const { return filters_; }
  bool HasActiveFilter() const;
  // The optimiser: marks every node of the expression with its level (0 none, 1
  // partly, 2 wholly through indexes) and estimates; returns the top level.
  uint8_t OptimizeFilter(TExpToken* node, bool useEstimates, bool countKeys);
  int32_t CountKeysInRange(const uint8_t* low, const uint8_t* high);
  TFilterLinks& FilterLinks() { return filterLinks_; }
  uint16_t LanguageId() const { return recordOrder_.LanguageId(); }
  uint16_t SortId() const { return recordOrder_.SortId(); }

 private:
  // --- Upkeep behind the face: what keeps the table's files, the indexes and the
  // cursor's view consistent; only the record operations and the cursor's own steps
  // call them ---
  friend class TFilter;
  void BeginWrite();
  void EndWrite();
  void IncRecordCount();
  void DecRecordCount();
  void SelectIndex(uint8_t number);
  void LoadIndexDesc();
  void ResyncPosition();
  // ResyncPosition's search for the place, without the read of its record.
  void FindPlaceAgain();
  void RecomputeView();
  void ClearPosition();
  void NearestVisibleSlot();
  void ClearRange();
  void ComputeRangeBounds();
  [[noreturn]] void RaiseDuplicateKey() const;
  void InsertKey(const uint8_t* key, int32_t record);
  void DeleteKey(const uint8_t* key);
  void DeleteExistingKey(const uint8_t* key);
  void ReplaceKey(const uint8_t* oldKey, const uint8_t* newKey, int32_t record);
  void SetPrimaryRecordOrder(bool value);
  void SetSecondaryIndexCount(uint8_t count);
  // Takes a record out of every index but `skipIndex` and releases its slot (no locks).
  void RemoveRecordEntries(const uint8_t* record, int skipIndex);
  void WriteBlobHandles(uint8_t* record, bool tableNumbering);
  void RenumberModifiedBlobs(uint8_t* record, bool tableNumbering);
  bool WriteModifiedBlobs();
  void ClearRecordBlobs(uint8_t* record);
  // Makes the first index whose first key field is the field active; false leaves the
  // active index as it was.
  bool SelectIndexForField(uint16_t field, bool ignoreCase, bool anyCase);
  int32_t CountRangeForCondition(const TFilterCondition& condition);
  // The records whose keys in the first index on the condition's field answer it,
  // within `bitmap`; false when no index serves the field.
  bool CollectConditionRecords(const TFilterCondition& condition, TRecordsBitmap& bitmap);
  // The records that answer every one of the conditions on one field (the two ends of
  // a range), from one walk over the keys their ranges share; false when no index
  // serves the field or a condition is more than one range of keys.
  bool CollectConditionRecords(std::span<const TFilterCondition> conditions, TRecordsBitmap& bitmap);
  // Narrows `bitmap` to the records of a condition that is one range of keys, from the
  // slots the index lists, without a bitmap of its own: for a condition of few keys.
  // False, the bitmap unchanged, when no index serves the field or the condition is
  // not one range.
  bool NarrowToConditionSlots(const TFilterCondition& condition, TRecordsBitmap& bitmap);
  // The same with the candidates tested slot by slot: `bitmap` is emptied and given the
  // condition's slots that `candidate` accepts.
  bool NarrowToConditionSlots(const TFilterCondition& condition, const TFilter::TSlotTest& candidate,
                              TRecordsBitmap& bitmap);
  // Tests the records of the set bits (all live slots for a callback-free parent)
  // with the filter's expression node (or its callback); a record whose answer is not
  // `wanted` is cleared.
  void EvaluateFilterOverRecords(TRecordsBitmap& bitmap, const TExpToken* node, bool wanted, TFilter& filter);
  bool EvaluateFilterRecord(TFilter& filter, const TExpToken* node, bool wanted, const uint8_t* record,
                            int32_t slot);
  // The truth of an expression for a record, as the cursor's filters take it.
  TFilterTruth FilterTruth(const TExpToken* node, const uint8_t* record);
  void UpdateBitmapNavigation();
  // True when it built every bitmap again, which combines the visible one too.
  bool RebuildFilter(TFilter& filter);
  void RebuildFilterBitmaps();
  void IncludeRecordInBitmaps(int32_t slot, const uint8_t* record);
  void ExcludeRecordFromBitmaps(int32_t slot);
  const TExpToken& ParseFilter(const std::string& text);
  void RequireFilterRoom() const;
  TFilter* InsertFilter(std::unique_ptr<TFilter> filter);
  [[noreturn]] void RaiseInvalidFilter() const;
  void CheckFilter(TExpToken* tree);
  static void NormaliseComparisons(TExpToken* node);
  TFilter* FindFilter(TFilter* filter, bool activeOnly) const;
  // Filters a call names, held in place: a filter switch names one, and a list on the
  // heap would cost it an allocation each time.
  class TNamedFilters {
   public:
    void push_back(TFilter* filter) { filters_[count_++] = filter; }
    TFilter* const* begin() const { return filters_.data(); }
    TFilter* const* end() const { return filters_.data() + count_; }

   private:
    std::array<TFilter*, kMaxFilters> filters_;
    size_t count_ = 0;
  };
  // The filter (10050 when it is not the cursor's), or all of them for nullptr.
  TNamedFilters FiltersNamed(TFilter* filter) const;
  void EvaluateFilters(TFilter* only);
  void UndoActivation(const TNamedFilters& activated);
  void RecombineAfterRemoval();
  void FilterBaseBitmap(TRecordsBitmap& bitmap) const;
  // Whether the records a filter starts from hold the slot.
  bool InFilterBase(int32_t slot) const;
  int FindIndexForField(uint16_t field, bool ignoreCase, bool anyCase) const;
  uint8_t OptimizeNode(TExpToken* node, bool useEstimates, bool countKeys);
  bool ConditionOfNode(const TExpToken& node, TFilterCondition& condition) const;
  // A TEXTSEARCH comparison that the full-text index answers (TFilterTextSearch.cpp).
  bool TextSearchOfNode(const TExpToken& node, uint16_t& field, std::string& searchText);
  bool KeyFoldsAsRecords(const std::string& word) const;
  // The first and the last key of a range, each a whole key buffer: built, narrowed
  // and copied in place, never on the heap.
  struct TKeyRange {
    // Both ends are filled before they are read.
    TKeyRange() {}
    std::array<uint8_t, kKeyBufferSize> Low, High;
  };
  // A condition and the order of the index it was met on, as values: the type, size and
  // bytes of its constants, and the parts of the order a key range is encoded and padded
  // by (key length, direction and case, the fields' shapes and directions, the table's
  // collation). The key ranges built for it are those of any condition and index it
  // matches, whatever the index holds (TDataCursorConditions.cpp).
  struct TConditionImage {
    struct TConstant {
      uint8_t DataType = 0;
      int32_t DataSize = 0;
      std::vector<uint8_t> Value;
    };
    void Take(const TCursorIndex& index, const TFilterCondition& condition);
    bool Matches(const TCursorIndex& index, const TFilterCondition& condition) const;
    TFilterCondition Condition;  // without its constants: see Constants
    std::vector<TConstant> Constants;
    uint16_t KeyLength = 0;
    bool Descending = false;
    bool CaseInsensitive = false;
    uint16_t LanguageId = 0;
    uint16_t SortId = 0;
    std::vector<TCursorKeyField> Fields;
  };
  // The slots of a key range collected for a condition's count, while the index stays
  // as it was then; and the range with the condition it was built for, which the
  // filter's bitmap and the walk's bound, built next, take instead of building it again.
  struct TCountedSlots {
    int Index = -1;
    uint64_t Mark = 0;
    TKeyRange Range;
    std::vector<int32_t> Slots;
    int RangeIndex = -1;
    TConditionImage Condition;
  };
  // Lists of a condition's key ranges, their room kept from one condition to the next
  // (a key range is about a kilobyte). A list taken is the caller's until given back: a
  // use nested inside (a resynchronisation within a page request) finds none kept and
  // starts lists of its own.
  struct TConditionRanges {
    std::vector<TKeyRange> Include, Exclude;
  };
  TConditionRanges TakeConditionRanges();
  void KeepConditionRanges(TConditionRanges ranges);
  // A condition whose count is found by collecting its records' slots, kept for the
  // filter's bitmap built next (TDataCursorConditions.cpp).
  static bool CountsBySlots(const TIndexHandle& index, const TFilterCondition& condition);
  bool TakeCountedSlots(int index, const TFilterCondition& condition, std::vector<int32_t>& slots);
  const TKeyRange* CountedRangeOf(int index, const TFilterCondition& condition) const;
  void CollectCountedSlots(TIndexHandle& index, const TKeyRange& range, std::vector<int32_t>& slots);
  bool CollectInLeafCopy(const TKeyRange& range, std::vector<int32_t>& slots, bool& whole);
  // The key ranges of the condition's records in the index.
  void ConditionRanges(const TCursorIndex& index, const TFilterCondition& condition, std::vector<TKeyRange>& include,
                       std::vector<TKeyRange>& exclude) const;
  // The same for a condition of one key range (any but IN with several values): that
  // range into `bound`, the excluded ones appended to `exclude`.
  void ConditionRange(const TCursorIndex& index, const TFilterCondition& condition, TKeyRange& bound,
                      std::vector<TKeyRange>& exclude) const;
  static size_t IncludedRangeCount(const TFilterCondition& condition);
  // Each included range goes into `single` when set, else to the end of `include`.
  void BuildConditionRanges(const TCursorIndex& index, const TFilterCondition& condition, TKeyRange* single,
                            std::vector<TKeyRange>* include, std::vector<TKeyRange>& exclude) const;
  // The lowest (highest) key of the keys of one value: a constant, any value (no
  // constant, null flag 1) or null (null flag 0).
  void ValueKey(const TCursorIndex& index, const TFilterCondition& condition, const TExpToken* constant,
                uint8_t nullFlag, bool lowest, uint8_t* key) const;
  void ConditionPrefix(const TCursorIndex& index, const TFilterCondition& condition, const TExpToken* constant,
                       uint8_t nullFlag, uint8_t* key, int& length) const;
  void PadIndexOrder(const TCursorIndex& index, uint8_t* key, int from, bool lowest) const;
  static void NarrowKeyRange(const TCursorIndex& index, TKeyRange& range, const TKeyRange& within);
  bool ReadSlot(int32_t slot, std::vector<uint8_t>& record);
  // The read ahead as the view estimates it, or the data file's run when `readAhead`.
  bool ReadSlotInto(int32_t slot, uint8_t* buffer, size_t size, bool viewEstimate, bool readAhead);
  // Copies a record's bytes into a buffer of `size` bytes, zero after them; false for a
  // deleted record.
  bool CopyRecordInto(const TRecord& record, uint8_t* buffer, size_t size) const;
  // The same from an image at least the record size long, a kept record's.
  void CopyImageInto(const uint8_t* image, uint8_t* buffer, size_t size) const {
    CopyImageBytes(image, physicalRecordSize_, buffer, size);
  }

 private:
  // What the index file and the data file ask of the cursor: the read-ahead estimate,
  // and "start again" after a resynchronisation (the checked read lock of LockForRead,
  // the change check of the locking protocol).
  class TFileSide : public TIndexFileCursor, public TDataFileCursor {
   public:
    explicit TFileSide(TDataCursor& cursor) : cursor_(cursor) {}
    bool ResyncIfChanged() override { return cursor_.LockForRead(); }
    bool ResyncIfChangedReading(TReadPiece& run) override { return cursor_.LockForRead(&run); }
    int32_t ReadAheadEstimate(TReadDirection direction) override;

   private:
    TDataCursor& cursor_;
  };

  class TParameterReader;
  class TParameterWriter;
  void WriteTextIndexParams();

  // What a blob buffer asks of the cursor: the table's blob file and "start again".
  class TBlobSide : public TBlobCursor {
   public:
    explicit TBlobSide(TDataCursor& cursor) : cursor_(cursor) {}
    bool IsRemote() const override { return cursor_.IsRemote(); }
    TBlobFile& BlobFile() override;
    bool ResyncIfChanged() override { return cursor_.LockForRead(); }
    void SendBlobValue(int32_t, const uint8_t*, int32_t) override;
    void SendBlobFree(int32_t, int32_t) override;

   private:
    TDataCursor& cursor_;
  };

  // Editing steps (TDataCursorEditing.cpp).
  struct TKeyUndo;
  class TEditUndo;
  bool SkipsUniqueChecks() const;
  // A statement's temporary result table: held alone by this process and deleted at
  // its close, so nothing needs its changes on disk before it reads them. Its writes
  // stay in the caches, which write them in runs when they fill up.
  bool KeepsWritesInCache() const;
  void CheckUniqueKeys(const uint8_t* buffer, const uint8_t* current);
  void InsertRecordKeys(const uint8_t* buffer, int32_t slot, TKeyUndo& undo);
  // Indexes built at the end of a run of appends (TDataCursorIndexBuild.cpp): the
  // restructure's new table gathers the keys of its indexes (its deleted-slot index
  // too) and builds each of them once from its sorted keys; a unique index's gathered
  // keys refuse a repeated key as the index itself would have.
  void DeferIndexKeys(int32_t records);
  // The gathered keys of an index built at the end; nullptr for an index filled as
  // records come.
  const TIndexKeyRun* DeferredKeysOf(const TIndexHandle& index) const;
  void KeepDeferredIndexKeys(const uint8_t* record, int32_t slot);
  // Whether the records of a copy can come through AppendCopiedRecord: a restructure's
  // new table with every index's keys gathered, no blobs, no text index and no slot to
  // reuse. If so, each index's keys are made ready to be built straight from the
  // records (TRecordKeyBuilder) where its fields allow.
  bool TakeCopiedRecords();
  static std::optional<TRecordKeyBuilder> CopiedKeyBuilder(const TCursorIndex& order);
  // Appends a copied record (its identifier kept) as AppendRecord does on such a table,
  // with the same checks and errors in the same order: its image is kept with the data
  // file's new records (written in large runs, no record object each) and its keys with
  // the gathered ones. The buffer's record prefix is set in place.
  void AppendCopiedRecord(uint8_t* buffer);
  void BuildDeferredIndexes();
  void ReplaceRecordKeys(const uint8_t* oldRecord, const uint8_t* newRecord, int32_t slot, TKeyUndo& undo,
                         bool& changed);
  void DeleteRecordKeys(const uint8_t* record, int32_t slot, int skipIndex, TKeyUndo& undo);
  void ReplaceDeletedKey(const uint8_t* before, const uint8_t* after, int32_t slot, TKeyUndo& undo);
  void UndoKeys(TKeyUndo& undo);
  // The handles of the indexes every record is in, held in place: every append, modify
  // and delete walks them, some twice.
  struct TRecordIndexList {
    std::array<TIndexHandle*, kMaxSecondaryIndexes + 1> handles{};
    int count = 0;
    TIndexHandle* const* begin() const { return handles.data(); }
    TIndexHandle* const* end() const { return handles.data() + count; }
  };
  TRecordIndexList RecordIndexes() const;
  // Puts the record's keys into the indexes it is in, checking a unique index's key
  // in the descent that inserts it where no other check can fail after it.
  void InsertAppendedKeys(const uint8_t* buffer, int32_t slot, TKeyUndo& undo);
  bool PostBlobs(uint8_t* record);
  void PlaceAfterWrite(int32_t slot, bool reposition);
  TRecord* FetchRecord(int32_t slot);
  bool TakeOutRecord(const uint8_t* record, int32_t slot, int skipIndex);
  // Blob helpers (TDataCursorBlobs.cpp).
  const TFieldDescriptor* BlobFieldDesc(int field, bool tableNumbering, std::optional<TFieldDescriptor>& scratch) const;
  // The field's open blob buffer in `blob` and its description in `descriptor`, which
  // points into the cursor's fields or, numbered as the table's, into `scratch`.
  int32_t CheckedBlob(int field, uint8_t* buffer, bool tableNumbering, TBlobBuffer*& blob,
                      const TFieldDescriptor*& descriptor, std::optional<TFieldDescriptor>& scratch) const;
  void SetBlobNullFlag(const TFieldDescriptor& field, uint8_t* buffer, const TBlobBuffer& blob) const;
  bool IsTextIndexField(uint16_t fieldNo) const;
  bool MemoFieldModified(const TFieldDescriptor& field, const uint8_t* record) const;
  // Full-text index upkeep (TDataCursorTextIndex.cpp); `undo` may be nullptr.
  bool HasTextIndex() const;
  // Loads the parameters before an edit takes its locks (the words are cut under them).
  void PrepareTextIndex();
  std::vector<TFieldDescriptor> TextIndexFieldDescs() const;
  // The words of a text under the loaded parameters.
  void CutTextWords(std::string_view text, bool wildcard, TLanguageStringList& words) const;
  std::optional<std::string> StringFieldText(const TFieldDescriptor& field, const uint8_t* record) const;
  bool IsStopWord(const std::string& word) const;
  void InsertTextKeys(uint16_t field, const TLanguageStringList& words, const uint8_t* record, int32_t slot,
                      TKeyUndo* undo, bool& changed);
  void DeleteTextKeys(uint16_t field, const TLanguageStringList& words, const uint8_t* record, int32_t slot,
                      TKeyUndo* undo, bool& changed);
  void GatherTextKeys(TIndexHandle& text, uint16_t field, const TLanguageStringList& words, const uint8_t* record,
                      int32_t slot, TKeyUndo* undo, bool& changed);
  void ForEachTextFieldWords(const uint8_t* record,
                             const std::function<void(uint16_t, const TLanguageStringList&)>& use);
  void AddTextIndexEntries(const uint8_t* record, int32_t slot, TKeyUndo* undo);
  void RemoveTextIndexEntries(const uint8_t* record, int32_t slot, TKeyUndo* undo);
  // Whether any entry was deleted or inserted.
  bool UpdateTextIndexEntries(const uint8_t* newRecord, const uint8_t* oldRecord, int32_t slot, TKeyUndo* undo);
  std::vector<int32_t> SetAsideBlobChanges(int32_t slot);
  void RestoreBlobChanges(const std::vector<int32_t>& changed);
  void FreeOpenBlobsOfRecord(int32_t slot);
  void FreeBlobsOpenedOn(const uint8_t* record);
  void PrepareFieldDescs(std::vector<TFieldDescriptor>& fields) const;

  // Files of the open table.
  TDataFile& DataFile() const;
  TIndexFile& IndexFile() const;
  // The open table's handle of an index, and that of the active index (an index order).
  TIndexHandle& Handle(uint8_t number) const;
  TIndexHandle& ActiveHandle() const { return *active_; }
  // The key order of the active index; record order (255) has only the collation.
  const TCursorIndex& Active() const { return active_ != nullptr ? active_->Order() : recordOrder_; }

  [[noreturn]] void Raise(uint16_t code) const;
  [[noreturn]] void RaiseIndex(uint16_t code, std::string_view index) const;
  [[noreturn]] void RaiseField(uint16_t code, std::string_view field) const;
  void RequireClosed() const;
  bool TakesNoLocks() const;
  void EndWriteLock(int32_t slot, int32_t editLock, bool ended);
  void EndRecordWrite(int32_t slot, int32_t editLock, bool succeeded);
  void ReleaseEarlierEditLock(int32_t earlier);
  void Resynchronise(const std::vector<uint8_t>& bookmark);

  // Remote requests (TDataCursorRemote.cpp): begin with the code, write the cursor id
  // or the whole state and the request's fields, run it, then read the reply's fields
  // from the session's reply that RunRemoteRequest returns.
  TDataSession& Session() const;
  void CreateRemote();
  void FreeRemote() noexcept;
  void OpenRemote(bool openedOnServer);
  bool TableBlockFollows() const;
  void SelectRemoteIndex(uint8_t number);
  void CloseRemote() noexcept;
  // CLOSECURSOR or FREECURSOR for this cursor, its failure swallowed.
  void SendRemoteCursorEnd(uint16_t code) noexcept;
  std::unique_ptr<TDataCursor> CloneRemote();
  void RefreshRemote();
  // A positioning request with the cursor id or the whole state, answered with the
  // new state.
  void RemotePositionRequest(uint16_t code);
  bool SetToRecNoRemote(int32_t n);
  bool FindRemote(bool keysGiven, const uint8_t* data, uint8_t* result, uint8_t partialLength, bool nearest,
                  int fieldCount);
  void SetRangeRemote(bool keysGiven, const uint8_t* start, int startCount, const uint8_t* end, int endCount);
  void ResetRangeRemote();
  void SetIndexNameRemote(std::string_view name);
  void WriteRemoteKey(bool keysGiven, const uint8_t* data);
  void CreateTableRemote(const TTableCreateParams& params);
  void SendTableNameRequest(uint16_t code, std::string_view newName);
  TDataHeader GetDataHeaderRemote();
  void ReadTextIndexParamsRemote();
  void AddIndexRemote(TIndexDescriptor& descriptor, uint8_t option);
  void DeleteIndexRemote(uint8_t number, std::string_view name, bool removeDefinition);
  void BeginRemoteRequest(uint16_t code);
  TRemoteFrame& RemoteRequest();
  void WriteRemoteId();
  void WriteRemoteState();
  TRemoteFrame& RunRemoteRequest();
  // One server callback (a reply with result 11284) during a request of this cursor.
  void ServeRemoteCallback();
  void AnswerFilterCallback(TRemoteFrame& reply);
  void AnswerDataLostCallback(TRemoteFrame& reply);
  void CallEventHook(uint8_t kind, TRemoteFrame& reply);

  // Remote branches of record access, editing, bookmarks and locks
  // (TDataCursorRemoteRecords.cpp).
  bool PessimisticLocking() const;
  void WriteRemoteRecord(const uint8_t* buffer);
  void ReadRemoteRecord(TRemoteFrame& reply, uint8_t* buffer);
  int32_t RemoteGetCurrentRecord(uint8_t* buffer, bool lockForEdit);
  int32_t RemoteCloneCurrentRecord(uint8_t* buffer);
  // A GETNEXTRECORD or GETPRIORRECORD is sent only when the read-ahead store is used
  // up or another request was sent since.
  bool NeedsRemoteFetch(uint16_t code) const;
  int32_t RemoteReadNeighbour(uint8_t* buffer, bool forward);
  int32_t RemoteReadRecordBlock(int32_t& count, uint8_t* buffers);
  void BeginRemotePost(uint16_t code, const uint8_t* buffer);
  void RemoteAppendRecord(uint8_t* buffer, bool reposition);
  void RemoteModifyRecord(uint8_t* buffer, bool releaseLock, bool reposition);
  void RemoteCancelRecord();
  void CancelRecordLocally();
  void RemoteDeleteRecord(const uint8_t* callersCopy, bool reposition);
  std::vector<uint8_t> RemoteBookmark() const;
  bool RemoteSetToBookmark(const std::vector<uint8_t>& bookmark, bool acceptNearest, bool alreadyReading);
  int32_t RemoteSetToCursor(TDataCursor& other);
  void RemoteFlushBuffers(const TWriteFlush& flush);
  void SendUnlockRecord(int32_t record);
  // Remote filters (TDataCursorRemoteFilters.cpp).
  ByteBuffer RemoteFilterImage(TExpToken* tree) const;
  void SendAddFilter(TFilter& filter);
  void SendFilterChange(uint16_t code, const TFilter* filter);
  void DropRemoteFilter(TFilter* filter);
  void SwitchRemoteFilters(TFilter* filter, bool active);
  void ReplaceRemoteFilter(TFilter& filter, TExpToken* expression);
  // Remote blobs (TDataCursorRemoteBlobs.cpp): requests for servers before 31100,
  // the cursor's own buffers and the blob post block for later ones.
  bool LocalBlobBuffers() const;
  static int32_t BlobReference(const TFieldDescriptor& field, const uint8_t* buffer);
  std::vector<uint8_t> RemoteRecordImage(const uint8_t* buffer) const;
  void WritePostedRecord(const uint8_t* buffer);
  void WriteBlobAddress(int field, const uint8_t* buffer);
  int32_t OpenBlobBuffer(int field, uint8_t* buffer, bool openedOnServer, int32_t* size, bool freeAfterPost,
                         bool tableNumbering, uint8_t openMode, std::string_view serverData);
  int32_t SendOpenBlob(int field, uint8_t* buffer, int32_t* size, bool freeAfterPost, bool tableNumbering,
                       uint8_t openMode);
  int32_t SendFreeBlob(int field, uint8_t* buffer, uint8_t serverOption, bool tableNumbering);
  int32_t SendGetBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t& countRead, int32_t count,
                      uint8_t* destination, int32_t offset);
  int32_t SendPutBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t count, const uint8_t* source,
                      int32_t offset);
  int32_t SendTruncateBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t newSize);
  int32_t ReadBlobRecordReply(uint8_t* buffer);
  int32_t SendGetBlobSize(int field, uint8_t* buffer, bool tableNumbering, int32_t& size);
  void SendFreeAllBlobs(bool all);
  int32_t SendOpenBlobBuffer(int field, const uint8_t* buffer, bool tableNumbering, TBlobBuffer& blob);
  static std::string_view ReadServerBlobData(TRemoteFrame& reply);
  static void TakeServerBlobData(TBlobBuffer& blob, std::string_view data);
  int32_t SendFreeBlobBuffer(int field, const uint8_t* buffer, uint8_t serverOption, bool tableNumbering);
  void TakeClonedBlobs(TRemoteFrame& reply, uint8_t* buffer);
  std::vector<int32_t> WriteBlobPostBlock();
  void RunPostRequest(const std::vector<int32_t>& posted);
  // Remote restructure (TDataCursorRemoteRestructure.cpp); the definition as a
  // creation sends it (TDataCursorRemoteTables.cpp).
  void WriteRemoteDefinition(const TTableCreateParams& definition);
  void SendRestructure(const TTableRestructureParams& params);

  // Open and close steps.
  void OpenLocal();
  void VerifyFiles();
  void AskForPassword();
  void RebuildDeletedIndex();
  void RemakeDeletedIndex(const std::function<void()>& insertKeys);
  void IndexSortedRows(int32_t rows);
  void PrepareFilesForSort(TTableFilesAside& aside);
  void PutBackFilesAside(TTableFilesAside& aside) noexcept;
  void CopyOptionsTo(TDataCursor& clone) const;
  void InsertDeletedKeys(int32_t firstSlot, bool countLive);
  void InsertDeferredDeletedKeys();
  void MakeOwedDeletedKeys();
  // The keys of the slots from `slot` on are owed (unless some already are); the table
  // knows who owes them, so that another cursor opening it has them made first.
  void OweDeletedKeysFrom(int32_t slot);
  void ForgetOwedKeys();
  // Before this cursor uses a table that another one owes keys: the keys are made, and
  // that cursor owes none from now on.
  void TakeOwedKeysOfOthers();
  bool ClosesTableForGood() const;
  bool CanKeepAppendsPending() const;
  void AppendPendingRecord(uint8_t* buffer);
  const TIndexHeader& CountKeptRows(int32_t firstSlot, int32_t rows);
  bool IncludeAppendedSlot(int32_t slot, const TIndexHeader& header);
  bool AppendedSlotsJoinView(int32_t firstSlot, const TIndexHeader& header) const;
  void JoinAppendedSlots(int32_t rows, const TIndexHeader& header);
  void CopyFiltersTo(TDataCursor& clone) const;
  void CloseLocal();
  void ReleaseOwnRecordLock();

  // Page walks of the active index (the retry discipline: false = start again). A walk
  // works on its own copy of a leaf page and is stored in the cursor when done.
  using TLeafWalk = TIndexLeafWalk;
  using TPageSearch = TIndexHandle::TPageSearch;
  bool FetchPage(int32_t number, TPage*& page);
  // Descends from the root of the active index to a leaf entry; `empty` when the index
  // has no root.
  bool Descend(const TPageSearch& search, TLeafWalk& walk, bool& empty);
  // Where a descent leads: by a key (the search's choice at each level follows the
  // key), or with no key along the first (last) entries.
  struct TDescentAim {
    const uint8_t* Key = nullptr;
    bool First = true;
  };
  // As Descend, answered inside a leaf already copied where that is the leaf the
  // descent would reach (DescendInCopiedLeaf).
  bool DescendAimed(const TDescentAim& aim, const TPageSearch& search, TLeafWalk& walk, bool& empty);
  bool DescendInCopiedLeaf(const TDescentAim& aim, const TPageSearch& search, TLeafWalk& walk);
  bool CopiedLeafAnswers(const TPage& leaf, uint64_t copiedAt, int entry, const TDescentAim& aim) const;
  // To the next (prior) entry, across leaf pages; `moved` false at the index's end.
  bool StepWalk(TLeafWalk& walk, bool forward, bool& moved);
  bool WalkVisible(const TLeafWalk& walk) const;
  // Past the range's end (forward) or before its start (backward).
  bool WalkBeyondRange(const TLeafWalk& walk, bool forward) const;
  bool KeyBeyondRange(const uint8_t* key, bool forward) const;
  // With bitmap navigation: the first visible entry from the walk's on, else the last
  // visible one before it (`pastEnd` set); `found` false when none is visible.
  bool SettleOnVisible(TLeafWalk& walk, bool& found, bool& pastEnd);
  // A walk whose leaf reuses the buffer of an earlier leaf of the cursor, standing where
  // KeepAsSpare left that leaf's copy.
  TLeafWalk NewWalk();
  // Makes the walk the cursor's position, taking its leaf.
  void StoreWalk(TLeafWalk& walk);
  // Keeps the walk's leaf, with its place, as the spare for the next walk.
  void KeepAsSpare(TLeafWalk& walk);
  bool StepToVisible(TLeafWalk& walk, bool forward, bool& found);
  bool DescendToEdge(bool first, TLeafWalk& walk, bool& empty);
  bool AdjustToLimits(TLeafWalk& walk, const uint8_t* low, const uint8_t* high, bool& empty);
  // The filters' bound on the active index (TDataCursorFilterBound.cpp).
  void UpdateFilterBound();
  // `index` the index whose keys bound the records, -1 for the first one that does.
  bool ConditionBound(const TExpToken* node, int& index, TKeyRange& bound) const;
  // The keys of one index among which lie the records that pass an expression: the
  // range its indexed conditions at the top or under ANDs bound, the keys those
  // conditions exclude ("<", "<>" ...), and whether they are all of the expression.
  // The bound is built in the caller's place (a key range is about a kilobyte).
  struct TConditionKeys {
    explicit TConditionKeys(TKeyRange& bound) : Bound(bound) {}
    int Index = -1;
    TKeyRange& Bound;
    std::vector<TKeyRange> Exclude;
    bool Exact = true;
  };
  bool ConditionKeys(const TExpToken* node, TConditionKeys& keys) const;
  // The slots of an index's keys between low and high, ascending, into `slots`.
  void KeyRangeSlots(int index, const TKeyRange& range, std::vector<int32_t>& slots,
                     TKeyRangeEnds ends = {});
  // The slots of the keys of an exact condition: its bound less its excluded keys.
  void ExactKeySlots(TConditionKeys& keys, std::vector<int32_t>& slots);
  bool FilterBounded() const;
  bool WalkBeyondFilterBound(const TLeafWalk& walk, bool forward) const;
  bool KeyBeyondFilterBound(const uint8_t* key, bool forward) const;
  bool EnterFilterBound(TLeafWalk& walk, bool forward, bool& none);
  bool WalkLimits(const uint8_t*& low, const uint8_t*& high) const;
  void MoveToEdge(bool first);
  bool StandsOnOnlyVisibleEntry() const;
  bool StandsOnEdgeOfWholeIndex(bool first) const;
  bool ShowsOneRecordOnce() const;
  bool SkipOnce(int32_t n);
  // Skip(n) by one record (-1 or 1) off the first (last) record of the view that the
  // cursor just moved to.
  void StepOffEdge(int32_t n);
  bool OwnLeafHolds(int32_t n) const;
  bool StepInOwnLeaf(const TPage* cached, bool forward);
  void StandOnNeighbour(bool forward, bool copyCurrent);
  bool CurrentLeafHolds(bool forward) const;
  bool StepInCurrentLeaf(bool forward);
  bool StepIntoRange();
  bool StepInLeaf(bool forward);
  int LastEntryInRange();
  // The current record where SetToBegin leaves the cursor.
  void ReadEdgeRecord();
  void ReadRecordOfNewRange();
  int EntryOfOwnKey(const TPage& fresh) const;
  bool StandsOnEntryOf(int32_t slot) const;
  bool GotoRecNoOnce(int32_t n);
  void GotoRecNo(int32_t n);
  bool DescendToKey(const uint8_t* key, TLeafWalk& walk, bool& equal);
  bool DescendNearKey(const uint8_t* key, bool nearest, TLeafWalk& walk, bool& equal);
  bool GotoKeyOnce(const uint8_t* key, bool nearest, bool& found);
  bool StandsOnVisibleEntryOf(const uint8_t* key) const;
  // The nearest visible record to a key past the filters' bound is the view's last,
  // the search standing past it: one descent to the bound, not one to the key first.
  void StandPastLastVisible();
  bool RangeBoundsOnce();
  void RestoreEdgeFlags(bool atBeginning, bool atEnd);
  void StoreRangeKey(bool keysGiven, const uint8_t* data, int count, bool high, std::vector<uint8_t>& target);
  bool ViewEmpty() const;
  // In an index order: the key range's positions hold at least one entry.
  bool RangeHoldsEntries() const { return rangeFirst_ > 0 && rangeLast_ >= rangeFirst_; }
  int32_t NoCurrentRecordCode() const;
  int32_t ReadNeighbour(uint8_t* buffer, bool forward);
  // One move to the neighbouring record and its read into `buffer` (when given), within
  // a read already held; false, the buffer zeroed, when the move ran off the view.
  bool StepAndRead(uint8_t* buffer, bool forward);
  // Runs `work` between PrepareRead and UnlockRead (also when it fails). A template,
  // so that a read of one record pays no call through a function object.
  template <typename Work>
  void WhileReading(Work&& work) {
    PrepareRead();
    try {
      work();
    } catch (...) {
      UnlockRead();
      throw;
    }
    UnlockRead();
  }
  // Runs `work` between BeginWrite and EndWrite (also when it fails).
  void WhileWriting(const std::function<void()>& work);
  // Switches to the index that `choose` names under the read lock, keeping the record.
  void SwitchIndex(const std::function<uint8_t()>& choose);

  // Record order.
  void RecordOrderFirst();
  void RecordOrderLast();
  void RecordOrderSkip(int32_t n);
  bool StepToFollowingSlot();
  bool FollowingSlotVisible() const;
  void StandOnFollowingSlot();
  bool CopyFollowingRecord(uint8_t* buffer);
  bool FollowingReadsAllowed();
  bool AskFollowingReads();
  bool InFollowingRun(int32_t slot);
  bool FindFollowingRun(int32_t slot);
  void SetToBeginOfEmptied();
  void TakeRecordImage(const uint8_t* image);
  // The place in record order of slot `slot` (that of the next visible record when the
  // slot is not visible), kept for the next skip.
  int32_t CountedRecordOrderPlace(int32_t slot);

  // Visible-record bitmaps without filters: the live slots, within the range.
  void RebuildBitmaps();
  void BuildLiveBitmap();
  void CombineVisibleBitmap();
  bool CombineListedMembers();

  // Index build.
  void FillNewIndex(TIndexHandle& index);

  // Restructure steps (TDataCursorRestructure*.cpp).
  void RestructureOpenTable(TRestructurePlan& plan);
  std::vector<TFieldDescriptor> TableFieldDescs() const;
  TRestructureWay ChooseRestructureWay(const TRestructurePlan& plan);
  bool TextIndexNeedsRebuild(const TTableCreateParams& definition, const std::vector<TFieldDescriptor>& fields) const;
  void RestructureByCopy(TRestructurePlan& plan, TDataLossReporter& losses);
  // Copies every live record; false when the hook stopped the copy.
  bool CopyRecords(const TRestructurePlan& plan, TDataCursor& target, TDataLossReporter& losses);
  // Converts one live record into the target's buffer and appends it (`asImages`:
  // through AppendCopiedRecord); false when the hook stopped the copy.
  bool CopyRecord(const std::vector<TCopiedField>& fields, TDataCursor& target, const uint8_t* record,
                  uint8_t* buffer, bool asImages, TDataLossReporter& losses);
  // Fills the target's buffer from the record; false when the hook stopped the copy.
  bool ConvertRecord(const std::vector<TCopiedField>& fields, TDataCursor& target, const uint8_t* record,
                     uint8_t* buffer, TDataLossReporter& losses);
  void RebuildIndexes(TRestructurePlan& plan, TDataLossReporter& losses);
  void FillRebuiltIndexes(const std::vector<uint8_t>& marked, bool textMarked, TDataLossReporter& losses);
  void RewriteDescriptors(const TRestructurePlan& plan);
  void ReportRestructureProgress(int32_t slot, int32_t slots, int32_t& reported);

  TDataDirectory& directory_;
  TDataTable* table_ = nullptr;
  std::string tableName_;
  std::array<int32_t, 3> counters_{};
  uint32_t transactionDropsSeen_ = 0;
  bool open_ = false;
  bool exclusive_ = false;
  bool exclusiveShare_ = false;
  bool readOnly_ = false;
  bool readOnlyAttribute_ = false;
  bool inMemory_ = false;
  bool statementResult_ = false;
  bool temporary_ = false;
  bool restructureTarget_ = false;
  // The indexes whose keys appends gather instead of inserting, with their keys.
  std::vector<std::pair<uint8_t, std::unique_ptr<TIndexKeyRun>>> deferredIndexKeys_;
  // Beside each gathered run of a copy (TakeCopiedRecords): its index and its keys'
  // builder, if any.
  struct TCopiedKeys {
    TIndexHandle* Index;
    std::optional<TRecordKeyBuilder> Builder;
  };
  std::vector<TCopiedKeys> copiedKeys_;
  // The text-index keys of the append in progress, gathered when that index is built at
  // the end: they join its keys once the record is written.
  std::vector<uint8_t> pendingTextKeys_;
  bool suppressAutoInc_ = false;
  // Appends leave out the deleted-slot keys of new slots; the first such slot (0: none).
  bool deferDeletedKeys_ = false;
  int32_t deferredKeysFrom_ = 0;
  // Appends keep their records in memory as the data file's pending rows.
  bool appendsPending_ = false;
  // The rows kept in place since the view and the counts last took them in.
  int32_t rowsInPlace_ = 0;
  ByteBuffer record_;
  TPasswordHandler passwordHandler_;
  void* passwordUserData_ = nullptr;
  TProgressHook indexProgressHook_;
  void* indexProgressUserData_ = nullptr;
  TProgressHook restructureProgressHook_;
  void* restructureProgressUserData_ = nullptr;
  TDataLostHook dataLostHook_;
  void* dataLostUserData_ = nullptr;
  // The hooks of the other callback kinds, by kind.
  struct TEventHook {
    void* userData = nullptr;
    TProgressHook value;
    TTextValueHook textValue;
    TTextHook text;
  };
  static constexpr size_t kEventHookKinds = 17;
  std::array<TEventHook, kEventHookKinds> eventHooks_;

  // Remote cursor.
  uint32_t remoteId_ = 0;
  std::vector<uint8_t> remoteKey_;
  int32_t remoteRecordCount_ = 0;
  TRemoteFrame replyCopy_;
  TFrameHeader lastRequestHeader_;
  bool statementSource_ = false;
  // The server made this cursor and opened it (a statement's result): Open only reads
  // the open fields that follow in the reply being read.
  bool openedOnServer_ = false;

  int32_t position_ = 0;
  TPage page_;
  // The index file's page mark when page_ was copied from the cache (TIndexHandle::CopyLeaf).
  uint64_t leafCopiedAt_ = 0;
  // The walk the next one starts from: the buffer of an earlier leaf, which the next
  // walk copies its leaf into, and where a copy kept there stood (CopiedAt 0: none
  // kept): while the index file's page mark says the copy is current, the next walk's
  // descent may end inside it (DescendInCopiedLeaf).
  TLeafWalk spare_;
  // The last entry of a copy of a leaf (page_ as copied at CopiedAt) not beyond the key
  // range's end, 0 when none is: the steps of a range walk inside the leaf and the slots
  // its gathered read takes compare entry numbers, not keys. Found again after the
  // range's bounds are counted.
  struct TRangeEdge {
    uint64_t CopiedAt = 0;
    int32_t Page = 0;
    int Entry = 0;
  } rangeEdge_;
  int entry_ = 0;
  int32_t physicalRecordNo_ = 0;
  // The order the user chose: the table's handle of that index, none in record order.
  TIndexHandle* active_ = nullptr;
  // Record order's key order: the table's collation without key fields.
  TCursorIndex recordOrder_;
  bool atEnd_ = false;
  bool atBeginning_ = false;
  int32_t rangeFirst_ = 0;
  int32_t rangeLast_ = 0;
  int32_t visibleCount_ = 0;
  std::vector<uint8_t> rangeStart_;
  std::vector<uint8_t> rangeEnd_;
  bool rangeActive_ = false;
  bool bitmapNavigation_ = false;
  // The key range of the active index that holds every record the active filters
  // pass, when one of them is an indexed condition; -1 when none is known.
  TKeyRange filterBound_;
  TCountedSlots countedSlots_;
  TConditionRanges keptRanges_;
  int filterBoundIndex_ = -1;
  TRecordsBitmap visible_;
  // The place of a visible slot in record order as last counted; it holds while the
  // visible set is unchanged, so that a skip counts on from it instead of counting
  // every record before its slot again.
  struct TCountedPlace {
    int32_t Slot = 0;
    int32_t Place = 0;
    uint64_t SetChange = 0;
  };
  TCountedPlace countedPlace_;
  // Whether forward reads may copy the next record at once (CopyFollowingRecord), as
  // found for the visible set's change count and the active order it names, and the
  // run of visible slots RunFirst .. RunLast found so far for that count (empty when
  // RunLast is 0): a read within it asks the set nothing.
  struct TFollowingReads {
    uint64_t SetChange = ~uint64_t{0};
    const TIndexHandle* Order = nullptr;
    bool Allowed = false;
    int32_t RunFirst = 0;
    int32_t RunLast = 0;
  };
  TFollowingReads followingReads_;
  // A walk's steps in a row (StepAndRead from where the last one left the cursor),
  // and the slots ComingSlots found: a walk reads the records of the entries ahead
  // of it together, more of them the longer it goes on, up to kGatherLimit. A walk
  // inside a range, whose caller has said how far it reads, takes up to what one
  // request to the system reads: the records of a range of a hundred keys come in one.
  static constexpr int32_t kGatherLimit = 64;
  static constexpr int32_t kRangeGatherLimit = static_cast<int32_t>(kReadBatchPieces);
  // How many steps ahead a walk asks the memory for the records it copies.
  static constexpr int kRecordsAskedAhead = 6;
  struct TWalkSteps {
    int32_t Page = 0;
    int Entry = 0;
    int32_t InRow = 0;
  };
  TWalkSteps walkSteps_;
  std::vector<int32_t> comingSlots_;
  TRecordsBitmap inRange_;
  TRecordsBitmap live_;
  bool bitmapGuard_ = false;
  bool rangeGuard_ = false;

  std::vector<TFieldDescriptor> fields_;
  uint16_t fieldCount_ = 0;
  uint16_t recordBufferSize_ = 0;
  uint16_t physicalRecordSize_ = 0;
  bool hasConstraints_ = false;
  std::vector<std::unique_ptr<TFilter>> filters_;
  TFilterLinks filterLinks_{*this};
  // The last filter text parsed, for a filter set again with another value.
  TParsedFilterText parsedFilter_;
  TPreparedComparison preparedFilter_;
  bool hasDefaults_ = false;
  bool hasComputedFields_ = false;
  // The trees of the computed fields, referenced by handle (index + 1).
  std::vector<ExpressionHolder> computedExpressions_;
  bool computingGuard_ = false;
  bool hasAutoInc_ = false;

  TLanguageStringList stopWords_;
  CharSet256 spaceChars_;
  CharSet256 includeChars_;
  bool textParamsChanged_ = false;
  bool textParamsLoaded_ = false;
  int32_t lockedRecord_ = 0;
  // Whether this cursor took the table's checked read lock (LockForRead).
  bool holdsReadLock_ = false;
  TFileSide files_{*this};
  // Open blobs of record buffers, referenced from their fields by negated handles.
  TOpenBlobList openBlobs_;
  TBlobSide blobSide_{*this};
  // Optimistic locking: a failed post keeps failing until the edit is cancelled.
  bool modifyFailed_ = false;
  // The last edit's undo, emptied, whose memory the next edit takes (TEditUndo).
  std::unique_ptr<TKeyUndo> spareUndo_;
  int32_t remoteReadAhead_ = 1;
};

}  // namespace korvel
