/*
 * Serves the dataset framework from two parallel vectors, rows and ids, with position_ as the
 * cursor into both. GetRecord moves the cursor and copies a row into a record buffer; field access
 * then works on the buffer that BufferForState picks, and InternalPost copies the image back. Blob
 * contents travel apart from the image and wait in pendingBlobs_ until a post or cancel. A row and
 * its id must be added and removed together, because an index into one is used on the other.
 */
#pragma once
// A small dataset over rows held in memory, for testing the framework: each record
// buffer is the record image (per column a null flag byte and the stored value), the
// calculated-fields area, then the row id and the bookmark flag. The bookmark is the
// row id. Optional failures let tests drive the error events.

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TRowIdDataSet.h"
#include "platform/errors/EDatabaseError.h"

namespace platform::testing {

// The meaning of size depends on the type, since it is handed on both to FieldDataSize and to the
// field definition.
struct Column {
  std::string name;
  TFieldType type;
  int size = 0;
  bool required = false;
};

// Rows and committed blobs survive Close, so a reopened dataset shows the same data.
class MemoryDataSet : public TRowIdDataSet {
 public:
  explicit MemoryDataSet(std::vector<Column> columns, TComponent* owner = nullptr)
      : TRowIdDataSet(owner), columns_(std::move(columns)) {
    for (const Column& c : columns_) {
      // The offset is that of the null flag, and the value starts one byte later. A string of size
      // 10 takes 1 + 11 bytes, so the column after it starts 12 further on.
      offsets_.push_back(imageSize_);
      imageSize_ += 1 + FieldDataSize(c.type, c.size);
    }
  }
  ~MemoryDataSet() override {
    // Closing has to happen here: once this destructor has finished, virtual calls no longer reach
    // InternalClose of this class.
    MarkDestroying();
    Close();
  }

  // Rows as record images; ids give stable bookmarks.
  std::vector<std::vector<uint8_t>> rows;
  std::vector<int32_t> ids;
  // Called before an edit, post or delete reaches the rows ("edit", "post",
  // "delete"); may throw EDatabaseError.
  std::function<void(const std::string&)> failBefore;
  bool readOnly = false;

  // Returns -1 when there is no record. Ids given out by the dataset start at 1.
  int32_t ActiveRowId() { return IsEmpty() ? -1 : Info(ActiveBuffer()).id; }
  // Row ids of the buffered records, in ring order.
  std::vector<int32_t> BufferedIds() {
    std::vector<int32_t> result;
    for (int i = 0; i < BufferedRecordCount(); ++i) result.push_back(Info(Buffers(i)).id);
    return result;
  }
  TDataSource* masterSource = nullptr;
  int defChanges = 0;
  void DefChanged() override { ++defChanges; }
  TDataSource* GetDataSource() override { return masterSource; }
  // Adds a row of zero bytes, so its columns read as null. It raises no event and refreshes no
  // buffers, but works on a closed dataset because the image size is known from construction.
  int32_t AddRow() {
    rows.emplace_back(static_cast<size_t>(imageSize_), 0);
    ids.push_back(nextId_);
    return nextId_++;
  }
  using TDataSet::Buffers;
  using TDataSet::Resync;

 protected:
  int BufferSize() { return InfoOffset() + static_cast<int>(sizeof(RecordInfo)); }

  void InternalOpen() override {
    open_ = true;
    // Marking the definitions stale makes Update rebuild them from columns_. That must come before
    // CreateFields, and the fields must exist before they are bound.
    FieldDefs().SetUpdated(false);
    FieldDefs().Update();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(4);
    oldValues_ = AllocRecordBuffer();
    // One before the first row, so the first step forward lands on row 0.
    position_ = -1;
  }
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FreeRecordBuffer(oldValues_);
    open_ = false;
  }
  bool IsCursorOpen() const override { return open_; }
  void InternalInitFieldDefs() override {
    // Cleared first, or rereading would add the columns a second time.
    FieldDefs().Clear();
    for (const Column& c : columns_) FieldDefs().Add(c.name, c.type, c.size, c.required);
  }
  // Zeroed memory means that the null flags of a new buffer start as null.
  TRecordBuffer AllocRecordBuffer() override { return static_cast<TRecordBuffer>(std::calloc(BufferSize() + 64, 1)); }

