// Fields, definitions, calculated fields and field values of TDataSet.
#include <algorithm>
#include <string>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TStream.h"
#include "platform/text/Gbk.h"

namespace platform {

void TDataSet::RaiseFieldIndex() const { DatabaseError(dbtext::kFieldIndexError, this); }

TField* TDataSet::FindField(std::string_view name) const {
  // The usual spelling is found by its bytes before any name is compared with letters
  // folded: no two fields' names differ in case alone (AddField refuses that), so the
  // field found is the same either way.
  for (TField* field : fields_) {
    const std::string& own = field->FieldName();
    // Names of one length are mostly told apart by their first byte.
    if (own.size() == name.size() && (name.empty() || own[0] == name[0]) && own == name) return field;
  }
  for (TField* field : fields_)
    if (GbkSameTextIgnoreAsciiCase(field->FieldName(), name)) return field;
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const {
  if (TField* field = FindField(name)) return field;
  DatabaseErrorFmt(dbtext::kFieldNotFound, {name}, this);
}

std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> list;
  size_t start = 0;
  while (start <= names.size()) {
    const size_t end = std::min(names.find(';', start), names.size());
    const std::string_view name = TrimText(names.substr(start, end - start));
    if (!name.empty()) list.push_back(FieldByName(name));
    start = end + 1;
  }
  return list;
}

Variant TDataSet::FieldValues(std::string_view names) const {
  const std::vector<TField*> list = GetFieldList(names);
  if (list.size() == 1) return list[0]->AsVariant();
  std::vector<Variant> values;
  for (TField* field : list) values.push_back(field->AsVariant());
  return Variant(std::move(values));
}

void TDataSet::AddField(TField* field) {
  if (std::find(fields_.begin(), fields_.end(), field) != fields_.end()) return;
  if (!field->FieldName().empty() && FindField(field->FieldName()))
    DatabaseErrorFmt(dbtext::kDuplicateFieldName, {field->FieldName()}, this);
  fields_.push_back(field);
  FreeNotification(field);
}

void TDataSet::RemoveField(TField* field) {
  auto it = std::find(fields_.begin(), fields_.end(), field);
  if (it == fields_.end()) return;
  fields_.erase(it);
  RemoveFreeNotification(field);
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
    if (def.DataType == ftUnknown) continue;
    TField* field = def.CreateField(this);
    try {
      field->SetDataSet(this);
    } catch (...) {
      delete field;
      throw;
    }
  }
}

void TDataSet::DestroyFields() {
  // Only the fields the dataset made (and owns) go; fields made in code stay.
  for (TField* field : std::vector<TField*>(fields_))
    if (field->Owner() == this) delete field;
}

void TDataSet::BindFields(bool binding) {
  calcFieldsSize_ = 0;
  for (TField* field : fields_) {
    if (!binding) {
      field->Bind(0, 0);
      continue;
    }
    if (field->FieldKind() == fkData) {
      const TFieldDef& def = fieldDefs_.Find(field->FieldName());
      if (def.DataType != field->DataType())
        DatabaseErrorFmt(dbtext::kFieldTypeMismatch,
                         {field->DisplayName(), FieldTypeName(field->DataType()), FieldTypeName(def.DataType)}, this);
      // The dataset lays its record out by the definition's size: a field declared
      // wider would read past its place into the next field's bytes, and write over them.
      if (field->DataSize() != FieldDataSize(def.DataType, def.Size))
        DatabaseErrorFmt(dbtext::kFieldSizeMismatch,
                         {field->DisplayName(), std::to_string(def.Size), std::to_string(field->Size())}, this);
      field->Bind(def.FieldNo, 0);
    } else {
      // Calculated values live after the record: one flag byte, then the value.
      field->Bind(-1, calcFieldsSize_);
      calcFieldsSize_ += field->DataSize() + 1;
    }
  }
}

void TDataSet::FreeFieldBuffers() {
  for (TField* field : fields_) field->FreeBuffers();
}

// The recalculation runs after every field change of a record being edited: the
// change stays counted (Modified), else a row left without Post would be cancelled.
void TDataSet::ComputeCalcFields(TRecordBuffer buffer) {
  const bool wasModified = modified_;
  const TDataSetState saved = SetTempState(dsCalcFields);
  try {
    CalculateFields(buffer);
  } catch (...) {
    RestoreState(saved);
    modified_ = wasModified;
    throw;
  }
  RestoreState(saved);
  modified_ = wasModified;
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  calcBuffer_ = buffer;
  if (state_ != dsInternalCalc) ClearCalcFields(buffer);
  Fire(OnCalcFields);
}

bool TDataSet::GetFieldData(TField* field, void* buffer) { return GetFieldData(field->FieldNo(), buffer); }

int TDataSet::GetBlobFieldData(int fieldNo, std::vector<uint8_t>& buffer) {
  TField* field = nullptr;
  for (TField* f : fields_)
    if (f->FieldNo() == fieldNo) field = f;
  std::unique_ptr<TStream> stream = field ? CreateBlobStream(field, bmRead) : nullptr;
  if (!stream) return 0;
  const int64_t size = stream->Size();
  if (static_cast<int64_t>(buffer.size()) < size) buffer.resize(static_cast<size_t>(size));
  stream->ReadBuffer(buffer.data(), size);
  return static_cast<int>(size);
}

int TDataSet::GetBlobFieldData(int fieldNo, std::string& buffer) {
  std::vector<uint8_t> bytes;
  const int size = GetBlobFieldData(fieldNo, bytes);
  if (static_cast<int64_t>(buffer.size()) < size) buffer.resize(static_cast<size_t>(size));
  std::copy_n(bytes.begin(), size, buffer.begin());
  return size;
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc) return Variant();
  const TDataSetState saved = state_;
  state_ = state;
  try {
    Variant value = field->AsVariant();
    state_ = saved;
    return value;
  } catch (...) {
    state_ = saved;
    throw;
  }
}

void TDataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  if (field->FieldKind() != fkData) return;
  const TDataSetState saved = state_;
  state_ = state;
  try {
    field->SetAsVariant(value);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

}  // namespace platform
