/*
 * Moves bytes between a caller and one field's blob through engine calls on the record buffer that
 * was active when the stream opened. Open decides whether the stream is usable: without a buffer
 * opened_ stays false, and Read and Write then return 0. Read, Write, Seek and Truncate share
 * position_, while modified_ remembers a change until the destructor runs Release, which marks the
 * field and sends the change event.
 */
#include "engine/sql/TKORVELBlobStream.h"

#include <algorithm>
#include <climits>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/DataSetTexts.h"
#include "engine/sql/EngineCallCode.h"
#include "engine/sql/TKORVELDataSet.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/errors/ApplicationException.h"

namespace korvel {

using namespace platform;

namespace {

// The engine takes 32-bit counts: -5 becomes 0 and 3,000,000,000 becomes 2,147,483,647.
int32_t ClampCount(int64_t count) { return static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX)); }

bool InFilterOrOldValue(TDataSetState state) { return state == dsFilter || state == dsOldValue; }

}  // namespace

TKORVELBlobStream::TKORVELBlobStream(TField* field, TBlobStreamMode mode)
    : TKORVELBlobStream(dynamic_cast<TKORVELDataSet&>(*field->DataSet()), field, mode) {}

TKORVELBlobStream::TKORVELBlobStream(TKORVELDataSet& dataSet, TField* field, TBlobStreamMode mode)
    : field_(field), blobField_(dynamic_cast<TBlobField*>(field)), dataSet_(dataSet), fieldNo_(field->FieldNo()) {
  Open(mode);
  if (opened_ && mode == bmWrite) Truncate();
}

TKORVELBlobStream::TKORVELBlobStream(TKORVELDataSet& dataSet, TBlobField& field, TWholeValue)
    : field_(&field), blobField_(&field), dataSet_(dataSet), fieldNo_(field.FieldNo()) {
  // Nothing is truncated here; WriteWhole empties the blob in the same engine call that writes it.
  Open(bmWrite);
}

TKORVELBlobStream::~TKORVELBlobStream() {
  try {
    // Release calls the engine and raises a dataset event, and both may throw. An exception
    // leaving a destructor would end the program, so it goes to the application's handler.
    Release();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

bool TKORVELBlobStream::BlobMarkedModified() const { return blobField_ != nullptr && blobField_->Modified(); }

void TKORVELBlobStream::CheckWritable(TBlobStreamMode mode) const {
  if (mode == bmRead) return;
  // A read-only field is reported before the dataset's state, so it gives the same error whether
  // or not the dataset is being edited.
  if (field_->ReadOnly()) DatabaseErrorFmt(dstext::kFieldCannotBeModified, {field_->DisplayName()}, &dataSet_);
  if (dataSet_.State() != dsEdit && dataSet_.State() != dsInsert)
    DatabaseError(dstext::kNotEditing, &dataSet_);
}

void TKORVELBlobStream::Open(TBlobStreamMode mode) {
  for (bool firstTry = true;; firstTry = false) {
    buffer_ = dataSet_.GetActiveRecBuf();
    if (buffer_ == nullptr) {
      // Nothing to write into: writes would be lost, so they are refused here.
      if (mode != bmRead && dataSet_.State() != dsEdit && dataSet_.State() != dsInsert) CheckWritable(mode);
      return;
    }
    // A blob changed in this buffer is open there already.
    if (BlobMarkedModified() && !(IsRelease324() && InFilterOrOldValue(dataSet_.State()))) {
      opened_ = true;
      return;
    }
    CheckWritable(mode);
    int32_t size = 0;
    const int32_t code = EngineCallCode(
        [&] { return dataSet_.Handle()->OpenBlob(fieldNo_, buffer_, false, &size, false, false, mode == bmRead ? 1 : 2); });
    // A read that finds its record changed or deleted refreshes the record and tries once more,
    // fetching the buffer again because the refresh may replace it. On the second pass firstTry is
    // false, so the same code is raised below.
    if (code == KORVEL_KEYORRECDELETED && mode == bmRead && firstTry) {
      dataSet_.RefreshChangedRecord();
      continue;
    }
    dataSet_.Handle()->CheckFieldResult(code, field_->FieldName());
    opened_ = true;
    return;
  }
}

void TKORVELBlobStream::Release() {
  if (opened_) {
    // The mark must be set before the test below: it keeps the changed blob in the buffer for the
    // post, where an unchanged one is freed. The test mirrors the one in Open, so a blob that was
    // already changed when this stream opened is not freed here either.
    if (blobField_ != nullptr && modified_) blobField_->SetModified(true);
    if (!BlobMarkedModified() || (IsRelease324() && InFilterOrOldValue(dataSet_.State())))
      dataSet_.Handle()->FreeBlob(fieldNo_, buffer_, 0, false);
  }
  if (modified_) dataSet_.DataEvent(deFieldChange, field_);
}

int64_t TKORVELBlobStream::Read(void* buffer, int64_t count) {
  if (!opened_) return 0;
  int32_t read = 0;
  const int32_t code = EngineCallCode([&] {
    return dataSet_.Handle()->GetBlob(fieldNo_, buffer_, false, read, ClampCount(count), static_cast<uint8_t*>(buffer),
                                      position_);
  });
  // Reaching the end of the blob is no error: the bytes read before it count, and the position
  // moves by them, not by the count asked for.
  if (code == 0 || code == KORVEL_ENDOFBLOB) {
    position_ += read;
  } else if (code == KORVEL_INVALIDBLOBOFFSET) {
    read = 0;  // reading beyond the end reads nothing
  } else {
    RaiseEngineError(static_cast<uint16_t>(code));
  }
  return read;
}

int64_t TKORVELBlobStream::Write(const void* buffer, int64_t count) {
  if (!opened_) return 0;
  const int32_t bytes = ClampCount(count);
  const int32_t code = EngineCallCode([&] {
    return dataSet_.Handle()->PutBlob(fieldNo_, buffer_, false, bytes, static_cast<const uint8_t*>(buffer), position_);
  });
  dataSet_.Handle()->CheckFieldResult(code, field_->FieldName());
  // Reached only when the engine took the bytes; a failed write leaves the position and modified_
  // as they were.
  position_ += bytes;
  modified_ = true;
  return bytes;
}

int64_t TKORVELBlobStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = static_cast<int32_t>(offset); break;
    case soCurrent: position_ = static_cast<int32_t>(position_ + offset); break;
    // Size() asks the engine, so seeking from the end can raise. The new position is not held to
    // the blob's bounds; a later read beyond the end returns 0.
    case soEnd: position_ = static_cast<int32_t>(Size() + offset); break;
  }
  return position_;
}

