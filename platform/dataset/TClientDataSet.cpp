#include "platform/dataset/TClientDataSet.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/errors/EAbort.h"
#include "platform/errors/EDatabaseError.h"

namespace platform {

namespace {

// Texts, all kept as a text field keeps them: the bytes up to the first zero, zeros after.
bool IsTextType(TFieldType type) { return type == ftString || type == ftFixedChar || type == ftWideString; }

// The field types whose stored bytes, taken from a field of the same type and size,
// are what assigning its value would store: texts, whole numbers and floats.
bool SameStoredForm(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat: return true;
    default: return false;
  }
}

}  // namespace

TClientDataSet::TClientDataSet(TComponent* owner) : TMemTable(owner) {}

TClientDataSet::~TClientDataSet() {
  if (provider_) provider_->RemoveFreeNotification(this);
}

void TClientDataSet::SetProvider(TDataSetProvider* provider) {
  if (provider_ == provider) return;
  if (provider_) provider_->RemoveFreeNotification(this);
  provider_ = provider;
  if (provider_) provider_->FreeNotification(this);
}

void TClientDataSet::Notification(TComponent* component, TOperation operation) {
  TMemTable::Notification(component, operation);
  if (operation == opRemove && component == provider_) provider_ = nullptr;
}

// --- Opening ---------------------------------------------------------------------------

void TClientDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery || !provider_) {
    TMemTable::OpenCursor(infoQuery);
    if (!infoQuery) Tell(TRowChange::Fetched);
    return;
  }
  std::vector<FetchedField> fields;
  provider_->Fetch(
      [&](const std::vector<TProviderPacket::Field>& described, int rows) {
        FieldDefs().Clear();
        for (const TProviderPacket::Field& field : described) FieldDefs().Add(field.name, field.type, field.size);
        TMemTable::OpenCursor(false);
        SetState(dsBrowse);
        if (rows > 0) ReserveLoadedRows(static_cast<size_t>(rows));
        for (const TProviderPacket::Field& field : described) {
          TField* own = FindField(field.name);
          const bool asStored = own && own->DataType() == field.type && own->Size() == field.size && SameStoredForm(field.type);
          const bool given = asStored && own->FieldNo() > 0 && field.type != ftAutoInc && !own->OnValidate;
          fields.push_back({own, asStored, given, own ? static_cast<size_t>(std::max(own->DataSize(), 1)) : 0});
        }
      },
      [&](const std::vector<TField*>& source) { LoadRow(fields, source); });
  if (!indexFieldNames_.empty()) SortOnFieldKeys(indexFieldNames_, AppendDataSetTextSortKey);
  First();
  Tell(TRowChange::Fetched);
}

// Appends one fetched row as the dataset's own, without logging it and without the
// program's dataset events.
void TClientDataSet::LoadRow(const std::vector<FetchedField>& fields, const std::vector<TField*>& source) {
  LoadRecord([&] {
    for (size_t i = 0; i < fields.size(); ++i) {
      TField* field = fields[i].field;
      if (!field) continue;
      if (fields[i].given && GiveStored(*source[i], fields[i])) continue;
      if (fields[i].asStored) {
        CopyStored(*source[i], *field);
        continue;
      }
      const Variant value = source[i]->AsVariant();
      if (!value.IsNull()) field->SetAsVariant(value);
    }
  });
}

namespace {

// The bytes of a stored value a field of its type keeps: a text's up to its first zero
// byte (within its room, whose last byte is zero), every byte of another type.
size_t KeptBytes(const TField& field, const uint8_t* stored, size_t size) {
  return IsTextType(field.DataType()) ? strnlen(reinterpret_cast<const char*>(stored), size - 1) : size;
}

}  // namespace

// Gives the row being loaded the value of `source`, a field of the same type and size,
// as CopyStored would store it, read where the source keeps it; false when the source
// keeps it elsewhere.
bool TClientDataSet::GiveStored(const TField& source, const FetchedField& fetched) {
  const uint8_t* stored = nullptr;
  if (!source.DataSet()->StoredValueInPlace(const_cast<TField*>(&source), stored)) return false;
  GiveLoadedValue(*fetched.field, stored, stored ? KeptBytes(*fetched.field, stored, fetched.room) : 0);
  return true;
}

