// Opening and closing, field definitions, record buffers, reading records and
// bookmarks of TKORVELDataSet.
#include "engine/sql/TKORVELDataSet.h"

#include <cstring>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/DataSetFieldTypes.h"
#include "engine/sql/DataSetTexts.h"
#include "engine/sql/EngineCallCode.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"

namespace korvel {

using namespace platform;

namespace {
// Room for the record number (4 bytes at offset 0) and the bookmark flag (1 byte at offset 4), the
// two values that ReadInfo and WriteInfo move.
constexpr int kRecordInfoSize = 8;
}  // namespace

TKORVELDataSet::TKORVELDataSet(TComponent* owner) : TDataSet(owner) {}

TKORVELDataSet::~TKORVELDataSet() {
  MarkDestroying();
  // Virtual calls made from the base destructor no longer reach this class, so a dataset still
  // open is closed here, where CloseCursor can still destroy the cursor.
  Close();
}

void TKORVELDataSet::SetAutoDisplayLabels(bool value) {
  if (autoDisplayLabels_ == value) return;
  autoDisplayLabels_ = value;
  // Does nothing while the dataset is closed; InternalOpen applies the labels then.
  ApplyDisplayLabels();
}

// --- Cursor life ---------------------------------------------------------------------

void TKORVELDataSet::OpenCursor(bool infoQuery) {
  // The cursor must exist before the base class opens, since InternalOpen and
  // InternalInitFieldDefs read sizes and descriptors from it.
  cursor_ = CreateCursor();
  if (cursor_ == nullptr) DatabaseError(dstext::kNoTableHandle, this);
  TDataSet::OpenCursor(infoQuery);
}

void TKORVELDataSet::CloseCursor() {
  TDataSet::CloseCursor();
  if (cursor_ != nullptr) DestroyCursor();
  // Cleared for a statement's result too, which DestroyCursor leaves alive: the dataset must not
  // use it after closing.
  cursor_ = nullptr;
}

void TKORVELDataSet::DestroyCursor() {
  // A statement's result cursor belongs to its statement.
  if (cursor_->StatementResult()) return;
  cursor_->Close(1);
  delete cursor_;
}

void TKORVELDataSet::InternalOpen() {
  if (cursor_ == nullptr) return;
  // The order of these steps matters. Record and bookmark sizes come from the cursor first, the
  // definitions come before the fields made from them, and the fields must be bound before labels
  // and origins are applied by field number. The buffer layout needs all the sizes, and the old
  // values and key buffers are allocated last from them.
  recordSize_ = cursor_->RecordBufferSize();
  SetBookmarkSize(cursor_->GetKeySize());
  canModify_ = !cursor_->ReadOnly();
  // Clearing the mark makes Update read the definitions from this cursor instead of taking earlier
  // ones as current.
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  ReadIndexInfo();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  ApplyDisplayLabels();
  ApplyFieldOrigins();
  ComputeBufferLayout();
  oldValues_.assign(static_cast<size_t>(recordBufferSize_), 0);
  AllocateKeyBuffers();
  cursor_->SetToBegin();
  CursorOpened();
  InstallFilters();
}

void TKORVELDataSet::InternalClose() {
  // The cursor drops its filters when it closes.
  exprFilter_ = nullptr;
  funcFilter_ = nullptr;
  FreeKeyBuffers();
  oldValues_.clear();
  // The reverse of opening: fields are unbound before the automatically created ones are
  // destroyed. Fields that were not created by InternalOpen stay.
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  ClearIndexInfo();
}

void TKORVELDataSet::ComputeBufferLayout() {
  // A buffer holds the record, the calculated fields, the record info and the bookmark, in that
  // order. With a record of 100 bytes, 20 of calculated fields and a bookmark of 12, the info
  // starts at 120, the bookmark at 128, and the buffer takes 140.
  recordInfoOffset_ = recordSize_ + CalcFieldsSize();
  bookmarkOffset_ = recordInfoOffset_ + kRecordInfoSize;
  recordBufferSize_ = bookmarkOffset_ + BookmarkSize();
}

void TKORVELDataSet::ReadIndexInfo() {
  // Cleared first, so that without a cursor, or for a statement's result, the field count stays 0
  // and IsKeyField answers false for every field.
  ClearIndexInfo();
  if (cursor_ == nullptr || cursor_->StatementResult()) return;
  const TIndexDescriptor index = cursor_->GetIndexDesc(cursor_->GetIndexNumber());
  indexCaseInsensitive_ = index.CaseInsensitive;
  // Capped at the size of indexFields_, so the loop below cannot write past the array.
  indexFieldCount_ = std::min<int>(index.FieldCount, static_cast<int>(indexFields_.size()));
  for (int i = 0; i < indexFieldCount_; ++i) indexFields_[i] = index.FieldNumbers[i];
  indexKeyLength_ = index.KeyLength;
}

void TKORVELDataSet::ClearIndexInfo() {
  indexCaseInsensitive_ = false;
  indexFieldCount_ = 0;
  indexFields_.fill(0);
  indexKeyLength_ = 0;
}

bool TKORVELDataSet::IsKeyField(int fieldNo) const {
  for (int i = 0; i < indexFieldCount_; ++i)
    if (indexFields_[i] == fieldNo) return true;
  return false;
}

// --- Field definitions -------------------------------------------------------------

void TKORVELDataSet::InternalInitFieldDefs() {
  if (cursor_ != nullptr) {
    FieldDefsFromCursor(*cursor_);
  } else {
    FieldDefs().Clear();
  }
}

void TKORVELDataSet::FieldDefsFromCursor(const TDataCursor& cursor) {
  FieldDefs().Clear();
  // Descriptors are numbered from 1. Skipped ones still use up their number: if the second of
  // three is hidden, the definitions get field numbers 1 and 3.
  for (int n = 1; n <= cursor.GetFieldCount(); ++n) {
    const TFieldDescriptor& descriptor = cursor.GetFieldDesc(n);
    if (descriptor.Hidden != 0) continue;
    const TDataSetFieldShape shape = DataSetFieldShape(descriptor);
    if (shape.type == ftUnknown) continue;
    // A name the list holds already gets a counter: "NAME_1", "NAME_2", ...
    std::string name = descriptor.Name;
    // The suffix is built from the descriptor's own name each time and tested again: after "NAME"
    // and "NAME_1", another "NAME" becomes "NAME_2".
    for (int counter = 1; FieldDefs().IndexOf(name) >= 0; ++counter)
      name = descriptor.Name + "_" + std::to_string(counter);
    TFieldDef& def = FieldDefs().AddFieldDef();
    def.Name = name;
    // The cursor reads fields by their place in its list. A table's descriptors are
    // numbered by place too, but a live SQL result over some columns keeps their
    // table numbers, which name other places or none.
    def.FieldNo = n;
    def.DataType = shape.type;
    def.Size = shape.size;
    def.Precision = shape.precision;
    def.Required = descriptor.Required != 0;
    def.InternalCalcField = false;
  }
}

namespace {
bool TakesDescriptorTexts(const TField* field) {
  const TFieldKind kind = field->FieldKind();
  // Descriptors start at 1, so a field without a positive number has none to look up; the callers
  // pass the number straight to GetFieldDesc.
  return field->FieldNo() > 0 && (kind == fkData || kind == fkInternalCalc || kind == fkAggregate);
}
}  // namespace

void TKORVELDataSet::ApplyDisplayLabels() {
  if (!autoDisplayLabels_ || cursor_ == nullptr) return;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields(i);
    if (!TakesDescriptorTexts(field)) continue;
    const std::string& description = cursor_->GetFieldDesc(field->FieldNo()).Description;
    // A column without a description keeps the label it has.
    if (!description.empty()) field->SetDisplayLabel(description);
  }
}

