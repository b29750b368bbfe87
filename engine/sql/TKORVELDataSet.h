#pragma once
// TKORVELDataSet: the dataset over one engine cursor. It lays out the record buffers
// (record image, calculated fields, record info, bookmark), moves data between fields
// and the engine's record images, posts, cancels and deletes through the cursor, and
// keeps the filters, the key buffers and the ranges of its cursor. Tables and queries
// derive from it and give the cursor (CreateCursor).
//
// Record buffer: [record image: RecordSize][calculated fields][record info: 8 bytes:
// 32-bit record number, bookmark flag][bookmark: BookmarkSize].

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TDataSet.h"

namespace korvel {
class TDataCursor;
class TFilter;
class TExpToken;
}  // namespace korvel

namespace platform {
class TField;
}

namespace korvel {

class TKORVELBlobStream;

class TKORVELDataSet : public platform::TDataSet {
 public:
  using TRecordBuffer = platform::TRecordBuffer;
  using TDataSetState = platform::TDataSetState;

  // The header before a key buffer's record image.
  static constexpr int kKeyHeaderSize = 8;
  // The six key buffers, in order.
  enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave, kKeyBufferCount };

  explicit TKORVELDataSet(platform::TComponent* owner = nullptr);
  ~TKORVELDataSet() override;

  TDataCursor* Handle() const { return cursor_; }
  bool AutoDisplayLabels() const { return autoDisplayLabels_; }
  void SetAutoDisplayLabels(bool value);
  bool CopyOnAppend() const { return copyOnAppend_; }
  void SetCopyOnAppend(bool value) { copyOnAppend_ = value; }

  // --- Framework operations answered here --------------------------------------------
  void Post() override;
  void Cancel() override;
  void SetRecNo(int recNo) override;
  int CompareBookmarks(const platform::TBookmark& a, const platform::TBookmark& b) override;
  bool BookmarkValid(const platform::TBookmark& bookmark) override;
  bool GetFieldData(platform::TField* field, void* buffer) override;
  bool GetFieldData(int fieldNo, void* buffer) override;
  void SetFieldData(platform::TField* field, const void* buffer) override;
  int GetBlobFieldData(int fieldNo, std::vector<uint8_t>& buffer) override;
  int GetBlobFieldData(int fieldNo, std::string& buffer) override;
  // Through a stream of its own on the stack: no stream object is allocated for it.
  bool SetBlobFieldData(platform::TBlobField* field, const void* bytes, size_t count) override;
  std::unique_ptr<platform::TStream> CreateBlobStream(platform::TField* field,
                                                      platform::TBlobStreamMode mode) override;
  void CloseBlob(platform::TField* field) override;
  void SetStateFieldValue(TDataSetState state, platform::TField* field, const platform::Variant& value) override;
  bool GetIsIndexField(platform::TField* field) override;
  void SetBlockReadSize(int size) override;

  // --- Filters and searching (TKORVELDataSetFilters.cpp, TKORVELDataSetLocate.cpp) -------
  void SetFilterText(const std::string& text) override;
  void SetFilterOptions(platform::TFilterOptions options) override;
  void SetFiltered(bool filtered) override;
  void SetOnFilterRecord(platform::TFilterRecordEvent handler) override;
  bool Locate(std::string_view keyFields, const platform::Variant& keyValues,
              platform::TLocateOptions options) override;
  platform::Variant Lookup(std::string_view keyFields, const platform::Variant& keyValues,
                           std::string_view resultFields) override;

  // --- Key buffers and ranges (TKORVELDataSetKeys.cpp) ---------------------------------
  void SetLinkRange(const std::vector<platform::TField*>& masterFields);
  bool SetCursorRange();
  bool ResetCursorRange();
  void EndKeyEdit(bool commit);
  platform::TField* GetIndexField(int index);
  void SetIndexField(int index, const platform::Variant& value);
  void SwitchToIndex(std::string_view indexName);
  // The key buffer's bytes: an 8-byte header (modified flag, 32-bit field count at 4),
  // then a record image.
  uint8_t* GetKeyBuffer(int index) { return keyBuffers_.at(static_cast<size_t>(index)).data(); }
  void SetKeyFields(int index, const std::vector<platform::Variant>& values);
  int IndexFieldCount() const { return indexFieldCount_; }

