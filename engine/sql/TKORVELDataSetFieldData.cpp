// Field values of TKORVELDataSet: the record buffer of each state, reading and writing
// fields through the cursor, and whole blobs.
#include <cstring>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/sql/DataSetTexts.h"
#include "engine/sql/EngineCallCode.h"
#include "engine/sql/TKORVELBlobStream.h"
#include "engine/sql/TKORVELDataSet.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/StoredForm.h"
#include "platform/dataset/TField.h"

namespace korvel {

using namespace platform;

using dstext::kFieldCannotBeModified;
using dstext::kNotEditing;

TKORVELDataSet::TRecordBuffer TKORVELDataSet::GetActiveRecBuf() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue: return ActiveBuffer();
    case dsSetKey: return keyBuffers_[currentKey_].data() + kKeyHeaderSize;
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filterBuffer_;
    case dsOldValue: return oldValues_.empty() ? nullptr : oldValues_.data();
    case dsBlockRead: return BlockRecord();
    default: return nullptr;
  }
}

bool TKORVELDataSet::GetFieldData(int fieldNo, void* buffer) {
  TRecordBuffer record = GetActiveRecBuf();
  if (record == nullptr || fieldNo <= 0) return false;
  const TFieldDescriptor& descriptor = cursor_->GetFieldDesc(fieldNo);
  bool blank = true;
  if (descriptor.FieldType == edtBlob) {
    // A blob's value is read through its stream; here only whether there is one.
    cursor_->GetFieldData(fieldNo, record, blank, nullptr);
  } else if (descriptor.FieldType == edtBytes2 && buffer != nullptr) {
    // The engine keeps Size bytes; the framework's form puts their count before them.
    std::vector<uint8_t> bytes(descriptor.PhysicalSize, 0);
    cursor_->GetFieldData(fieldNo, record, blank, bytes.data());
    StoreStored(buffer, static_cast<uint16_t>(bytes.size()));
    std::memcpy(static_cast<uint8_t*>(buffer) + 2, bytes.data(), bytes.size());
  } else {
    cursor_->GetFieldData(fieldNo, record, blank, static_cast<uint8_t*>(buffer));
  }
  return !blank;
}

bool TKORVELDataSet::GetFieldData(TField* field, void* buffer) {
  if (field->FieldNo() > 0) return GetFieldData(field->FieldNo(), buffer);
  // A calculated field: its flag byte and value after the record image.
  const TRecordBuffer record = State() == dsBlockRead ? TempBuffer() : GetActiveRecBuf();
  if (record == nullptr) return false;
  switch (State()) {
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsCalcFields:
    case dsBlockRead: {
      const uint8_t* value = record + recordSize_ + field->Offset();
      const bool present = value[0] != 0;
      if (present && buffer != nullptr) std::memcpy(buffer, value + 1, static_cast<size_t>(field->DataSize()));
      return present;
    }
    default: return true;
  }
}

void TKORVELDataSet::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields && state != dsFilter &&
      state != dsNewValue && state != dsInternalCalc)
    DatabaseError(kNotEditing, this);
  if (state == dsSetKey && (field->FieldNo() < 0 || (indexFieldCount_ > 0 && !IsKeyField(field->FieldNo()))))
    DatabaseErrorFmt("Field %s is not in the current index.", {field->DisplayName()}, this);
  TRecordBuffer record = GetActiveRecBuf();
  if (record == nullptr) DatabaseError(kNotEditing, this);
  if (field->FieldNo() < 1) {
    uint8_t* value = record + recordSize_ + field->Offset();
    value[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) std::memcpy(value + 1, buffer, static_cast<size_t>(field->DataSize()));
  } else {
    if (state == dsCalcFields) DatabaseError(kNotEditing, this);
    if (field->ReadOnly() && state != dsSetKey && state != dsFilter)
      DatabaseErrorFmt(kFieldCannotBeModified, {field->DisplayName()}, this);
    field->Validate(buffer);
    if (field->FieldKind() != fkInternalCalc) {
      const TFieldDescriptor& descriptor = cursor_->GetFieldDesc(field->FieldNo());
      if (descriptor.FieldType == edtBytes2 && buffer != nullptr) {
        std::vector<uint8_t> bytes(descriptor.PhysicalSize, 0);
        const size_t length = std::min<size_t>(LoadStored<uint16_t>(buffer), bytes.size());
        std::memcpy(bytes.data(), static_cast<const uint8_t*>(buffer) + 2, length);
        cursor_->SetFieldData(field->FieldNo(), record, false, false, bytes.data());
      } else {
        cursor_->SetFieldData(field->FieldNo(), record, false, false, static_cast<const uint8_t*>(buffer));
      }
    }
  }
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue) DataEvent(deFieldChange, field);
}