  bool Accepted(int index) {
    if (!Filtered() || !OnFilterRecord()) return true;
    return Accepts(index);
  }
  // Runs the filter handler on one stored row, even when filtering is off, and needs a handler to
  // be set. The temporary dsFilter state makes field reads go to filterRow_ instead of the active
  // buffer. A handler that leaves accept alone keeps the row.
  bool Accepts(int index) {
    filterRow_ = rows[index].data();
    bool accept = true;
    const TDataSetState saved = SetTempState(dsFilter);
    OnFilterRecord()(*this, accept);
    RestoreState(saved);
    return accept;
  }
  // gmCurrent reads in place and fails if the row is gone or filtered out; the other modes step
  // until a row is accepted. With three rows, the middle one refused and the cursor on 0, gmNext
  // goes to 2. Running off an end parks the cursor just outside, so that a step back returns the
  // outermost accepted row.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override {
    const int n = static_cast<int>(rows.size());
    if (mode == gmCurrent) {
      if (position_ < 0 || position_ >= n || !Accepted(position_)) return grError;
    } else if (mode == gmNext) {
      do ++position_;
      while (position_ < n && !Accepted(position_));
      if (position_ >= n) {
        position_ = n;
        return grEOF;
      }
    } else {
      do --position_;
      while (position_ >= 0 && !Accepted(position_));
      if (position_ < 0) {
        position_ = -1;
        return grBOF;
      }
    }
    std::memcpy(buffer, rows[position_].data(), imageSize_);
    // Set before the calculated fields, because GetRecNo reads the id and flag from the
    // calculation buffer while they are computed.
    Info(buffer) = {ids[position_], bfCurrent};
    GetCalcFields(buffer);
    return grOK;
  }
  int GetRecordCount() override {
    CheckActive();
    int count = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) count += Accepted(i);
    return count;
  }
  // Counts accepted rows from 1 up to the record's id, so with the second of three rows filtered
  // out the third is number 2. An empty dataset and a record not yet posted give -1.
  int GetRecNo() override {
    CheckActive();
    TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (IsEmpty() || Info(buffer).flag != bfCurrent) return -1;
    int number = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      number += Accepted(i);
      if (ids[i] == Info(buffer).id) return number;
    }
    return -1;
  }

 public:
  void SetRecNo(int recNo) override {
    CheckBrowseMode();
    int number = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      number += Accepted(i);
      // The second test matters for recNo 0, which equals the count while leading rows are
      // refused. A number that no row has moves nothing and raises no scroll event.
      if (number == recNo && Accepted(i)) {
        DoBeforeScroll();
        position_ = i;
        Resync(true, true);
        DoAfterScroll();
        return;
      }
    }
  }

 protected:
  void InternalFirst() override { position_ = -1; }
  void InternalLast() override { position_ = static_cast<int>(rows.size()); }

  int IndexOfId(int32_t id) const override {
    for (int i = 0; i < static_cast<int>(ids.size()); ++i)
      if (ids[i] == id) return i;
    return -1;
  }
 protected:
  bool GetCanModify() override { return !readOnly; }
  void InternalEdit() override {
    if (failBefore) failBefore("edit");
    // Keeps the stored image from before the edit, which field reads in the dsOldValue state
    // return.
    std::memcpy(oldValues_, rows[position_].data(), imageSize_);
  }
  void InternalPost() override {
    TDataSet::InternalPost();
    // Called before rows or blobs are touched, so a post that fails here leaves the stored data as
    // it was.
    if (failBefore) failBefore("post");
    TRecordBuffer buffer = ActiveBuffer();
    if (State() == dsEdit) {
      std::memcpy(rows[position_].data(), buffer, imageSize_);
      CommitBlobs(ids[position_]);
      return;
    }
    int at = static_cast<int>(rows.size());
    if (Info(buffer).flag == bfBOF) at = 0;
    // An inserting buffer still carries the id of the row it goes in front of. With ids 1, 2, 3
    // and an insert before 2, the new row gets index 1 and id 4, giving 1, 4, 2, 3. The lookup
    // must precede the line that overwrites that id; an id not found puts the row at the start.
    if (Info(buffer).flag == bfInserted) at = std::max(0, IndexOfId(Info(buffer).id));
    rows.insert(rows.begin() + at, std::vector<uint8_t>(buffer, buffer + imageSize_));
    ids.insert(ids.begin() + at, nextId_);
    Info(buffer).id = nextId_++;
    position_ = at;
    CommitBlobs(Info(buffer).id);
  }
  // Pending blobs are keyed by field number alone, as they belong to the one record being edited.
  // The row id is added here because an inserted row has none until it is posted.
  void CommitBlobs(int32_t id) {
    for (auto& [fieldNo, bytes] : pendingBlobs_) blobs[{id, fieldNo}] = bytes;
    pendingBlobs_.clear();
  }
  void InternalCancel() override { pendingBlobs_.clear(); }
  void InternalDelete() override {
    if (failBefore) failBefore("delete");
    rows.erase(rows.begin() + position_);
    ids.erase(ids.begin() + position_);
  }
  // Searches by the handler even when filtering is off; without a handler the next row in that
  // direction matches. A restart begins just outside the rows so that the first or last one is
  // tried too. The cursor moves and the buffers are refreshed only on a match.
  bool FindRecord(bool restart, bool goForward) override {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    CursorPosChanged();
    const int n = static_cast<int>(rows.size());
    if (restart) position_ = goForward ? -1 : n;
    for (int i = position_ + (goForward ? 1 : -1); i >= 0 && i < n; i += goForward ? 1 : -1) {
      if (!OnFilterRecord() || Accepts(i)) {
        position_ = i;
        SetFound(true);
        break;
      }
    }
    if (Found()) {
      Resync(true, true);
      DoAfterScroll();
    }
    return Found();
  }

 public:
  // Committed blob contents by (row id, field number); changes wait in pendingBlobs_
  // until the record is posted.
  std::map<std::pair<int32_t, int>, std::string> blobs;
  int closedBlobs = 0;

  // Collects the content in memory and hands it over when destroyed, so a write takes effect only
  // once the stream is released. The dataset and field must still exist then.
  class BlobStream : public TMemoryStream {
   public:
    BlobStream(MemoryDataSet& ds, TBlobField& field, bool write) : ds_(ds), field_(field), write_(write) {}
    ~BlobStream() override {
      if (!write_) return;
      ds_.pendingBlobs_[field_.FieldNo()].assign(Bytes().begin(), Bytes().end());
      field_.SetModified(true);
      ds_.DataEvent(deFieldChange, &field_);
    }

   private:
    MemoryDataSet& ds_;
    TBlobField& field_;
    bool write_;
  };
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override {
    auto& blob = static_cast<TBlobField&>(*field);
    if (mode != bmRead && State() != dsEdit && State() != dsInsert) DatabaseError(dbtext::kNotEditing, this);
    auto stream = std::make_unique<BlobStream>(*this, blob, mode != bmRead);
    std::string content;
    // A modified blob is read from the pending content, otherwise from the committed one. A newly
    // inserted record has neither and starts empty.
    if (blob.Modified())
      content = pendingBlobs_[field->FieldNo()];
    else if (!IsEmpty() && Info(ActiveBuffer()).flag == bfCurrent)
      content = blobs[{Info(ActiveBuffer()).id, field->FieldNo()}];
    // A pure write starts from nothing, while the other modes start with the existing content. The
    // position is then set back because filling the stream moved it to the end.
    if (mode != bmWrite) stream->Write(content.data(), static_cast<int64_t>(content.size()));
    stream->SetPosition(0);
    return stream;
  }
  void CloseBlob(TField* field) override {
    ++closedBlobs;
    pendingBlobs_.erase(field->FieldNo());
  }

  // Picks the record image that field access works on in the present state. Null means there is no
  // record, which GetFieldData reports as a null value.
  TRecordBuffer BufferForState() {
    switch (State()) {
      case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
      case dsEdit:
      case dsInsert:
      case dsNewValue: return ActiveBuffer();
      case dsCalcFields: return CalcBuffer();
      case dsFilter: return filterRow_;
      case dsOldValue: return oldValues_;
      default: return nullptr;
    }
  }
  // Returns false for null. The buffer may be null just to ask whether there is a value; otherwise
  // it must hold the field's data size.
  bool GetFieldData(TField* field, void* buffer) override {
    TRecordBuffer record = BufferForState();
    if (!record) return false;
    if (IsBlobFieldType(field->DataType())) return !blobs[{Info(record).id, field->FieldNo()}].empty();
    const uint8_t* at = FieldAt(record, *field);
    if (at[0] == 0) return false;
    if (buffer) std::memcpy(buffer, at + 1, field->DataSize());
    return true;
  }
  void SetFieldData(TField* field, const void* buffer) override {
    const TDataSetState state = State();
    if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsFilter && state != dsNewValue)
      DatabaseError(dbtext::kNotEditing, this);
    // While calculated fields are computed, data fields, which are numbered from 1, cannot be
    // written.
    if (field->FieldNo() > 0 && state == dsCalcFields) DatabaseError(dbtext::kNotEditing, this);
    // Validation comes before the record is touched, so a rejected value leaves the old one in
    // place.
    field->Validate(buffer);
    TRecordBuffer record = BufferForState();
    uint8_t* at = FieldAt(record, *field);
    at[0] = buffer ? 1 : 0;
    // Clearing first means that a null value leaves none of the old bytes behind.
    std::memset(at + 1, 0, field->DataSize());
    if (buffer) std::memcpy(at + 1, buffer, field->DataSize());
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue) DataEvent(deFieldChange, field);
  }

 private:
  std::vector<Column> columns_;
  bool open_ = false;
  // Only grows, so the id of a deleted row is not given to another and an old bookmark cannot land
  // on the wrong row.
  int32_t nextId_ = 1;
  TRecordBuffer oldValues_ = nullptr;
  // Points into rows, so it holds good only until the rows change.
  uint8_t* filterRow_ = nullptr;
  std::map<int, std::string> pendingBlobs_;
};

}  // namespace platform::testing
