#pragma once
// TDataSet: the record-buffer dataset. It keeps a ring of record buffers around the
// active record, moves through the records of a cursor that a derived class provides
// (GetRecord and the Internal... operations), runs the states of editing, posts and
// cancels, tells its data sources about every change, and holds fields, field and
// index definitions and bookmarks. A derived class lays out the record buffers and
// answers the virtual operations below; the framework never looks inside a buffer.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TComponent.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TIndexDefs.h"
#include "platform/dataset/TStream.h"
#include "platform/dataset/Variant.h"

namespace platform {

class TBlobField;
class TDataSource;
class TDataLink;

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  // A derived class calls MarkDestroying() and Close() in its own destructor: from here
  // the virtual operations no longer reach it. Being destroyed, it fires no close events.
  ~TDataSet() override;

  // --- Opening and state -------------------------------------------------------------
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool active);
  TDataSetState State() const { return state_; }
  bool Modified() const { return modified_; }
  // Inline: every move to another record checks it.
  void CheckActive() const {
    if (state_ == dsInactive) RaiseClosed();
  }
  void CheckInactive() const;
  // Posts or cancels an edit, so that the dataset browses. Inline: every move to
  // another record asks it, mostly browsing already.
  void CheckBrowseMode() {
    CheckActive();
    TellSources(deCheckBrowseMode);
    if (state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey) EndEditing();
  }

  // --- Navigation ----------------------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return activeRecord_ >= recordCount_; }
  int RecNo() { return GetRecNo(); }
  // Moves to the record with this number (a derived class gives the numbering).
  virtual void SetRecNo(int recNo) {}
  int RecordCount() { return GetRecordCount(); }
  void Refresh();
  void Resync(bool exact, bool centre);

  // --- Editing ---------------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  void UpdateRecord();
  bool CanModify() { return GetCanModify(); }

  // --- Fields and definitions -------------------------------------------------------
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Inline: a walk reads field after field by its place.
  TField* Fields(int index) const {
    if (index < 0 || index >= FieldCount()) RaiseFieldIndex();
    return fields_[static_cast<size_t>(index)];
  }
  TField* FindField(std::string_view name) const;
  // Raises "Field '%s' not found" for an unknown name.
  TField* FieldByName(std::string_view name) const;
  // The fields named in a ';'-separated list, in order; an unknown name raises.
  std::vector<TField*> GetFieldList(std::string_view names) const;
  // One field's value, or an array of the values of several (';'-separated).
  Variant FieldValues(std::string_view names) const;
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  TIndexDefs& IndexDefs() { return indexDefs_; }
  bool DefaultFields() const { return defaultFields_; }
  int CalcFieldsSize() const { return calcFieldsSize_; }
  bool AutoCalcFields() const { return autoCalcFields_; }
  void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }
  virtual void InitFieldDefs();
  virtual void UpdateIndexDefs() {}

  // --- Bookmarks ---------------------------------------------------------------------
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkAvailable();
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) { return 0; }
  virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }

  // --- Searching -----------------------------------------------------------------------
  // The filter's setters are virtual: a derived class applies the filter to its cursor
  // and calls these to store the values.
  const std::string& Filter() const { return filterText_; }
  virtual void SetFilterText(const std::string& text) { filterText_ = text; }
  virtual void SetFiltered(bool filtered) { filtered_ = filtered; }
  virtual void SetFilterOptions(TFilterOptions options) { filterOptions_ = options; }
  virtual void SetOnFilterRecord(TFilterRecordEvent handler) { onFilterRecord_ = std::move(handler); }
  bool Filtered() const { return filtered_; }
  TFilterOptions FilterOptions() const { return filterOptions_; }
  const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const { return found_; }
  virtual bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) { return false; }
  virtual Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
    return Variant();
  }

  // --- Data sources and controls --------------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ != 0; }
  // True when `source` leads (through master data sources) to this dataset.
  bool IsLinkedTo(TDataSource* source) const;
  // The data source this dataset takes its master values from (tables, queries).
  virtual TDataSource* GetDataSource() { return nullptr; }
  virtual void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
    masterFields.clear();
    detailFields.clear();
  }

  // --- Block reading -------------------------------------------------------------------
  int BlockReadSize() const { return blockReadSize_; }
  // Above 0: block-read state, where Next reads ahead in blocks (BlockReadNext) and the
  // data sources hear nothing; 0 returns to browse state.
  virtual void SetBlockReadSize(int size);

  // --- Events --------------------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
      AfterDelete, BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

  // --- Operations fields and streams reach the dataset by ---------------------------
  virtual bool GetFieldData(TField* field, void* buffer);
  // Where the field's stored value (the bytes GetFieldData copies) lies in the record
  // the state reads, for a getter that only reads them: `stored` is set to it, or to
  // nullptr for a null; valid until the record changes. False when the dataset keeps
  // no such bytes: the getter copies them with GetFieldData then.
  virtual bool StoredValueInPlace(TField* field, const uint8_t*& stored) { return false; }
  // The same answer without a call into the dataset, for one that declared where its
  // record buffers keep its data fields (SetImagePlaces): while it browses, edits or
  // inserts, the field numbered `fieldNo` is read from the active record. False when it
  // declared no place for the field or reads another record in this state: the reader
  // asks StoredValueInPlace then. Inline: a walk reads field after field.
  bool StoredInActiveImage(int fieldNo, const uint8_t*& stored) const {
    constexpr unsigned kImageStates = 1u << dsBrowse | 1u << dsEdit | 1u << dsInsert;
    const size_t index = static_cast<size_t>(fieldNo - 1);
    if (index >= imagePlaces_.size() || !(kImageStates >> state_ & 1u)) return false;
    const int place = imagePlaces_[index];
    if (place < 0) return false;
    // Browsing an empty ring reads no record; an insert into one has its buffer.
    if (IsEmpty() && (state_ == dsBrowse || buffers_.empty())) {
      stored = nullptr;
      return true;
    }
    const uint8_t* at = buffers_[static_cast<size_t>(activeRecord_)] + place;
    stored = at[0] != 0 ? at + 1 : nullptr;
    return true;
  }
  virtual bool GetFieldData(int fieldNo, void* buffer) { return false; }
  virtual void SetFieldData(TField* field, const void* buffer) {}
  // Reads a blob field's bytes into `buffer` (grown when short) and gives the size.
  virtual int GetBlobFieldData(int fieldNo, std::vector<uint8_t>& buffer);
  // The same into a text: a memo's bytes go straight into the caller's string.
  virtual int GetBlobFieldData(int fieldNo, std::string& buffer);
  // Replaces the value of a blob field of this dataset with the bytes, as a stream
  // opened for writing and written once would; false when the dataset has no such
  // write of its own (the field then writes through CreateBlobStream).
  virtual bool SetBlobFieldData(TBlobField* field, const void* bytes, size_t count) { return false; }
  // The bytes a blob field of this dataset reads now (its change not yet posted, else the
  // stored value) where the dataset keeps them whole; nullptr: the field reads through
  // CreateBlobStream. The text lives until the record or the change moves on.
  virtual const std::string* BlobFieldValue(const TBlobField* field) { return nullptr; }
  // The dataset's stream over a blob field; nullptr when the dataset has none.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) { return nullptr; }
  virtual void CloseBlob(TField* field) {}
  // Text between the dataset's character set and the OEM one (`toOem` tells which
  // way): the suite's text is GBK on both sides, so the text up to its terminating
  // zero is copied as it is, the zero included. Gives the text's length. `destination`
  // may be `source`.
  virtual int Translate(const char* source, char* destination, bool toOem);
  virtual Variant GetStateFieldValue(TDataSetState state, TField* field);
  virtual void SetStateFieldValue(TDataSetState state, TField* field, const Variant& value);
  virtual bool GetIsIndexField(TField* field) { return false; }
  // Called by the data links' owners (controls) and by fields: tells the sources.
  // The dataset's own moves, browse checks, record updates and changes of its records
  // go to the sources by TellSources, not through here.
  virtual void DataEvent(TDataEvent event, TField* field = nullptr, int info = 0);
  // Framework use: a field enters or leaves the field list.
  void AddField(TField* field);
  void RemoveField(TField* field);
  // Framework use: a data source attaches or leaves; its links changed their needs.
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  void UpdateBufferCount();
  // Framework use: the active record index inside the buffer ring, for data links.
  int ActiveRecordIndex() const { return activeRecord_; }
  void SetActiveRecordIndex(int index) { activeRecord_ = index; }
  int BufferCount() const { return bufferCount_; }
  // The most record buffers the ring holds, whatever the data links ask for.
  static constexpr int kMaxBufferCount = 1024;
  int BufferedRecordCount() const { return recordCount_; }
  // Framework use: the field definitions changed.
  virtual void DefChanged() {}

 protected:
  // --- Cursor --------------------------------------------------------------------------
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor();
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalHandleException();

  // --- Record buffers ------------------------------------------------------------------
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) {}
  virtual void InitRecord(TRecordBuffer buffer);
  virtual void ClearCalcFields(TRecordBuffer buffer) {}
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  virtual bool GetCurrentRecord(TRecordBuffer buffer) { return false; }
  virtual int GetNextRecords();
  virtual int GetPriorRecords();
  virtual int GetRecordSize() { return 0; }

  // --- Position -----------------------------------------------------------------------
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual bool IsSequenced() { return true; }

  // --- Bookmarks -----------------------------------------------------------------------
  virtual void InternalGotoBookmark(const uint8_t* bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) {}
  virtual void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) {}
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) { return bfCurrent; }
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {}
  int BookmarkSize() const { return bookmarkSize_; }
  void SetBookmarkSize(int size) { bookmarkSize_ = size; }
  // Declares where the record buffers of the browse, edit and insert states keep each
  // data field (by field number): a null flag byte, then the stored value
  // StoredValueInPlace would point at, at places[fieldNo - 1]; -1 for a field read
  // otherwise. Only a dataset whose StoredValueInPlace answers so for every such field
  // declares them; closing the dataset forgets them.
  void SetImagePlaces(std::vector<int> places) { imagePlaces_ = std::move(places); }

  // --- Editing ------------------------------------------------------------------------
  virtual bool GetCanModify() { return true; }
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // Checks the required fields; a derived class writes the record after this.
  virtual void InternalPost();
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) {}
  virtual void InternalDelete() = 0;
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void DoOnNewRecord();

  // --- Filters and searching ---------------------------------------------------------
  virtual bool FindRecord(bool restart, bool goForward) { return false; }
  void SetFound(bool found) { found_ = found; }

  // --- Block reading -----------------------------------------------------------------
  virtual void BlockReadNext() { MoveBy(1); }

  // --- Helpers for derived classes ---------------------------------------------------
  TRecordBuffer ActiveBuffer() const { return buffers_.empty() ? nullptr : buffers_[activeRecord_]; }
  TRecordBuffer TempBuffer() const { return buffers_.empty() ? nullptr : buffers_.back(); }
  TRecordBuffer CalcBuffer() const { return calcBuffer_; }
  TRecordBuffer Buffers(int index) const { return buffers_.at(index); }
  void SetState(TDataSetState state);
  // Enters a state for a short internal step without telling the data sources.
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state);
  void SetModified(bool modified) { modified_ = modified; }
  void CursorPosChanged() { currentRecord_ = -1; }
  // Positions the cursor on the active record when it stands elsewhere.
  void UpdateCursorPos();
  void ClearBuffers();
  // Allocates (or frees, from the end) record buffers until there are `count` and the
  // temporary one; 0 frees them all. For rebuilding buffers whose size changed.
  void SetBufferListSize(int count);
  // Computes the calculated fields of `buffer` (calc-fields state, OnCalcFields).
  // Inline: every record read asks it, and most datasets have no calculated fields.
  void GetCalcFields(TRecordBuffer buffer) {
    if (calcFieldsSize_ != 0 && buffer) ComputeCalcFields(buffer);
  }
  virtual void CalculateFields(TRecordBuffer buffer);
  // Default fields from the definitions; binding gives each field its number and the
  // calculated fields their offsets.
  void CreateFields();
  void DestroyFields();
  void BindFields(bool binding);
  void SetDefaultFields(bool value) { defaultFields_ = value; }
  void FreeFieldBuffers();
  void CheckCanModify();
  void CheckRequiredFields();
  // The bookmark of the record that was active when the insert or append began (empty
  // when there was none), for a new record that starts as a copy of it.
  const TBookmark& InsertOrigin() const { return insertOrigin_; }
  void DoBeforeScroll() { Fire(BeforeScroll); }
  void DoAfterScroll() { Fire(AfterScroll); }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  // Inline: a move to another record fires two events, mostly without a handler.
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  [[noreturn]] void RaiseClosed() const;
  void EndEditing();
  [[noreturn]] void RaiseFieldIndex() const;
  [[gnu::noinline]] void TellDataSources(TDataEvent event, TField* field, int info);
  // Tells the sources of an event the dataset itself does nothing on (a move, a browse
  // check, a record update or change), as DataEvent would. Inline: every move to
  // another record tells them, mostly with no source listening.
  void TellSources(TDataEvent event, int info = 0) {
    if (!dataSources_.empty() && !ControlsDisabled() && state_ != dsBlockRead) TellDataSources(event, nullptr, info);
  }
  void ComputeCalcFields(TRecordBuffer buffer);
  void DoInternalOpen();
  void SetBufferCount(int count);
  // Inline: a move to the next record moves a buffer. Neighbours (a ring of one record
  // and the temporary buffer, as a walk moves) swap places without a block move.
  void MoveBuffer(int from, int to) {
    if (from - to == 1 || to - from == 1)
      std::swap(buffers_[static_cast<size_t>(from)], buffers_[static_cast<size_t>(to)]);
    else if (from != to)
      MoveBufferFar(from, to);
  }
  void MoveBufferFar(int from, int to);
  void ActivateBuffers();
  // Puts the cursor on the record of buffer `index`. Inline: a move to the next record
  // finds it there already.
  void SetCurrentRecord(int index) {
    if (currentRecord_ != index) MoveCursorTo(index);
  }
  void MoveCursorTo(int index);
  bool GetNextRecord();
  bool GetPriorRecord();
  void BeginInsertAppend();
  void EndInsertAppend();
  // Runs an editing step; an EDatabaseError goes to the error event, which may fail
  // (re-raise), abort (silently) or retry the step.
  template <typename Operation>
  void CheckOperation(Operation operation, const TDataSetErrorEvent& errorEvent);

  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
  int disableCount_ = 0;
  bool modified_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool found_ = false;
  bool defaultFields_ = false;
  bool autoCalcFields_ = true;
  bool internalOpenComplete_ = false;
  // The ring: bufferCount_ record buffers plus one temporary buffer at the end.
  std::vector<TRecordBuffer> buffers_;
  // The buffer whose calculated fields are being computed (one of the ring's).
  TRecordBuffer calcBuffer_ = nullptr;
  int bufferCount_ = 0;
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  int bookmarkSize_ = 0;
  int calcFieldsSize_ = 0;
  int blockReadSize_ = 0;
  std::vector<TField*> fields_;
  TFieldDefs fieldDefs_;
  TIndexDefs indexDefs_;
  std::vector<TDataSource*> dataSources_;
  std::string filterText_;
  bool filtered_ = false;
  TFilterOptions filterOptions_ = 0;
  TFilterRecordEvent onFilterRecord_;
  TBookmark insertOrigin_;
  std::vector<int> imagePlaces_;  // see SetImagePlaces
};

}  // namespace platform