// Gives `field` the stored bytes of `source`, a field of the same type and size, as
// assigning its value would lay them out: a text up to its first zero byte, zeros after.
void TClientDataSet::CopyStored(const TField& source, TField& field) {
  const size_t size = static_cast<size_t>(std::max(field.DataSize(), 1));
  const uint8_t* stored = nullptr;
  if (!source.DataSet()->StoredValueInPlace(const_cast<TField*>(&source), stored)) {
    fetchRoom_.assign(size, 0);
    stored = source.GetData(fetchRoom_.data()) ? fetchRoom_.data() : nullptr;
  }
  if (!stored) return;  // a null: the new record's field is null already
  if (!IsTextType(field.DataType())) {
    field.SetData(stored);
    return;
  }
  const size_t length = KeptBytes(field, stored, size);
  if (stored != fetchRoom_.data()) {
    fetchRoom_.resize(size);
    std::memcpy(fetchRoom_.data(), stored, length);
  }
  std::memset(fetchRoom_.data() + length, 0, size - length);
  field.SetData(fetchRoom_.data());
}

void TClientDataSet::InternalClose() {
  filterFields_.clear();
  filterReads_.reset();
  indexFields_.reset();
  packedFields_.reset();
  SetLog({});
  editOriginals_.clear();
  indexOriginals_.clear();
  TMemTable::InternalClose();
  Tell(TRowChange::Closed);
}

// --- Order and filter ------------------------------------------------------------------

void TClientDataSet::SetIndexFieldNames(const std::string& names) {
  indexFieldNames_ = names;
  indexFields_.reset();
  if (Active() && !names.empty()) Resort();
}

void TClientDataSet::Resort() {
  CheckBrowseMode();
  const bool empty = IsEmpty();
  const TBookmark bookmark = empty ? TBookmark() : GetBookmark();
  SortOnFieldKeys(indexFieldNames_, AppendDataSetTextSortKey);
  if (!empty && BookmarkValid(bookmark)) GotoBookmark(bookmark);
}

void TClientDataSet::SetFilterText(const std::string& text) {
  filter_ = text.empty() ? nullptr : std::make_shared<FilterExpression>(text);
  filterReads_.reset();
  TMemTable::SetFilterText(text);
  InstallFilter();
  if (Active() && Filtered()) First();
}

void TClientDataSet::SetFiltered(bool filtered) {
  TMemTable::SetFiltered(filtered);
  InstallFilter();
  if (Active()) First();
}

void TClientDataSet::InstallFilter() {
  if (!filter_) {
    filterInstalled_ = false;
    TMemTable::SetOnFilterRecord(nullptr);
    return;
  }
  std::shared_ptr<FilterExpression> filter = filter_;
  TMemTable::SetOnFilterRecord([this, filter](TDataSet&, bool& accept) {
    accept = filter->Accepts([this](const std::string& name) { return FilterField(name)->AsVariant(); });
  });
  filterInstalled_ = true;
}

// What the filter text reads, while its handler is the one installed. A name the
// dataset lacks has every field read: the filter refuses it only where its evaluation
// reaches it, which an "or" or "and" decided before may never do.
const std::vector<TField*>* TClientDataSet::FieldsTheFilterReads() {
  if (!filter_ || !filterInstalled_) return nullptr;
  if (!filterReads_) {
    std::vector<TField*> fields;
    for (const std::string& name : filter_->FieldNames()) fields.push_back(FindField(name));
    filterReads_ = std::move(fields);
  }
  const bool unknown = std::find(filterReads_->begin(), filterReads_->end(), nullptr) != filterReads_->end();
  return unknown ? nullptr : &*filterReads_;
}

void TClientDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  filterInstalled_ = false;
  TMemTable::SetOnFilterRecord(std::move(handler));
}

// The filter asks for its fields by name record after record: each name is looked up
// once while the fields stay (until the dataset closes).
TField* TClientDataSet::FilterField(const std::string& name) {
  for (const auto& [known, field] : filterFields_)
    if (known == name) return field;
  TField* field = FieldByName(name);
  filterFields_.emplace_back(name, field);
  return field;
}

// --- Change log ------------------------------------------------------------------------

std::vector<std::string> TClientDataSet::DataFieldNames() const {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(FieldCount()));
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i)->FieldKind() == fkData) names.push_back(Fields(i)->FieldName());
  return names;
}

const std::vector<std::pair<TField*, TClientDataSet::PackForm>>& TClientDataSet::PackedFields() {
  if (!packedFields_) {
    std::vector<std::pair<TField*, PackForm>> fields;
    for (int i = 0; i < FieldCount(); ++i) {
      TField* field = Fields(i);
      if (field->FieldKind() != fkData) continue;
      PackForm form = PackForm::Value;
      if (dynamic_cast<const TStringField*>(field)) form = PackForm::Text;
      else if (dynamic_cast<const TIntegerField*>(field)) form = PackForm::Whole;
      fields.emplace_back(field, form);
    }
    packedFields_ = std::move(fields);
  }
  return *packedFields_;
}

