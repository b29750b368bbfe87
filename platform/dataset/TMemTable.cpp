/*
 * Keeps a dataset's records in memory as packed rows, in a vector that gives the record order, and
 * serves them through a cursor, position_. Opening lays out the record image (for each field a
 * flag byte, then its data); fetching unpacks a row into a buffer, posting packs the buffer back.
 * Filter, range and master link meet in Accepted, which reads a candidate row in the dsFilter
 * state. Blob bytes stay outside the image: they wait in pendingBlobs_ until StoreRecord moves
 * them to the row. Sorting first makes keys, then reorders the rows themselves.
 */
#include "platform/dataset/TMemTable.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/PackedImage.h"
#include "platform/text/Gbk.h"

namespace platform {

namespace {

// Three-way order of two sort keys of one field's type; nulls first.
int CompareKeys(const Variant& a, const Variant& b, TFieldType type, bool caseInsensitive) {
  // Two nulls are equal and a null precedes a value, whatever the type, so the conversions below
  // see only values that are not null.
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBoolean: {
      const int64_t x = a.AsInteger(), y = b.AsInteger();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case ftBCD: {
      const int64_t x = a.AsCurrency(), y = b.AsCurrency();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime: {
      const double x = a.AsFloat(), y = b.AsFloat();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
      // The types not listed above compare as text; `caseInsensitive` matters in this branch only.
      const std::string x = a.AsString(), y = b.AsString();
      if (caseInsensitive) return GbkCompareTextIgnoreAsciiCase(x, y);
      return x.compare(y) < 0 ? -1 : x == y ? 0 : 1;
    }
  }
}

// A field's value as a sort key (null when the field is).
Variant ValueOf(const TField& field) { return field.IsNull() ? Variant() : field.AsVariant(); }

// The bound values of a range for `count` fields (an array for several).
std::vector<Variant> BoundValues(const Variant& bound, size_t count) {
  std::vector<Variant> values;
  if (count > 1 && bound.IsArray())
    values = bound.Elements();
  else
    values.push_back(bound);
  // Fields without a bound of their own get a null, which InRange takes as open: the single value
  // 5 for two fields bounds the first field only.
  values.resize(count);
  return values;
}

}  // namespace

// The stream a blob field of the current record is written through: its bytes wait
// beside the record until the record is posted.
class TMemTable::BlobStream : public TMemoryStream {
 public:
  BlobStream(TMemTable& table, TBlobField& field, bool write) : table_(table), field_(field), write_(write) {}
  ~BlobStream() override {
    // The written bytes reach pendingBlobs_ only when the stream is destroyed, so it must be
    // released before the post and must not outlive the table or the field. A write stream closed
    // without a write leaves its content as it was created, which for bmWrite means an empty blob.
    if (!write_) return;
    table_.pendingBlobs_[field_.FieldNo()].assign(Bytes().begin(), Bytes().end());
    field_.SetModified(true);
    table_.DataEvent(deFieldChange, &field_);
  }