void TKORVELBlobStream::Truncate() {
  if (!opened_) return;
  const int32_t code =
      EngineCallCode([&] { return dataSet_.Handle()->TruncateBlob(fieldNo_, buffer_, false, position_); });
  dataSet_.Handle()->CheckFieldResult(code, field_->FieldName());
  modified_ = true;
}

void TKORVELBlobStream::WriteWhole(const void* bytes, int64_t count) {
  const int32_t written = opened_ ? ClampCount(count) : 0;
  if (opened_) {
    // Once the blob was emptied it is changed, whatever happens to the write; an
    // emptying that failed is an opening that failed: the stream leaves the blob be.
    bool truncated = false;
    // Settles the stream's state on leaving the block, also when CheckFieldResult throws. Without
    // truncation opened_ becomes false, so Release neither frees nor marks the blob.
    struct Settle {
      TKORVELBlobStream& stream;
      const bool& truncated;
      ~Settle() {
        if (truncated) {
          stream.modified_ = true;
        } else {
          stream.opened_ = false;
        }
      }
    } settle{*this, truncated};
    const int32_t code = EngineCallCode([&] {
      return dataSet_.Handle()->ReplaceBlob(fieldNo_, buffer_, false, written, static_cast<const uint8_t*>(bytes),
                                            truncated);
    });
    dataSet_.Handle()->CheckFieldResult(code, field_->FieldName());
    position_ = written;
  }
  // A short write is an error here, not a smaller return value: 5 bytes on a stream that is not
  // open give written = 0 and raise, while a count of 0 passes.
  if (count != 0 && written != count) throw EStreamError("Stream write error");
}

void TKORVELBlobStream::SetSize(int64_t size) {
  // Truncate cuts at the position, so the position moves first and stays at the new size
  // afterwards.
  Seek(size, soBeginning);
  Truncate();
}

int64_t TKORVELBlobStream::Size() {
  if (!opened_) return 0;
  int32_t size = 0;
  const int32_t code = EngineCallCode([&] { return dataSet_.Handle()->GetBlobSize(fieldNo_, buffer_, false, size); });
  dataSet_.Handle()->CheckFieldResult(code, field_->FieldName());
  return size;
}

}  // namespace korvel