void TKORVELDataSet::ApplyFieldOrigins() {
  if (cursor_ == nullptr) return;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields(i);
    if (TakesDescriptorTexts(field)) field->SetOrigin(cursor_->GetFieldDesc(field->FieldNo()).OriginName);
  }
}

// --- Record buffers ------------------------------------------------------------------

TKORVELDataSet::TRecordBuffer TKORVELDataSet::AllocRecordBuffer() {
  // The trailing parentheses zero the buffer. Its size comes from ComputeBufferLayout, so that
  // must have run before.
  return new uint8_t[static_cast<size_t>(recordBufferSize_)]();
}

void TKORVELDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TKORVELDataSet::InternalInitRecord(TRecordBuffer buffer) { cursor_->InitRecord(buffer); }

void TKORVELDataSet::InitRecord(TRecordBuffer buffer) {
  TDataSet::InitRecord(buffer);
  // A new record has no number yet. The flag bfInserted also makes GetCurrentRecord refuse it,
  // since the cursor has no such record to read.
  WriteInfo(buffer, {-1, bfInserted});
}

void TKORVELDataSet::ClearCalcFields(TRecordBuffer buffer) {
  // The calculated fields lie between the record and the record info, so clearing them touches
  // neither.
  std::memset(buffer + recordSize_, 0, static_cast<size_t>(CalcFieldsSize()));
}