 private:
  TMemTable& table_;
  TBlobField& field_;
  bool write_;
};

TMemTable::TMemTable(TComponent* owner) : TRowIdDataSet(owner) {}

TMemTable::~TMemTable() {
  // Closed here, while the object is still a TMemTable: in a base destructor virtual calls would
  // no longer reach this class's InternalClose.
  MarkDestroying();
  Close();
}

TMemFieldSettings& TMemTable::FieldSettings(int defIndex) {
  if (defIndex < 0) DatabaseError(dbtext::kFieldIndexError, this);
  // Settings stand in parallel to the field definitions and grow on demand. A later call with a
  // higher index may move them, so the reference should not be kept across calls.
  if (static_cast<int>(settings_.size()) <= defIndex) settings_.resize(static_cast<size_t>(defIndex) + 1);
  return settings_[static_cast<size_t>(defIndex)];
}

const TMemFieldSettings& TMemTable::FieldSettings(int defIndex) const {
  static const TMemFieldSettings defaults;
  if (defIndex < 0 || defIndex >= static_cast<int>(settings_.size())) return defaults;
  return settings_[static_cast<size_t>(defIndex)];
}

const TMemFieldSettings& TMemTable::SettingsOf(const TField& field) const {
  // A field without a definition gives a negative index, for which the const FieldSettings returns
  // the defaults.
  return FieldSettings(const_cast<TMemTable*>(this)->FieldDefs().IndexOf(field.FieldName()));
}

void TMemTable::ClearFieldDefs() {
  CheckInactive();
  FieldDefs().Clear();
  // Settings are found by definition index; left behind, they would apply to whatever definitions
  // are added next.
  settings_.clear();
}

bool TMemTable::HasAutoIncField() const {
  TFieldDefs& defs = const_cast<TMemTable*>(this)->FieldDefs();
  for (int i = 0; i < defs.Count(); ++i)
    if (defs[i].DataType == ftAutoInc) return true;
  return false;
}

void TMemTable::ResetAutoInc() {
  // Sets the counter to the highest number stored in the rows, or 0 when there is none: rows
  // holding 3, null and 7 give 7, and the next record gets 8.
  autoIncCounter_ = 0;
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    if (FieldDefs()[i].DataType != ftAutoInc) continue;
    for (const Row& row : rows_) {
      // An ftAutoInc slot is five bytes: the flag, then the 32-bit number. Only this slot is
      // unpacked, not the whole row.
      uint8_t at[5];
      UnpackSlot(row.packed, i, offsets_, imageSize_, at);
      int32_t value = 0;
      if (at[0]) std::memcpy(&value, at + 1, 4);
      autoIncCounter_ = std::max<int64_t>(autoIncCounter_, value);
    }
  }
}

// --- Opening -------------------------------------------------------------------------

void TMemTable::InternalOpen() {
  // Each slot is a flag byte (0 for null) and the field's data. An ftInteger followed by an
  // ftString of size 10 gets offsets 0 and 5 and an image of 5 + 12 = 17 bytes. A blob's slot is
  // the flag byte alone. FieldNo is the slot's index plus one, which the rest of the class relies
  // on.
  offsets_.clear();
  imageSize_ = 0;
  autoIncSlots_.clear();
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    FieldDefs()[i].FieldNo = i + 1;
    offsets_.push_back(imageSize_);
    imageSize_ += 1 + FieldDataSize(FieldDefs()[i].DataType, FieldDefs()[i].Size);
    if (FieldDefs()[i].DataType == ftAutoInc) autoIncSlots_.push_back(static_cast<size_t>(i));
  }
  if (DefaultFields()) CreateFields();
  BindFields(true);
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields(i);
    const int defIndex = FieldDefs().IndexOf(field->FieldName());
    // The settings go only to fields created from the definitions; fields that existed before
    // opening keep their own label and read-only state.
    if (defIndex < 0 || !DefaultFields()) continue;
    const TMemFieldSettings& settings = FieldSettings(defIndex);
    field->SetDisplayLabel(settings.displayLabel);
    field->SetReadOnly(settings.readOnly);
  }
  blobFields_.clear();
  for (int i = 0; i < FieldCount(); ++i)
    if (IsBlobFieldType(Fields(i)->DataType())) blobFields_.push_back(static_cast<TBlobField*>(Fields(i)));
  SetBookmarkSize(4);
  oldValues_ = AllocRecordBuffer();
  // No row has been saved for editing yet, so a read of old values must not try to unpack
  // oldPacked_.
  oldUnpacked_ = true;
  filterImage_.assign(static_cast<size_t>(imageSize_), 0);
  // The cursor's two resting places outside the rows are -1, before the first, and rows_.size(),
  // after the last.
  position_ = -1;
  autoIncCounter_ = 0;
  open_ = true;
}

void TMemTable::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FreeRecordBuffer(oldValues_);
  // The rows live only while the table is open; closing discards them.
  rows_.clear();
  filterImage_.clear();
  pendingBlobs_.clear();
  position_ = -1;
  open_ = false;
}

// --- Records ---------------------------------------------------------------------------

void TMemTable::UnpackForReading(int index, const std::vector<TField*>* only) {
  const std::vector<uint8_t>& packed = rows_[static_cast<size_t>(index)].packed;
  bool slots = only != nullptr;
  readSlots_.clear();
  if (only)
    for (const TField* field : *only) {
      slots = slots && field->FieldNo() > 0;
      readSlots_.push_back(field->FieldNo() - 1);
    }
  // A field without a slot (FieldNo below 1, such as a calculated one) may depend on other fields,
  // so its presence makes the whole image necessary.
  if (!slots) {
    UnpackImage(packed, offsets_, imageSize_, filterImage_.data());
    return;
  }
  // The slots are passed on ascending and without repeats: fields numbered 3, 1, 3 become slots 0,
  // 2. The reader may then use these fields only, since the rest of filterImage_ is not this
  // row's.
  std::sort(readSlots_.begin(), readSlots_.end());
  readSlots_.erase(std::unique(readSlots_.begin(), readSlots_.end()), readSlots_.end());
  UnpackSlots(packed, readSlots_, offsets_, imageSize_, filterImage_.data());
}