// Each value packed as its AsVariant would pack: a text or a whole number straight from
// the bytes the record holds (a text up to its first zero, as the field reads it).
std::string TClientDataSet::PackedCurrentValues() {
  // Room for as many bytes as the last values packed took: one row's values are much
  // the size of another's, and growing by doubling copies them each time.
  std::string packed;
  packed.reserve(lastPackedSize_);
  for (const auto& [field, form] : PackedFields()) {
    const uint8_t* stored = nullptr;
    if (form == PackForm::Value || !StoredValueInPlace(field, stored)) {
      field->AsVariant().AppendPacked(packed);
    } else if (!stored) {
      Variant::AppendPackedNull(packed);
    } else if (form == PackForm::Text) {
      const auto* text = reinterpret_cast<const char*>(stored);
      Variant::AppendPackedText(packed, std::string_view(text, strnlen(text, static_cast<size_t>(std::max(field->DataSize() - 1, 0)))));
    } else {
      Variant::AppendPackedInteger(packed, field->AsLargeInt());
    }
  }
  lastPackedSize_ = packed.size();
  return packed;
}

int32_t TClientDataSet::CurrentId() {
  uint8_t data[4] = {};
  GetBookmarkData(ActiveBuffer(), data);
  int32_t id;
  std::memcpy(&id, data, sizeof id);
  return id;
}

// A row has at most one entry: a later post or delete of the row changes it.
TClientDataSet::LogEntry* TClientDataSet::EntryOf(int32_t id) {
  const auto at = logAt_.find(id);
  return at == logAt_.end() ? nullptr : &log_[at->second];
}

void TClientDataSet::SetLog(std::vector<LogEntry> entries) {
  log_ = std::move(entries);
  logAt_.clear();
  for (size_t i = 0; i < log_.size(); ++i) logAt_.emplace(log_[i].id, i);
}

void TClientDataSet::InternalEdit() {
  editOriginals_ = PackedCurrentValues();
  indexOriginals_.clear();
  if (!indexFieldNames_.empty())
    for (const auto& [field, isData] : IndexFields()) indexOriginals_.push_back(isData ? field->AsVariant() : Variant());
  TMemTable::InternalEdit();
  Tell(TRowChange::Editing);
}

void TClientDataSet::InternalPost() {
  const bool inserting = State() == dsInsert;
  // Only a new row or a changed index value can move the row in the index.
  if (!indexFieldNames_.empty() && (inserting || IndexValuesChanged())) resortPending_ = true;
  TMemTable::InternalPost();
  std::string values = PackedCurrentValues();
  const int32_t id = CurrentId();
  if (LogEntry* entry = EntryOf(id)) {
    entry->newValues = std::move(values);
  } else {
    std::string originals;
    if (!inserting) originals = std::move(editOriginals_);
    logAt_.emplace(id, log_.size());
    log_.push_back(
        {id, inserting ? TUpdateKind::ukInsert : TUpdateKind::ukModify, std::move(originals), std::move(values)});
    editOriginals_.clear();
    indexOriginals_.clear();
  }
  Tell(TRowChange::Stored);
}

const std::vector<std::pair<TField*, bool>>& TClientDataSet::IndexFields() const {
  if (!indexFields_) {
    std::vector<std::pair<TField*, bool>> fields;
    for (TField* field : GetFieldList(indexFieldNames_)) {
      int i = 0;
      while (i < FieldCount() && Fields(i) != field) ++i;
      fields.emplace_back(field, i < FieldCount() && field->FieldKind() == fkData);
    }
    indexFields_ = std::move(fields);
  }
  return *indexFields_;
}

// Whether an index field's value differs from the one it had when the edit began (one
// that is no data field, or a record whose edit did not begin here, counts as changed).
bool TClientDataSet::IndexValuesChanged() const {
  const auto& fields = IndexFields();
  if (indexOriginals_.size() != fields.size()) return true;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (!fields[k].second) return true;
    if (!(indexOriginals_[k] == fields[k].first->AsVariant())) return true;
  }
  return false;
}

// A post asked for while one runs (its checks ask a question, and whatever the
// question's window sets off posts again) is refused: the running post alone writes
// the record, once.
void TClientDataSet::Post() {
  if (posting_) Abort();
  posting_ = true;
  struct EndPosting {
    bool& flag;
    ~EndPosting() { flag = false; }
  } end{posting_};
  resortPending_ = false;
  TMemTable::Post();
  if (resortPending_) {
    resortPending_ = false;
    Resort();
  }
}