TKORVELDataSet::RecordInfo TKORVELDataSet::ReadInfo(TRecordBuffer buffer) const {
  RecordInfo info{};
  // Copied bytewise because the offset depends on the record's size and need not be aligned for an
  // integer.
  std::memcpy(&info.recordNumber, buffer + recordInfoOffset_, 4);
  info.bookmarkFlag = buffer[recordInfoOffset_ + 4];
  return info;
}

void TKORVELDataSet::WriteInfo(TRecordBuffer buffer, const RecordInfo& info) const {
  std::memcpy(buffer + recordInfoOffset_, &info.recordNumber, 4);
  buffer[recordInfoOffset_ + 4] = info.bookmarkFlag;
}

void TKORVELDataSet::AllocateKeyBuffers() {
  for (int i = 0; i < kKeyBufferCount; ++i) {
    // Each key buffer is a header followed by a whole record, so key values sit at their record
    // offsets after kKeyHeaderSize.
    keyBuffers_[i].assign(static_cast<size_t>(kKeyHeaderSize + recordSize_), 0);
    InitKeyBuffer(i);
  }
  currentKey_ = kiLookup;
}

void TKORVELDataSet::FreeKeyBuffers() {
  for (auto& buffer : keyBuffers_) buffer.clear();
}

void TKORVELDataSet::InitKeyBuffer(int index) {
  // An index out of range throws std::out_of_range. The whole buffer is zeroed, header included,
  // and then the cursor sets the record part to its own cleared state; buffers emptied by
  // FreeKeyBuffers are left alone.
  std::vector<uint8_t>& buffer = keyBuffers_.at(static_cast<size_t>(index));
  std::fill(buffer.begin(), buffer.end(), 0);
  if (cursor_ != nullptr && !buffer.empty()) cursor_->ClearRecordBuffer(buffer.data() + kKeyHeaderSize);
}

// --- Reading records -----------------------------------------------------------------

void TKORVELDataSet::CheckCursorResult(int32_t code, const std::string& message) const {
  if (code == 0) return;
  // Only release 3.24 passes on the text that ReadRecord caught; otherwise the cursor gets the
  // code alone.
  if (IsRelease324())
    cursor_->CheckResult(code, message);
  else
    cursor_->CheckResult(code);
}

// The engine's answer as a code: 0, 8705 at the beginning, 8706 at the end, or the
// code of what was raised (with its text in `message`).
int32_t TKORVELDataSet::ReadRecord(TRecordBuffer buffer, TGetMode mode, std::string& message) {
  return EngineCallCode(
      [&] {
        switch (mode) {
          case gmCurrent: return cursor_->GetCurrentRecord(buffer, false);
          case gmNext: return cursor_->GetNextRecord(buffer);
          default: return cursor_->GetPriorRecord(buffer);
        }
      },
      &message);
}

TGetResult TKORVELDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  if (cursor_ == nullptr) return grError;
  std::string message;
  const int32_t code = ReadRecord(buffer, mode, message);
  switch (code) {
    case 0: {
      // Written before GetCalcFields, because GetRecNo takes the record number from the buffer's
      // info while fields are being calculated.
      WriteInfo(buffer, {cursor_->GetRecNo(), bfCurrent});
      GetCalcFields(buffer);
      const std::vector<uint8_t> bookmark = cursor_->GetBookmark();
      // The bookmark area has a fixed size, so a shorter bookmark is padded with zeros and a
      // longer one cut: 9 bytes in an area of 12 leave the last 3 zero.
      std::memset(buffer + bookmarkOffset_, 0, static_cast<size_t>(BookmarkSize()));
      std::memcpy(buffer + bookmarkOffset_, bookmark.data(), std::min<size_t>(bookmark.size(), BookmarkSize()));
      return grOK;
    }
    case KORVEL_BOF: return grBOF;
    case KORVEL_EOF: return grEOF;
    default:
      // With doCheck the failure is normally raised here; without it the caller learns of it only
      // through grError.
      if (doCheck) CheckCursorResult(code, message);
      return grError;
  }
}

bool TKORVELDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  if (cursor_ == nullptr || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  // The cursor may stand on another record than the active one, for instance after filling
  // buffers, so it is moved there before reading.
  UpdateCursorPos();
  return cursor_->GetCurrentRecord(buffer, false) == 0;
}

int TKORVELDataSet::GetNextRecords() {
  return WithBufferReadAhead([this] { return TDataSet::GetNextRecords(); });
}

int TKORVELDataSet::GetPriorRecords() {
  return WithBufferReadAhead([this] { return TDataSet::GetPriorRecords(); });
}