template <class Read>
void TMemTable::ReadRow(int index, Read&& read, const std::vector<TField*>* only) {
  // In the dsFilter state BufferForState hands out filterImage_ and BlobOf uses filterRow_, so
  // field getters see row `index` without moving the cursor. Both are shared by all reads: a
  // ReadRow started inside `read` would replace the outer row. The previous state is restored on
  // an exception too, or the dataset would stay in dsFilter.
  filterRow_ = index;
  UnpackForReading(index, only);
  const TDataSetState saved = SetTempState(dsFilter);
  try {
    read();
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

bool TMemTable::Accepted(int index) {
  const bool filtering = Filtered() && OnFilterRecord();
  const bool detail = MasterRestricts();
  // Without a restriction the row is accepted unread, which keeps plain scrolling free of
  // unpacking.
  if (!filtering && !range_ && !detail) return true;
  bool accept = true;
  // A filter alone that names what it reads has only those fields unpacked.
  const std::vector<TField*>* only = !range_ && !detail ? FieldsTheFilterReads() : nullptr;
  ReadRow(index, [&] {
    // The filter handler runs only for rows that pass the range and the master link. It finds
    // `accept` true, so a handler that leaves it alone keeps the row.
    accept = (!range_ || InRange()) && (!detail || MatchesMaster());
    if (accept && filtering) OnFilterRecord()(*this, accept);
  }, only);
  return accept;
}

bool TMemTable::InRange() const {
  const std::vector<TField*> fields = GetFieldList(range_->fields);
  const std::vector<Variant> low = BoundValues(range_->low, fields.size());
  const std::vector<Variant> high = BoundValues(range_->high, fields.size());
  // Each field is tested against its own bounds, not the fields together as one key. With low (1,
  // 5) and high (3, 9) the row (2, 4) is refused, because 4 is below 5. Both ends are inclusive,
  // and a null value lies below any bound that is set.
  for (size_t i = 0; i < fields.size(); ++i) {
    const Variant value = ValueOf(*fields[i]);
    const TFieldType type = fields[i]->DataType();
    if (!low[i].IsNull() && CompareKeys(value, low[i], type, false) < 0) return false;
    if (!high[i].IsNull() && CompareKeys(value, high[i], type, false) > 0) return false;
  }
  return true;
}

bool TMemTable::MasterRestricts() const { return masterLink_ && masterLink_->Active() && !masterLink_->Fields().empty(); }

bool TMemTable::MatchesMaster() const {
  const std::vector<TField*>& master = masterLink_->Fields();
  const std::vector<TField*> detail = GetFieldList(detailFields_);
  // Lists of different lengths cannot be paired, so no row is shown until the master and detail
  // fields agree in number.
  if (detail.size() != master.size()) return false;
  // The detail values come from the row being read by ReadRow, the master values from the master
  // dataset's fields. A null detail value matches a null master value.
  for (size_t i = 0; i < detail.size(); ++i)
    if (CompareKeys(ValueOf(*detail[i]), ValueOf(*master[i]), detail[i]->DataType(), false) != 0) return false;
  return true;
}

void TMemTable::RestrictionChanged() {
  // Setting up a range or link before opening only stores it; the rows are tested against it once
  // they are read.
  if (!Active()) return;
  CheckBrowseMode();
  First();
}

void TMemTable::SetRange(const TKeyRange& range) {
  if (Active()) GetFieldList(range.fields);  // an unknown field is refused now, not while reading
  range_ = range;
  RestrictionChanged();
}

void TMemTable::CancelRange() {
  if (!range_) return;
  range_.reset();
  RestrictionChanged();
}

TDataSource* TMemTable::MasterSource() const { return masterLink_ ? masterLink_->DataSource() : nullptr; }

TMasterDataLink& TMemTable::MasterLink() {
  // Created on first use, so a table without a master has no link to consult. The handlers capture
  // this table, which owns the link.
  if (!masterLink_) {
    masterLink_ = std::make_unique<TMasterDataLink>(this);
    masterLink_->OnMasterChange = [this](TMasterDataLink&) { RestrictionChanged(); };
    masterLink_->OnMasterDisable = [this](TMasterDataLink&) { RestrictionChanged(); };
  }
  return *masterLink_;
}

void TMemTable::SetMasterSource(TDataSource* source) {
  if (source == MasterSource()) return;
  // A table that follows itself, directly or through other datasets, would have its restriction
  // depend on its own cursor.
  if (source && IsLinkedTo(source)) DatabaseError(dbtext::kCircularDataLink, this);
  MasterLink().SetDataSource(source);
  RestrictionChanged();
}

void TMemTable::SetMasterFields(const std::string& names) { MasterLink().SetFieldNames(names); }

void TMemTable::SetDetailFields(const std::string& names) {
  detailFields_ = names;
  RestrictionChanged();
}

TGetResult TMemTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  const int n = static_cast<int>(rows_.size());
  if (mode == gmCurrent) {
    // gmCurrent does not search: a row that no longer passes the restrictions gives grError, and
    // the cursor stays put.
    if (position_ < 0 || position_ >= n || !Accepted(position_)) return grError;
  } else if (mode == gmNext) {
    do ++position_;
    while (position_ < n && !Accepted(position_));
    if (position_ >= n) {
      // Kept at n however often the end is passed, so that a following gmPrior starts with the
      // last row; -1 does the same for gmNext at the other end.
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
  const Row& row = rows_[static_cast<size_t>(position_)];
  UnpackImage(row.packed, offsets_, imageSize_, buffer);
  // The row's id ties the buffer to its row, wherever that row stands later. It is set before the
  // calculated fields run, since their handlers may read blobs or the record number through it.
  Info(buffer) = {row.id, bfCurrent};
  GetCalcFields(buffer);
  return grOK;
}

int TMemTable::GetRecordCount() {
  CheckActive();
  int count = 0;
  // Each row is tested, so with a filter a count runs the handler once per row.
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) count += Accepted(i);
  return count;
}

int TMemTable::GetRecNo() {
  CheckActive();
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (IsEmpty() || Info(buffer).flag != bfCurrent) return -1;
  // Record numbers start at 1 and count accepted rows only: if the second of three rows is
  // filtered out, the third is number 2.
  int number = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    number += Accepted(i);
    if (rows_[static_cast<size_t>(i)].id == Info(buffer).id) return number;
  }
  return -1;
}

void TMemTable::SetRecNo(int recNo) {
  CheckBrowseMode();
  int number = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    // The order of the two tests matters: a refused row must not advance the number. If no row has
    // the wanted number, the loop ends with the cursor unmoved.
    if (!Accepted(i) || ++number != recNo) continue;
    DoBeforeScroll();
    position_ = i;
    Resync(true, true);
    DoAfterScroll();
    return;
  }
}