void TClientDataSet::InternalDelete() {
  Tell(TRowChange::Deleting);
  const int32_t id = CurrentId();
  std::string values = PackedCurrentValues();
  TMemTable::InternalDelete();
  if (LogEntry* entry = EntryOf(id)) {
    if (entry->kind == TUpdateKind::ukInsert) {
      std::vector<LogEntry> entries = std::move(log_);
      entries.erase(entries.begin() + (entry - entries.data()));
      SetLog(std::move(entries));
      return;
    }
    entry->kind = TUpdateKind::ukDelete;
    return;
  }
  logAt_.emplace(id, log_.size());
  log_.push_back({id, TUpdateKind::ukDelete, std::move(values), {}});
}

namespace {

// The values packed one after the other in `packed`, into `values` (its room reused).
void UnpackValues(std::string_view packed, std::vector<Variant>& values) {
  values.clear();
  while (!packed.empty()) values.push_back(Variant::TakePacked(packed));
}

// Whether two values packed in the same bytes are equal values: not so for a float
// (a NaN is unequal to itself), nor for a list that may hold one.
bool SameBytesAreEqual(std::string_view packed) {
  const auto type = static_cast<VarType>(packed[0]);
  return type != VarType::Double && type != VarType::DateTime && type != VarType::Array;
}

// A modify's values: a field whose old and new values are packed in the same bytes is
// one the change leaves as it was, given as two nulls unless it is a key field (made
// into values, each value costs more than comparing its bytes). Values whose counts
// differ are all unpacked, for the provider to refuse.
void UnpackModify(std::string_view olds, std::string_view news, const std::vector<bool>& keyFields,
                  std::vector<Variant>& oldValues, std::vector<Variant>& newValues) {
  const std::string_view allOld = olds, allNew = news;
  oldValues.clear();
  newValues.clear();
  for (size_t i = 0; !olds.empty() && !news.empty(); ++i) {
    std::string_view oldValue = olds, newValue = news;
    const std::string_view oldBytes = Variant::TakePackedBytes(olds), newBytes = Variant::TakePackedBytes(news);
    if (oldBytes == newBytes && SameBytesAreEqual(oldBytes) && !(i < keyFields.size() && keyFields[i])) {
      oldValues.emplace_back();
      newValues.emplace_back();
      continue;
    }
    oldValues.push_back(Variant::TakePacked(oldValue));
    newValues.push_back(Variant::TakePacked(newValue));
  }
  if (olds.empty() && news.empty()) return;
  UnpackValues(allOld, oldValues);
  UnpackValues(allNew, newValues);
}

}  // namespace

int TClientDataSet::ApplyUpdates(int maxErrors) {
  CheckBrowseMode();
  if (!provider_) throw EDatabaseError("Missing data provider or data packet");
  if (log_.empty()) return 0;
  // All changes go in one transaction: past `maxErrors` failures it is rolled back and
  // every change stays logged; otherwise the written ones leave the log.
  std::vector<bool> written(log_.size(), false);
  int errors = 0;
  TClientChange change{TUpdateKind::ukModify, DataFieldNames(), {}, {}};
  const std::vector<bool> keyFields = provider_->AreKeyFields(change.fieldNames);
  Tell(TRowChange::Applying);
  provider_->StartApply();
  try {
    for (size_t i = 0; i < log_.size(); ++i) {
      change.kind = log_[i].kind;
      if (change.kind == TUpdateKind::ukModify) {
        UnpackModify(log_[i].oldValues, log_[i].newValues, keyFields, change.oldValues, change.newValues);
      } else {
        UnpackValues(log_[i].oldValues, change.oldValues);
        UnpackValues(log_[i].newValues, change.newValues);
      }
      try {
        provider_->ApplyChange(change);
        written[i] = true;
      } catch (const std::exception& error) {
        ++errors;
        if (maxErrors >= 0 && errors > maxErrors) throw EDatabaseError(error.what());
      }
    }
  } catch (...) {
    provider_->EndApply(false);
    throw;
  }
  provider_->EndApply(true);
  Tell(TRowChange::Applied);
  std::vector<LogEntry> kept;
  for (size_t i = 0; i < log_.size(); ++i)
    if (!written[i]) kept.push_back(std::move(log_[i]));
  SetLog(std::move(kept));
  return errors;
}

}  // namespace platform