 protected:
  // --- Cursor life ---------------------------------------------------------------------
  // The cursor to open; the dataset owns it unless it is a statement's result cursor.
  virtual TDataCursor* CreateCursor() { return nullptr; }
  virtual void DestroyCursor();
  virtual void FreeLookupCursor() {}
  // A second cursor whose active index starts with the fields (tables give one).
  virtual TDataCursor* GetLookupCursor(std::string_view keyFields, bool caseInsensitive) { return nullptr; }
  virtual void CursorOpened() {}
  virtual void ApplyDisplayLabels();
  virtual void ApplyFieldOrigins();

  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursor_ != nullptr; }
  void InternalInitFieldDefs() override;
  // Rebuilds the field definitions from the cursor's field descriptors.
  void FieldDefsFromCursor(const TDataCursor& cursor);

  // --- Record buffers ------------------------------------------------------------------
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  platform::TGetResult GetRecord(TRecordBuffer buffer, platform::TGetMode mode, bool doCheck) override;
  bool GetCurrentRecord(TRecordBuffer buffer) override;
  // A remote cursor brings as many records per request as the dataset has buffers.
  int GetNextRecords() override;
  int GetPriorRecords() override;
  int GetRecordSize() override { return recordSize_; }
  int GetRecordCount() override;
  int GetRecNo() override;
  void InternalFirst() override;
  void InternalLast() override;
  bool IsSequenced() override;

  // --- Bookmarks -----------------------------------------------------------------------
  void InternalGotoBookmark(const uint8_t* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override;
  platform::TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, platform::TBookmarkFlag flag) override;

  // --- Editing -------------------------------------------------------------------------
  bool GetCanModify() override { return canModify_; }
  void InternalEdit() override;
  void InternalPost() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalCancel() override;
  void InternalRefresh() override;
  void DoOnNewRecord() override;

  bool FindRecord(bool restart, bool goForward) override;
  void BlockReadNext() override;

  // The record buffer the current state reads and writes; nullptr when there is none.
  TRecordBuffer GetActiveRecBuf();
  // Raises a non-zero engine code; release 3.24 names the caught text as its message.
  void CheckCursorResult(int32_t code, const std::string& message = std::string()) const;
  // The index of the key buffer the set-key state edits.
  int CurrentKeyBuffer() const { return currentKey_; }
  void SetCurrentKeyBuffer(int index) { currentKey_ = index; }
  void InitKeyBuffer(int index);

 private:
  friend class TKORVELBlobStream;

  struct RecordInfo {
    int32_t recordNumber;
    uint8_t bookmarkFlag;
  };
  RecordInfo ReadInfo(TRecordBuffer buffer) const;
  // GetBlobFieldData into a byte vector or a text alike.
  template <typename Buffer>
  int ReadBlobField(int fieldNo, Buffer& buffer);
  void WriteInfo(TRecordBuffer buffer, const RecordInfo& info) const;
  void ReadIndexInfo();
  void ClearIndexInfo();
  void ComputeBufferLayout();
  void AllocateKeyBuffers();
  void FreeKeyBuffers();
  bool IsKeyField(int fieldNo) const;
  int32_t ReadRecord(TRecordBuffer buffer, platform::TGetMode mode, std::string& message);
  // Runs `fill` with the cursor's remote read-ahead at the buffer count.
  int WithBufferReadAhead(const std::function<int()>& fill);

  // Filters (TKORVELDataSetFilters.cpp).
  TFilter* MakeExpressionFilter(const std::string& text, platform::TFilterOptions options);
  TFilter* MakeCallbackFilter();
  void InstallFilters();
  void ReplaceFilter(TFilter*& handle, TFilter* replacement);
  void ActivateFilters();
  void DeactivateFilters();
  bool RecordPassesCallback(const uint8_t* record);
  // After the engine answered that another user changed the record: read it again.
  void RefreshChangedRecord();

  // Locate (TKORVELDataSetLocate.cpp).
  bool LocateRecord(std::string_view keyFields, const platform::Variant& keyValues,
                    platform::TLocateOptions options, bool syncCursor);
  bool IndexMatchesFields(const std::vector<platform::TField*>& fields, bool caseInsensitive) const;
  bool FindByIndex(TDataCursor& cursor, const std::vector<platform::TField*>& fields,
                   const platform::Variant& keyValues, platform::TLocateOptions options);
  bool FindByScan(const std::vector<platform::TField*>& fields, const platform::Variant& keyValues,
                  platform::TLocateOptions options);
  TExpToken* BuildSearchTree(const std::vector<platform::TField*>& fields, const platform::Variant& keyValues,
                             platform::TLocateOptions options);

  void MarkCopiedBlobs();

  // Block reading.
  void FreeBlockBuffer();
  TRecordBuffer BlockRecord() const;

  TDataCursor* cursor_ = nullptr;
  int recordSize_ = 0;
  int recordInfoOffset_ = 0;
  int bookmarkOffset_ = 0;
  int recordBufferSize_ = 0;
  bool canModify_ = false;
  bool autoDisplayLabels_ = false;
  bool copyOnAppend_ = false;

  // The active index: case-insensitive, key fields, key length.
  bool indexCaseInsensitive_ = false;
  int indexFieldCount_ = 0;
  std::array<uint16_t, 16> indexFields_{};
  int indexKeyLength_ = 0;

  std::vector<uint8_t> oldValues_;
  std::array<std::vector<uint8_t>, kKeyBufferCount> keyBuffers_;
  int currentKey_ = kiLookup;

  TFilter* exprFilter_ = nullptr;
  TFilter* funcFilter_ = nullptr;
  // The record the engine asks a callback filter about, or the search record of Locate.
  TRecordBuffer filterBuffer_ = nullptr;

  std::vector<uint8_t> blockBuffer_;
  int blockCapacity_ = 0;
  int blockCount_ = 0;
  int blockIndex_ = 0;
  int64_t blockTotal_ = 0;
};

}  // namespace korvel