// --- Bookmarks -------------------------------------------------------------------------

int TMemTable::IndexOfId(int32_t id) const {
  // The record at the cursor and the last one are asked for most (a post, an append),
  // so loading many records stays linear.
  if (position_ >= 0 && position_ < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(position_)].id == id)
    return position_;
  if (!rows_.empty() && rows_.back().id == id) return static_cast<int>(rows_.size()) - 1;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    if (rows_[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

// --- Editing ---------------------------------------------------------------------------

void TMemTable::InternalEdit() {
  // The edited row's values as they were, unpacked only when they are read (most edits
  // never ask for them).
  oldPacked_ = rows_[static_cast<size_t>(position_)].packed;
  oldUnpacked_ = false;
}

void TMemTable::NumberAutoIncFields(TRecordBuffer buffer) {
  // A number already in the record is kept and raises the counter if higher: with the counter at
  // 5, a given 9 makes the next one 10. The counter is shared by the table's ftAutoInc fields, so
  // two empty ones in a record get consecutive numbers. The bytes are copied because a slot need
  // not be aligned for an int32_t.
  for (const size_t slot : autoIncSlots_) {
    uint8_t* at = buffer + offsets_[slot];
    if (at[0]) {
      int32_t value;
      std::memcpy(&value, at + 1, 4);
      autoIncCounter_ = std::max<int64_t>(autoIncCounter_, value);
      continue;
    }
    const auto value = static_cast<int32_t>(++autoIncCounter_);
    at[0] = 1;
    std::memcpy(at + 1, &value, 4);
  }
}

void TMemTable::StoreRecord(TRecordBuffer buffer, Row& row, const std::vector<GivenSlot>* given) {
  row.packed = given ? PackImage(buffer, offsets_, imageSize_, *given) : PackImage(buffer, offsets_, imageSize_);
  for (auto& [fieldNo, bytes] : pendingBlobs_) {
    if (!row.blobs) row.blobs = std::make_unique<std::vector<std::pair<int, std::string>>>();
    auto& blobs = *row.blobs;
    // Only blobs written since the last store are replaced; the row's other blobs stay. The field
    // number is captured by a copy of its own, as a structured binding cannot be captured directly
    // before C++20.
    auto held = std::find_if(blobs.begin(), blobs.end(), [no = fieldNo](const auto& blob) { return blob.first == no; });
    if (held != blobs.end())
      held->second = std::move(bytes);
    else
      blobs.emplace_back(fieldNo, std::move(bytes));
  }
  // Anything left here would be taken for a blob of the next record stored.
  pendingBlobs_.clear();
}

int32_t TMemTable::InsertRow(TRecordBuffer buffer, int at, const std::vector<GivenSlot>* given) {
  // Numbering comes before packing, or the row would be stored without its new numbers.
  NumberAutoIncFields(buffer);
  Row row;
  StoreRecord(buffer, row, given);
  row.id = nextId_++;
  // Read before the row is moved into the vector.
  const int32_t id = row.id;
  rows_.insert(rows_.begin() + at, std::move(row));
  return id;
}

void TMemTable::InternalPost() {
  TDataSet::InternalPost();
  TRecordBuffer buffer = ActiveBuffer();
  // An edited row keeps its place and its id, so whatever refers to it by id still finds it.
  if (State() == dsEdit) {
    StoreRecord(buffer, rows_[static_cast<size_t>(position_)]);
    return;
  }
  // A new record goes to the end, to the front when its flag is bfBOF, or, when inserted, before
  // the row whose id its buffer carries. If that row is gone, IndexOfId gives -1 and the record
  // goes to the front.
  int at = static_cast<int>(rows_.size());
  if (Info(buffer).flag == bfBOF) at = 0;
  if (Info(buffer).flag == bfInserted) at = std::max(0, IndexOfId(Info(buffer).id));
  // The record is a stored row from here on: what reads it before the dataset's buffers
  // are filled again (the change log of a client dataset) finds the row's blobs.
  Info(buffer) = {InsertRow(buffer, at), bfCurrent};
  position_ = at;
}

void TMemTable::LoadRecord(const std::function<void()>& fill) {
  // The record is built in a buffer of its own (the ring may not exist yet), without
  // calculated fields, which are computed when the record is fetched.
  struct LoadState {
    // The state dsInsert lets field setters and blob writes through, and loadBuffer_ makes
    // BufferForState send them to this room instead of the active record. The destructor undoes
    // both even when `fill` throws.
    TMemTable& table;
    TDataSetState saved;
    bool autoCalc;
    LoadState(TMemTable& t) : table(t), saved(t.SetTempState(dsInsert)), autoCalc(t.AutoCalcFields()) {
      table.SetAutoCalcFields(false);
      // The room of one record serves record after record. After a record is stored,
      // only the bytes it kept are cleared; a load that failed midway clears it all.
      const size_t size = table.RecordBufferSize();
      if (!table.loadRoomClear_ || table.loadRoom_.size() != size) table.loadRoom_.assign(size, 0);
      table.loadRoomClear_ = false;
      table.loadBuffer_ = table.loadRoom_.data();
      table.Info(table.loadBuffer_) = {0, bfEOF};
      table.pendingBlobs_.clear();
      table.loadGiven_.resize(table.offsets_.size());
    }
    ~LoadState() {
      // The slots point at values of the caller, which may be gone once the load is over.
      for (GivenSlot& slot : table.loadGiven_) slot = GivenSlot();
      table.loadBuffer_ = nullptr;
      table.pendingBlobs_.clear();
      table.SetAutoCalcFields(autoCalc);
      table.RestoreState(saved);
    }
  } state(*this);
  TRecordBuffer buffer = loadBuffer_;
  // The new row is appended after `fill` returns; position_ does not move, so a load leaves the
  // cursor where it was.
  fill();
  InsertRow(buffer, static_cast<int>(rows_.size()), &loadGiven_);
  // A given value's bytes in the image were zero and stay so.
  ClearPackedBytes(rows_.back().packed, offsets_, buffer, &loadGiven_);
  // Past the image lie the record's info and the rest of the buffer, which ClearPackedBytes does
  // not cover.
  std::memset(buffer + imageSize_, 0, loadRoom_.size() - static_cast<size_t>(imageSize_));
  loadRoomClear_ = true;
  // The blob fields were marked modified by the load's writes. Left so, they would make
  // BlobFieldValue look among the pending blobs for a record nobody has edited.
  for (TBlobField* blob : blobFields_) blob->SetModified(false);
}

void TMemTable::GiveLoadedValue(const TField& field, const uint8_t* value, size_t length) {
  // Checked from the layout, without asking the field: a load gives every value so.
  const size_t slot = static_cast<size_t>(field.FieldNo() - 1);
  // FieldNo 0 becomes a huge slot number here and fails the range test. The length must leave room
  // for the flag byte: an ftString of size 10 has a slot of 12 bytes, so at most 11 are taken.
  // ftAutoInc is refused because NumberAutoIncFields looks in the image, where a given value does
  // not appear, and would number the record itself.
  if (!loadBuffer_ || slot >= loadGiven_.size() || field.DataType() == ftAutoInc ||
      length >= static_cast<size_t>((slot + 1 < offsets_.size() ? offsets_[slot + 1] : imageSize_) - offsets_[slot]))
    DatabaseError(dbtext::kNotEditing, this);
  // Only the pointer is kept, not the bytes: they must stay valid until LoadRecord has packed the
  // row, thus beyond the return of `fill`.
  loadGiven_[slot] = {true, value, static_cast<uint32_t>(length)};
}

// position_ keeps its number and so now stands on the row that followed, or at rows_.size() when
// the last row was deleted.
void TMemTable::InternalDelete() { rows_.erase(rows_.begin() + position_); }

// --- Field values ----------------------------------------------------------------------

TRecordBuffer TMemTable::BufferForState() {
  // Asked before the state, so that a load under way is served from its own buffer whatever the
  // dataset shows.
  if (loadBuffer_) return loadBuffer_;
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filterImage_.data();
    case dsOldValue:
      // Unpacked once per edit, at the first read of an old value.
      if (!oldUnpacked_) {
        UnpackImage(oldPacked_, offsets_, imageSize_, oldValues_);
        oldUnpacked_ = true;
      }
      return oldValues_;
    default: return nullptr;
  }
}

// The posted blob of the record the state reads (nullptr: none, as for a new record).
const std::string* TMemTable::BlobOf(TRecordBuffer record, int fieldNo) {
  if (!record || fieldNo < 1) return nullptr;
  int index = -1;
  // filterImage_ has room for the image only, so the row comes from filterRow_. oldValues_ is
  // filled with an image but no id; the id of the edited record is taken from the active buffer
  // instead.
  if (State() == dsFilter)
    index = filterRow_;
  else if (State() == dsOldValue || Info(record).flag == bfCurrent)
    index = IndexOfId(Info(State() == dsOldValue ? ActiveBuffer() : record).id);
  if (index < 0 || !rows_[static_cast<size_t>(index)].blobs) return nullptr;
  for (auto& [no, bytes] : *rows_[static_cast<size_t>(index)].blobs)
    if (no == fieldNo) return &bytes;
  return nullptr;
}

bool TMemTable::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = BufferForState();
  if (!record) return false;
  if (IsBlobFieldType(field->DataType())) {
    auto pending = pendingBlobs_.find(field->FieldNo());
    // A pending blob belongs to the record being edited, not to a row under the filter or to the
    // old values. An empty blob counts as null here, pending or posted.
    if (State() != dsFilter && State() != dsOldValue && pending != pendingBlobs_.end())
      return !pending->second.empty();
    const std::string* blob = BlobOf(record, field->FieldNo());
    return blob && !blob->empty();
  }
  const uint8_t* at = FieldAt(record, *field);
  if (at[0] == 0) return false;
  // A null `buffer` asks only whether the field has a value.
  if (buffer) std::memcpy(buffer, at + 1, static_cast<size_t>(field->DataSize()));
  return true;
}