int TKORVELDataSet::GetBlobFieldData(int fieldNo, std::vector<uint8_t>& buffer) {
  return ReadBlobField(fieldNo, buffer);
}

int TKORVELDataSet::GetBlobFieldData(int fieldNo, std::string& buffer) { return ReadBlobField(fieldNo, buffer); }

template <typename Buffer>
int TKORVELDataSet::ReadBlobField(int fieldNo, Buffer& buffer) {
  const bool raises = State() != dsBlockRead;
  // The field's name is looked up only for an error's message.
  const auto check = [&](int32_t result) {
    if (raises && result != 0) cursor_->CheckFieldResult(result, cursor_->GetFieldDesc(fieldNo).Name);
  };
  TRecordBuffer record = nullptr;
  int32_t size = 0;
  int32_t code = 0;
  // A stored value goes from its chain straight into the buffer; a blob open in the
  // record buffer is read through its open blob.
  bool stored = false;
  const auto room = [&buffer](int32_t wanted) {
    if (static_cast<int64_t>(buffer.size()) < wanted) buffer.resize(static_cast<size_t>(wanted));
    return reinterpret_cast<uint8_t*>(buffer.data());
  };
  // A record changed by another user is read again once; a second change is an error.
  for (bool retried = false;; retried = true) {
    record = GetActiveRecBuf();
    if (record == nullptr) return 0;
    stored = false;
    code = EngineCallCode([&] {
      stored = cursor_->ReadStoredBlob(fieldNo, record, room, size);
      return stored ? 0 : cursor_->OpenBlob(fieldNo, record, false, &size, false, false, 1);
    });
    if (code != KORVEL_KEYORRECDELETED || retried) break;
    RefreshChangedRecord();
  }
  if (stored) return size;
  // A blob open in this buffer already (a copied record's) does not tell its size on
  // opening in every release; its size is asked for.
  if (code == 0) code = EngineCallCode([&] { return cursor_->GetBlobSize(fieldNo, record, false, size); });
  if (code != 0) {
    // A blob that cannot be opened is not an empty blob.
    cursor_->FreeBlob(fieldNo, record, 0, false);
    check(code);
    return 0;
  }
  if (size > 0) {
    int32_t read = 0;
    uint8_t* const into = room(size);
    code = EngineCallCode([&] { return cursor_->GetBlob(fieldNo, record, false, read, size, into, 0); });
    if (code == KORVEL_ENDOFBLOB) code = 0;
  }
  cursor_->FreeBlob(fieldNo, record, 0, false);
  check(code);
  return size;
}

void TKORVELDataSet::RefreshChangedRecord() {
  // An edit in progress keeps its buffer; only the cursor rereads the table.
  if (State() == dsBrowse)
    Refresh();
  else
    cursor_->Refresh();
}

std::unique_ptr<TStream> TKORVELDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (field->DataSet() == this) return std::make_unique<TKORVELBlobStream>(*this, field, mode);
  return std::make_unique<TKORVELBlobStream>(field, mode);
}

bool TKORVELDataSet::SetBlobFieldData(TBlobField* field, const void* bytes, size_t count) {
  TKORVELBlobStream stream(*this, *field, TKORVELBlobStream::TWholeValue{});
  stream.WriteWhole(bytes, static_cast<int64_t>(count));
  return true;
}

void TKORVELDataSet::CloseBlob(TField* field) {
  TRecordBuffer record = ActiveBuffer();
  if (record != nullptr && cursor_ != nullptr) cursor_->FreeBlob(field->FieldNo(), record, 0, false);
}

void TKORVELDataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  if (state == dsOldValue) DatabaseErrorFmt(kFieldCannotBeModified, {field->DisplayName()}, this);
  TDataSet::SetStateFieldValue(state, field, value);
}

bool TKORVELDataSet::GetIsIndexField(TField* field) { return field->FieldNo() > 0 && IsKeyField(field->FieldNo()); }

}  // namespace korvel