int TKORVELDataSet::WithBufferReadAhead(const std::function<int()>& fill) {
  if (cursor_ == nullptr) return fill();
  // While the buffers are filled, the cursor reads ahead as many records as the dataset buffers.
  // The earlier setting is put back on success and on failure, so it does not leak into later
  // reads.
  const int32_t before = cursor_->RemoteReadAhead();
  cursor_->SetRemoteReadAhead(BufferCount());
  try {
    const int fetched = fill();
    cursor_->SetRemoteReadAhead(before);
    return fetched;
  } catch (...) {
    cursor_->SetRemoteReadAhead(before);
    throw;
  }
}

int TKORVELDataSet::GetRecordCount() {
  CheckActive();
  return cursor_ != nullptr ? cursor_->GetRecordCount() : 0;
}

int TKORVELDataSet::GetRecNo() {
  CheckActive();
  // An empty dataset's active buffer still holds the last record read (one deleted or
  // filtered away since): it names no record.
  if (State() != dsCalcFields && IsEmpty()) return -1;
  // While fields are calculated, the record in question is the one in the calc buffer, which need
  // not be the active one.
  const TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  return buffer != nullptr ? ReadInfo(buffer).recordNumber : -1;
}

void TKORVELDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // Asking for the current number moves nothing and fires no scroll events.
  if (recNo == GetRecNo()) return;
  DoBeforeScroll();
  cursor_->SetToRecNo(recNo);
  // The cursor has moved on its own, so the record buffers are filled again around its new place
  // before the after-scroll event sees them.
  Resync(true, true);
  DoAfterScroll();
}

void TKORVELDataSet::InternalFirst() { cursor_->SetToBegin(); }

void TKORVELDataSet::InternalLast() { cursor_->SetToEnd(); }

bool TKORVELDataSet::IsSequenced() {
  if (cursor_ == nullptr) return false;
  // Record order and active filters leave record numbers without a sequence.
  if (cursor_->IsRecordOrder() || cursor_->HasActiveFilter()) return false;
  return !(cursor_->StatementResult() && cursor_->StatementSource());
}

// --- Bookmarks -----------------------------------------------------------------------

void TKORVELDataSet::InternalGotoBookmark(const uint8_t* bookmark) {
  // The pointer carries no length: it must give at least BookmarkSize() bytes.
  cursor_->SetToBookmark(std::vector<uint8_t>(bookmark, bookmark + BookmarkSize()), false, false);
}

// Uses the bookmark that GetRecord stored in the buffer, so the buffer must have been filled or
// given one through SetBookmarkData.
void TKORVELDataSet::InternalSetToRecord(TRecordBuffer buffer) { InternalGotoBookmark(buffer + bookmarkOffset_); }

void TKORVELDataSet::GetBookmarkData(TRecordBuffer buffer, uint8_t* data) {
  std::memcpy(data, buffer + bookmarkOffset_, static_cast<size_t>(BookmarkSize()));
}

void TKORVELDataSet::SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) {
  // A null pointer clears the stored bookmark to zeros.
  if (data == nullptr)
    std::memset(buffer + bookmarkOffset_, 0, static_cast<size_t>(BookmarkSize()));
  else
    std::memcpy(buffer + bookmarkOffset_, data, static_cast<size_t>(BookmarkSize()));
}

TBookmarkFlag TKORVELDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[recordInfoOffset_ + 4]);
}

void TKORVELDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[recordInfoOffset_ + 4] = flag;
}

int TKORVELDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Two empty bookmarks are equal, and an empty one sorts after any other. Without a cursor two
  // non-empty bookmarks cannot be ordered, which the answer 2 tells the caller.
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return 1;
  if (b.empty()) return -1;
  if (cursor_ == nullptr) return 2;
  // The cursor compares whole keys of its order; a bookmark of another order is padded
  // or cut to that size so that nothing is read beyond it.
  TBookmark first = a;
  TBookmark second = b;
  first.resize(static_cast<size_t>(BookmarkSize()));
  second.resize(static_cast<size_t>(BookmarkSize()));
  const int result = cursor_->CompareBookmarks(first.data(), second.data());
  // A 2 from the cursor counts as equal, unlike the 2 returned above. Other answers are reduced to
  // their sign, so -7 becomes -1.
  if (result == 2) return 0;
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool TKORVELDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (cursor_ == nullptr || static_cast<int>(bookmark.size()) != BookmarkSize()) return false;
  // The test really moves the cursor to the bookmark, so the dataset is told first that the cursor
  // no longer stands where it left it. A bookmark of the wrong size is refused before that and
  // moves nothing.
  CursorPosChanged();
  return cursor_->SetToBookmark(bookmark, false, false);
}

}  // namespace korvel