// A getter reads a field's bytes where the record holds them, without a copy.
bool TMemTable::StoredValueInPlace(TField* field, const uint8_t*& stored) {
  if (IsBlobFieldType(field->DataType())) return false;
  TRecordBuffer record = BufferForState();
  if (!record) return false;
  const uint8_t* at = FieldAt(record, *field);
  // The result says whether the record could be read in place; a null value is reported as true
  // with `stored` null. The pointer is into the live record buffer and holds only until that
  // buffer is refilled or written.
  stored = at[0] == 0 ? nullptr : at + 1;
  return true;
}

void TMemTable::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsNewValue)
    DatabaseError(dbtext::kNotEditing, this);
  // While calculated fields are computed, only fields without a slot number may be written; the
  // stored ones belong to the fetched row.
  if (field->FieldNo() > 0 && state == dsCalcFields) DatabaseError(dbtext::kNotEditing, this);
  // Runs before the record is touched, so a value refused by an exception leaves the old one in
  // place.
  field->Validate(buffer);
  TRecordBuffer record = BufferForState();
  uint8_t* at = FieldAt(record, *field);
  at[0] = buffer ? 1 : 0;
  // A field set to null keeps no trace of its former value: its bytes are zero behind the zero
  // flag.
  std::memset(at + 1, 0, static_cast<size_t>(field->DataSize()));
  if (buffer) std::memcpy(at + 1, buffer, static_cast<size_t>(field->DataSize()));
  if (state != dsCalcFields && state != dsNewValue) DataEvent(deFieldChange, field);
}

// A whole value is written beside the record at once, as a write stream closed after
// one write would leave it.
bool TMemTable::SetBlobFieldData(TBlobField* field, const void* bytes, size_t count) {
  if (State() != dsEdit && State() != dsInsert) DatabaseError(dbtext::kNotEditing, this);
  // Held beside the record until StoreRecord moves it to the row, so the posted blob stays
  // readable as the old value meanwhile.
  pendingBlobs_[field->FieldNo()].assign(static_cast<const char*>(bytes), count);
  field->SetModified(true);
  DataEvent(deFieldChange, field);
  return true;
}

const std::string* TMemTable::BlobFieldValue(const TBlobField* field) {
  static const std::string kNone;
  auto pending = pendingBlobs_.find(field->FieldNo());
  // A pending value counts only while the field is marked modified; otherwise the posted blob is
  // read. The result is never a null pointer, since a missing blob gives the empty kNone, and it
  // must be used before the blob is written or the row changes.
  if (field->Modified() && pending != pendingBlobs_.end()) return &pending->second;
  const std::string* posted = BlobOf(BufferForState(), field->FieldNo());
  return posted ? posted : &kNone;
}

std::unique_ptr<TStream> TMemTable::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  auto& blob = static_cast<TBlobField&>(*field);
  if (mode != bmRead && State() != dsEdit && State() != dsInsert) DatabaseError(dbtext::kNotEditing, this);
  auto stream = std::make_unique<BlobStream>(*this, blob, mode != bmRead);
  // bmRead and other modes than bmWrite start from the present content; bmWrite starts empty and
  // so replaces the blob.
  if (mode != bmWrite) {
    const std::string& content = *BlobFieldValue(&blob);
    stream->Write(content.data(), static_cast<int64_t>(content.size()));
  }
  // Filling the stream left it at its end; the caller reads or writes from the start.
  stream->SetPosition(0);
  return stream;
}

void TMemTable::CloseBlob(TField* field) { pendingBlobs_.erase(field->FieldNo()); }

// --- Searching and sorting ----------------------------------------------------------------

bool TMemTable::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();
  const int n = static_cast<int>(rows_.size());
  // Starts just outside the rows, so that the first step lands on row 0 going forward or on the
  // last row going back.
  if (restart) position_ = goForward ? -1 : n;
  for (int i = position_ + (goForward ? 1 : -1); i >= 0 && i < n; i += goForward ? 1 : -1) {
    if (Accepted(i)) {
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

bool TMemTable::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  std::vector<Variant> values;
  if (fields.size() > 1 && keyValues.IsArray())
    values = keyValues.Elements();
  else
    values.push_back(keyValues);
  if (fields.empty() || values.size() != fields.size()) return false;
  auto matches = [&](TField* field, const Variant& value) {
    // Values are compared as text for any field type, except that a null key matches only a null
    // field. With loPartialKey the text is cut to the key's length in bytes: the key "Sm" finds
    // "Smith", and 1 finds the number 12.
    if (value.IsNull()) return field->IsNull();
    std::string text = field->AsString();
    const std::string key = value.AsString();
    if (options & loPartialKey) text = text.substr(0, std::min(text.size(), key.size()));
    return (options & loCaseInsensitive) ? GbkSameTextIgnoreAsciiCase(text, key) : text == key;
  };
  // The search starts at the first row, not at the cursor, and leaves the cursor alone when
  // nothing matches.
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (!Accepted(i)) continue;
    bool all = true;
    // Read again after Accepted, which may have unpacked only the filter's fields or nothing at
    // all.
    ReadRow(i, [&] {
      for (size_t k = 0; k < fields.size() && all; ++k) all = matches(fields[k], values[k]);
    }, &fields);
    if (!all) continue;
    DoBeforeScroll();
    position_ = i;
    Resync(true, true);
    DoAfterScroll();
    return true;
  }
  return false;
}

std::vector<Variant> TMemTable::SortValues(const std::vector<TField*>& fields) {
  std::vector<Variant> values;
  values.reserve(rows_.size() * fields.size());
  // Covers the rows the filter hides as well, since a sort reorders the whole table. The values
  // lie row after row: field f of row r is at r * fields.size() + f.
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    ReadRow(i, [&] {
      for (TField* field : fields) values.push_back(ValueOf(*field));
    }, &fields);
  }
  return values;
}

template <class Less>
void TMemTable::OrderRows(Less&& less) {
  // Sorting works on row numbers, and `less` finds its keys by them; the rows must therefore stay
  // put until the order is final.
  std::vector<size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Rows already in order (fetched in it, or sorted so before) stay where they are.
  if (std::is_sorted(order.begin(), order.end(), less)) {
    First();
    return;
  }
  // Stable, so rows with equal keys keep their present order and sorting by one field after
  // another builds on the earlier sort.
  std::stable_sort(order.begin(), order.end(), less);
  // The rows change places where they stand, cycle by cycle (place k takes the row at
  // order[k]): a second room of rows would be memory the sort touches for the first time.
  for (size_t start = 0; start < order.size(); ++start) {
    // A place whose entry names itself is done, either from the outset or through an earlier
    // cycle. For A, B, C with order 2, 0, 1: A is held, C moves to place 0, B to place 2, and A
    // goes into place 1, giving C, A, B. Places 1 and 2 are then skipped.
    if (order[start] == start) continue;
    Row held = std::move(rows_[start]);
    size_t place = start;
    for (size_t from = order[place]; from != start; from = order[place]) {
      rows_[place] = std::move(rows_[from]);
      order[place] = place;
      place = from;
    }
    rows_[place] = std::move(held);
    order[place] = place;
  }
  // position_ is a place, not a row, and another row may stand there now.
  First();
}

template <class Compare>
void TMemTable::SortRows(const std::vector<TField*>& fields, Compare&& compare) {
  const std::vector<Variant> keys = SortValues(fields);
  const size_t n = fields.size();
  OrderRows([&](size_t x, size_t y) {
    for (size_t f = 0; f < n; ++f) {
      const int result = compare(keys[x * n + f], keys[y * n + f], fields[f]->DataType());
      if (result != 0) return result < 0;
    }
    // Equal keys must answer false both ways, as the standard sort requires.
    return false;
  });
}

void TMemTable::SortOn(std::string_view fieldName, bool caseInsensitive) {
  CheckBrowseMode();
  SortRows({FieldByName(fieldName)}, [&](const Variant& a, const Variant& b, TFieldType type) {
    return CompareKeys(a, b, type, caseInsensitive);
  });
}

void TMemTable::SortOnFields(std::string_view fieldNames, const TextCompare& compareTexts) {
  CheckBrowseMode();
  SortRows(GetFieldList(fieldNames), [&](const Variant& a, const Variant& b, TFieldType type) {
    // The caller's comparison sees only pairs of texts; a null on either side goes to CompareKeys,
    // which puts it first.
    if (a.Type() == VarType::String && b.Type() == VarType::String) return compareTexts(a.AsString(), b.AsString());
    return CompareKeys(a, b, type, false);
  });
}

namespace {

// How a field's value is written into a row's sort key.
enum class KeyForm { Text, Whole, Other };

KeyForm KeyFormOf(const TField& field) {
  // The declared type alone does not decide: the field object must also be of the class whose text
  // or whole-number form the key uses.
  switch (field.DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return dynamic_cast<const TStringField*>(&field) ? KeyForm::Text : KeyForm::Other;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return dynamic_cast<const TIntegerField*>(&field) ? KeyForm::Whole : KeyForm::Other;
    default: return KeyForm::Other;
  }
}

// The rows whose keys are made before the room for all keys is guessed from them.
constexpr size_t kRowsToGuessFrom = 64;

// Each field's key starts with whether it is null, so that a null sorts first and
// equals only a null.
constexpr char kNullKey = 1, kValueKey = 2;

// A whole number as eight bytes, highest first, its sign bit turned: the bytes order
// as the numbers do.
void AppendWholeKey(int64_t value, std::string& keys) {
  // Turning the sign bit makes -1 begin with 7F, 0 with 80 and 1 begin with 80 and end in 01, so
  // they compare in that order.
  const uint64_t bits = static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
  for (int shift = 56; shift >= 0; shift -= 8) keys.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

}  // namespace

bool TMemTable::RowKeys(const std::vector<TField*>& fields, const TextKey& textKey, std::string& keys,
                        std::vector<size_t>& ends) {
  std::vector<KeyForm> forms;
  for (const TField* field : fields) {
    forms.push_back(KeyFormOf(*field));
    // One unsuitable field rules out byte keys for the whole sort; `keys` is still untouched when
    // the caller falls back.
    if (forms.back() == KeyForm::Other) return false;
  }
  ends.resize(rows_.size());
  // The keys lie end to end, and ends[i] is where row i's key stops and the next begins. As an
  // example of the room taken: if the first 64 rows used 640 bytes, 1000 rows reserve 10 * 1000 *
  // 5 / 4 = 12500.
  for (size_t i = 0; i < rows_.size(); ++i) {
    // The room for all keys, guessed from the first rows' (with a quarter more), taken
    // at once: grown by doubling, each larger room would be new memory and a copy.
    if (i == kRowsToGuessFrom && rows_.size() > 2 * kRowsToGuessFrom)
      keys.reserve(keys.size() / kRowsToGuessFrom * rows_.size() * 5 / 4);
    ReadRow(static_cast<int>(i), [&] {
      for (size_t f = 0; f < fields.size(); ++f) {
        const TField& field = *fields[f];
        if (field.IsNull()) {
          // Needs no ending: its byte already differs from that of a value, so what follows is
          // compared only with another null's successor.
          keys.push_back(kNullKey);
          continue;
        }
        keys.push_back(kValueKey);
        if (forms[f] == KeyForm::Whole) {
          AppendWholeKey(field.AsLargeInt(), keys);
        } else {
          // A text's key holds no zero byte: the zero after it ends it before any longer
          // key and before the next field's key.
          textKey(field.AsString(), keys);
          keys.push_back('\0');
        }
      }
    }, &fields);
    ends[i] = keys.size();
  }
  return true;
}

void TMemTable::SortOnFieldKeys(std::string_view fieldNames, const TextKey& textKey) {
  // `textKey` must append to the string it is given, not assign it, because on the first path that
  // string already holds the keys before it.
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(fieldNames);
  // Each row's key, made once into one room; the comparisons then read bytes only.
  std::string rowKeys;
  std::vector<size_t> ends;
  if (RowKeys(fields, textKey, rowKeys, ends)) {
    const auto keyOf = [&](size_t row) {
      const size_t start = row == 0 ? 0 : ends[row - 1];
      return std::string_view(rowKeys.data() + start, ends[row] - start);
    };
    // string_view compares chars as unsigned bytes, which the turned sign bit of whole numbers
    // depends on.
    OrderRows([&](size_t x, size_t y) { return keyOf(x) < keyOf(y); });
    return;
  }
  // Fields of other types: each text's key, the other values compared as values.
  const std::vector<Variant> values = SortValues(fields);
  std::vector<std::string> keys(values.size());
  // Other values leave their key empty; the comparison below does not look at it.
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i].Type() == VarType::String) textKey(values[i].AsString(), keys[i]);
  const size_t n = fields.size();
  OrderRows([&](size_t x, size_t y) {
    for (size_t f = 0; f < n; ++f) {
      const Variant& a = values[x * n + f];
      const Variant& b = values[y * n + f];
      int result;
      if (a.Type() == VarType::String && b.Type() == VarType::String)
        result = keys[x * n + f].compare(keys[y * n + f]);
      else
        result = CompareKeys(a, b, fields[f]->DataType(), false);
      if (result != 0) return result < 0;
    }
    return false;
  });
}

}  // namespace platform
