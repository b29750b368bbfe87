/*
 * Runs a query's SQL on its connection and serves the rows as dataset records. ReadResult steps
 * the statement into rows_ and describes its columns in columns_. LayOutRecord then gives each
 * column a place in a flat record image, and GetRecord moves position_ and lays one row out there,
 * where GetFieldData and SetFieldData reach the values through BufferForState. Blob bytes stay
 * outside the image and are found by the row's id. An open may leave rows in unreadRows_, so code
 * that counts or searches rows calls ReadUnreadRows first.
 */
#include "platform/access/TADOQuery.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/access/JetCommand.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/StoredForm.h"
#include "platform/text/Gbk.h"

namespace platform::access {

TADOQuery::TADOQuery(TComponent* owner) : TRowIdDataSet(owner) {
  // Closed before the text changes, because the rows and a statement still being read belong to
  // the old text.
  sql_.OnChanging = [this] { Close(); };
  // New parameters from the text; equally named ones keep their values.
  sql_.OnChange = [this] {
    // The values are copied aside because the list is cleared before the new text is parsed into
    // it; AssignValues then brings them back.
    TParams old;
    for (int i = 0; i < parameters_.Count(); ++i) {
      TParam& kept = old.CreateParam(parameters_[i].DataType, parameters_[i].Name, parameters_[i].ParamType);
      kept.SetValue(parameters_[i].Value());
      kept.Bound = parameters_[i].Bound;
    }
    parameters_.Clear();
    parameters_.ParseSQL(sql_.Text(), true);
    // readColumns_ describes the old text's result; an empty version makes the next ReadResult
    // read the columns again.
    columnsVersion_ = {};
    parameters_.AssignValues(old);
  };
}

// The close comes while the connection is still set, and SetConnection(nullptr) then detaches the
// query and ends the free notification, so the connection is not left pointing at a destroyed
// query.
TADOQuery::~TADOQuery() {
  MarkDestroying();
  Close();
  SetConnection(nullptr);
}

// Setting the same connection again leaves an open result open. Otherwise the close comes first:
// it gives up the statements prepared on the old connection (unreadRows_, heldUpdate_) before the
// query detaches from it.
void TADOQuery::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  Close();
  if (connection_) {
    connection_->Detach(this);
    connection_->RemoveFreeNotification(this);
  }
  connection_ = connection;
  if (connection_) {
    connection_->Attach(this);
    connection_->FreeNotification(this);
  }
}

void TADOQuery::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == opRemove && component == connection_) connection_ = nullptr;
}

// Leaves an open result of this query as it is: the rows are neither closed nor read again, only
// rowsAffected_ changes.
int TADOQuery::ExecSQL() {
  if (!connection_) DatabaseError("Missing Connection or ConnectionString", this);
  const std::string text = sql_.Text();
  rowsAffected_ = ExecuteJet(*connection_, parameters_.ParseSQL(text, false), text, &parameters_);
  return rowsAffected_;
}

// --- Reading the result ----------------------------------------------------------------

void TADOQuery::ReadResult() {
  if (!connection_) DatabaseError("Missing Connection or ConnectionString", this);
  const std::string text = sql_.Text();
  const JetStatement statement = connection_->Translate(parameters_.ParseSQL(text, false));
  if (statement.kind != JetStatementKind::Select) RaiseAccessError("CommandText does not return a result set.", text);
  CachedStatement prepared = connection_->Prepare(statement.sql, text);
  BindJetParameters(*prepared, text, &parameters_);
  live_ = statement.live;
  liveTable_ = statement.table;
  rows_.Reset(0);
  // Ids are handed out by nextId_++ while the rows are appended, so they ascend until an insert
  // puts a row before others; IndexOfId passes this on to the row store's search.
  idsAscending_ = true;
  // The columns are read after the first step: a kept statement whose table another
  // connection changed is prepared again by SQLite then, and may name other columns.
  bool more = prepared->Step();
  // A live statement yields one column more than the fields show: with ColumnCount() at 4, a live
  // result has 3 field columns and any other result 4.
  const int columnCount = prepared->ColumnCount() - (live_ ? 1 : 0);
  const SqliteStatement::Version version = prepared->CurrentVersion();
  const bool newColumns = version != columnsVersion_;
  // The version is cleared before the columns are read and set again only after MakeLiveTexts. If
  // something throws in between, the next open reads the columns afresh instead of relying on
  // half-made ones.
  if (newColumns) {
    columnsVersion_ = {};
    ReadColumns(*prepared, columnCount);
  }
  // A copy, because ShapeFromValues below changes columns_ to suit this result's values, while
  // readColumns_ must keep such a column ftUnknown for the next open to shape anew.
  columns_ = readColumns_;
  unreadBlobs_.assign(columns_.size(), false);
  bool someUnread = false;
  for (size_t i = 0; i < columns_.size(); ++i) {
    // A blob is left unread only if it can be fetched later from its row, which takes a live
    // result and a real column behind it. A computed blob has no origin column and is read with
    // the row.
    const bool unread = live_ && IsBlobFieldType(columns_[i].type) && !columns_[i].originColumn.empty();
    unreadBlobs_[i] = unread;
    someUnread = someUnread || unread;
  }
  rows_.Reset(columns_.size());
  readBlobs_.Reset();
  unreadRows_.reset();
  handedOverAsRead_ = false;
  // An empty result takes the ordinary path below, so a statement kept in unreadRows_ always
  // stands on a row that rows_ already holds.
  if (more && MayLeaveRowsUnread()) {
    rows_.AppendFromStatement(*prepared, unreadBlobs_, live_, nextId_++, someUnread);
    if (newColumns) MakeLiveTexts();
    columnsVersion_ = version;
    unreadRows_.emplace(std::move(prepared));
    return;  // the rows are known to be the file's once the rest is read
  }
  for (; more; more = prepared->Step())
    rows_.AppendFromStatement(*prepared, unreadBlobs_, live_, nextId_++, someUnread);
  // A column without a declared type gets one from the values, which is possible only now that all
  // rows are in. The live texts are then made again even if the statement's version is unchanged.
  bool shapedByValues = false;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].type != ftUnknown) continue;
    ShapeFromValues(rows_, i, columns_[i]);
    shapedByValues = true;
  }
  if (newColumns || shapedByValues) MakeLiveTexts();
  columnsVersion_ = version;
  NoteRowsKnown();
}

// Columns must have their final types after one row: an ftUnknown column needs all the values to
// be shaped. Blob columns are refused because PSHandOverRows does not hand over a result that has
// them.
bool TADOQuery::MayLeaveRowsUnread() const {
  if (!handOverAsRead_) return false;
  for (const AccessColumn& column : columns_)
    if (column.type == ftUnknown || IsBlobFieldType(column.type)) return false;
  return true;
}

void TADOQuery::ReadRestOfResult() {
  // Moving from an optional leaves it engaged, so the reset is what makes unreadRows_ test as
  // empty. The first row is already in rows_, hence the loop steps before it appends.
  const std::optional<CachedStatement> statement = std::move(unreadRows_);
  unreadRows_.reset();
  while ((*statement)->Step())
    rows_.AppendFromStatement(**statement, unreadBlobs_, live_, nextId_++, false);
  NoteRowsKnown();
}

void TADOQuery::ReadColumns(const SqliteStatement& statement, int columnCount) {
  std::vector<AccessColumn>& columns = readColumns_;
  ReadStatementColumns(statement, columnCount, columns);
  // Earlier columns keep their names and the later one is qualified: Id from A followed by Id from
  // B become "Id" and "B.Id". A column without an origin table keeps its name even when it repeats
  // one.
  for (size_t i = 0; i < columns.size(); ++i) {
    AccessColumn& column = columns[i];
    column.writable = live_ && !column.identity && !column.originColumn.empty() &&
                      GbkSameTextIgnoreAsciiCase(column.originTable, liveTable_);
    // Two columns of one name (a join's keys) are told apart by their tables.
    for (size_t before = 0; before < i; ++before)
      if (GbkSameTextIgnoreAsciiCase(columns[before].name, column.name) && !column.originTable.empty())
        column.name = column.originTable + "." + column.name;
  }
}

// On an open query this lists the columns already read. On a closed one it runs the statement just
// to learn the columns, then drops the rows again.
void TADOQuery::InternalInitFieldDefs() {
  if (!open_) ReadResult();
  FieldDefs().Clear();
  for (const AccessColumn& column : columns_) {
    TFieldDef& def = FieldDefs().Add(column.name, column.type, column.size);
    def.Precision = column.precision;
  }
  if (!open_) {
    rows_.Reset(0);
    readBlobs_.Reset();
    live_ = false;
  }
}

// Each column takes one flag byte (0 for null) followed by its value's bytes: if the first is a
// 4-byte integer, its flag is at 0, its value at 1 and the next column starts at 5. A text's room
// is one byte less than its slot, so a zero always follows it: a slot of 11 bytes takes 10 bytes
// of text.
void TADOQuery::LayOutRecord() {
  offsets_.clear();
  fills_.clear();
  imageSize_ = 0;
  for (const AccessColumn& column : columns_) {
    offsets_.push_back(imageSize_);
    const int size = FieldDataSize(column.type, column.size);
    imageSize_ += 1 + size;
    ColumnFill fill;
    if (column.type == ftString || column.type == ftFixedChar || column.type == ftWideString) fill.textRoom = size - 1;
    fill.whole32 = column.type == ftInteger || column.type == ftAutoInc;
    fills_.push_back(fill);
  }
  // Fields read their values where StoredValueInPlace finds them, blobs aside.
  std::vector<int> places(offsets_);
  for (size_t i = 0; i < columns_.size(); ++i)
    if (IsBlobFieldType(columns_[i].type)) places[i] = -1;
  SetImagePlaces(std::move(places));
}

// The order matters. open_ is set before the field definitions are updated, so that
// InternalInitFieldDefs uses the rows just read instead of running the statement again. Fields are
// bound before their FieldNo is used to index columns_, and the layout sets imageSize_ before a
// record buffer is allocated.
void TADOQuery::InternalOpen() {
  ReadResult();
  open_ = true;
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields(i);
    if (field->FieldNo() > 0 && columns_[static_cast<size_t>(field->FieldNo() - 1)].identity)
      field->SetReadOnly(true);
  }
  LayOutRecord();
  SetBookmarkSize(4);
  oldValues_ = AllocRecordBuffer();
  // Before the first row, so the first gmNext lands on row 0.
  position_ = -1;
}

// readColumns_ and columnsVersion_ stay, which lets a reopen on an unchanged statement skip
// reading the columns. nextId_ is not reset either, so new rows do not reuse the ids of the closed
// result.
void TADOQuery::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FreeRecordBuffer(oldValues_);
  if (laidOutImage_) FreeRecordBuffer(laidOutImage_);
  laidOutImage_ = nullptr;
  laidOut_ = {};
  touched_.clear();
  setFields_.clear();
  newValueSet_ = false;
  rows_.Reset(0);
  readBlobs_.Reset();
  unreadRows_.reset();
  handedOverAsRead_ = false;
  pendingBlobs_.clear();
  heldUpdate_.Release();
  open_ = false;
  live_ = false;
  known_ = {};
}

// The image is zeroed first because FillCell writes just the bytes of a text and counts on zeros
// after it. The id stored at the end is how GetRecNo and BlobValue find the row again from a
// record.
void TADOQuery::FillImage(size_t row, TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<size_t>(imageSize_));
  const AccessRowStore::RowCells cells = rows_.CellsOf(row);
  const int* offsets = offsets_.data();
  const size_t count = columns_.size();
  for (size_t i = 0; i < count; ++i) FillCell(cells, i, buffer + offsets[i]);
  Info(buffer) = {rows_.Id(row), bfCurrent};
}

// Gives the same image as FillImage without zeroing all of it. After a 7-byte name in a 50-byte
// value slot, 7 bytes are cleared; if the next name has 2 bytes, taken becomes 2.
void TADOQuery::RefillImage(size_t row, TRecordBuffer buffer) {
  const AccessRowStore::RowCells cells = rows_.CellsOf(row);
  const size_t count = columns_.size();
  for (size_t i = 0; i < count; ++i) {
    uint8_t* at = buffer + offsets_[i];
    uint32_t& taken = handOverTaken_[i];
    at[0] = 0;
    if (taken != 0) std::memset(at + 1, 0, taken);
    FillCell(cells, i, at);
    // What FillCell wrote after the flag: a text that fits or a whole number as it is,
    // any other value over the whole slot.
    const ColumnFill& fill = fills_[i];
    // These cases must mirror the direct branches of FillCell. A count too small here would leave
    // the tail of a longer value behind the next row's shorter one.
    switch (cells.KindOf(i)) {
      case AccessCell::Null: taken = 0; continue;
      case AccessCell::Text:
        if (const size_t length = cells.BytesOf(i).size(); static_cast<int64_t>(length) <= fill.textRoom) {
          taken = static_cast<uint32_t>(length);
          continue;
        }
        break;
      case AccessCell::Integer:
        if (fill.whole32) {
          taken = sizeof(int32_t);
          continue;
        }
        break;
      default: break;
    }
    // The whole value slot: up to the next column's offset, or the image's end for the last
    // column, less the flag byte. Offsets 0 and 5 give 5 - 0 - 1 = 4.
    taken = static_cast<uint32_t>((i + 1 < count ? offsets_[i + 1] : imageSize_) - offsets_[i] - 1);
  }
  Info(buffer) = {rows_.Id(row), bfCurrent};
}

// Returns false without calling readRow when the rows have to be walked through the cursor
// instead; the rows left in the statement have then been read.
bool TADOQuery::PSHandOverRows(const std::function<void()>& readRow) {
  bool handsOver = open_ && State() == dsBrowse && !Filtered() && !BeforeScroll && !AfterScroll;
  for (const AccessColumn& column : columns_)
    if (IsBlobFieldType(column.type)) handsOver = false;
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i)->FieldKind() != fkData) handsOver = false;
  if (!handsOver) {
    ReadUnreadRows();  // the provider walks every row
    return false;
  }
  // The fields read the handed-over record through the dataset (BufferForState), in a
  // state of its own: no reader takes the active record's bytes for theirs.
  struct HandOver {
    TADOQuery& query;
    TDataSetState saved;
    // Runs also when readRow throws, so the query does not stay in dsBlockRead and BufferForState
    // does not go on returning the freed record.
    ~HandOver() {
      query.RestoreState(saved);
      query.FreeRecordBuffer(query.handOver_);
      query.handOver_ = nullptr;
    }
  } handOver{*this, SetTempState(dsBlockRead)};
  TRecordBuffer buffer = AllocRecordBuffer();
  // RefillImage clears just what handOverTaken_ counts, so the record has to start all zero with
  // every count at 0.
  std::memset(buffer, 0, static_cast<size_t>(imageSize_));
  handOverTaken_.assign(columns_.size(), 0);
  handOver_ = buffer;
  if (unreadRows_) {
    HandOverAsRead(buffer, readRow);
    return true;
  }
  for (size_t row = 0; row < rows_.Count(); ++row) {
    RefillImage(row, buffer);
    readRow();
  }
  return true;
}

// The store holds one row at a time: each read over the last, in the same room.
void TADOQuery::HandOverAsRead(TRecordBuffer buffer, const std::function<void()>& readRow) {
  // The first pass uses the row that the open already put in rows_, so it appends nothing; each
  // later pass appends the row just stepped to, again as row 0. With three rows, Step runs three
  // times and the last call ends the loop. The hook runs before the reset because it reads that
  // row 0.
  const std::optional<CachedStatement> statement = std::move(unreadRows_);
  unreadRows_.reset();
  handedOverAsRead_ = true;
  for (bool more = true; more; more = (*statement)->Step()) {
    if (rows_.Empty()) rows_.AppendFromStatement(**statement, unreadBlobs_, live_, nextId_++, false);
    RefillImage(0, buffer);
    readRow();
    if (AfterHandOverRow) AfterHandOverRow();
    rows_.Reset(columns_.size());
  }
  position_ = -1;
}

// The value CellToStored converts: a text longer than its field, a number of another
// field kind, a null.
void TADOQuery::FillConverted(AccessRowStore::RowCells cells, size_t column, uint8_t* at) {
  // A false return from CellToStored becomes the null flag.
  at[0] = CellToStored(cells[column], columns_[column], at + 1) ? 1 : 0;
}

TGetResult TADOQuery::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  const LaidOut laidOut = std::exchange(laidOut_, LaidOut());
  // The remaining rows are read only when the cursor would pass the last one held. With one row
  // held, the fetch from -1 to 0 leaves the statement alone and the fetch from 0 to 1 reads the
  // rest. It must come before n is taken.
  if (mode == gmNext && position_ + 1 >= static_cast<int>(rows_.Count())) ReadUnreadRows();
  const int n = static_cast<int>(rows_.Count());
  if (mode == gmNext) {
    if (++position_ >= n) {
      // Past the end the cursor rests at n and before the start at -1, however often it is pushed
      // further, so one step back from either end reaches the last or first row.
      position_ = n;
      return grEOF;
    }
  } else if (mode == gmPrior) {
    if (--position_ < 0) {
      position_ = -1;
      return grBOF;
    }
  } else if (position_ < 0 || position_ >= n) {
    return grError;
  }
  const size_t row = static_cast<size_t>(position_);
  // The cursor may have moved since the post, so the kept image is copied only if it belongs to
  // the row being fetched.
  if (laidOut.valid && laidOut.id == rows_.Id(row)) {
    std::memcpy(buffer, laidOutImage_, static_cast<size_t>(imageSize_));
    Info(buffer) = {laidOut.id, bfCurrent};
  } else {
    FillImage(row, buffer);
  }
  GetCalcFields(buffer);
  return grOK;
}

int TADOQuery::GetRecordCount() {
  CheckActive();
  ReadUnreadRows();
  return static_cast<int>(rows_.Count());
}

// Numbers rows from 1. Gives -1 for an empty dataset and for a record not marked bfCurrent, which
// has no row to be found by id.
int TADOQuery::GetRecNo() {
  CheckActive();
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (IsEmpty() || Info(buffer).flag != bfCurrent) return -1;
  const int index = IndexOfId(Info(buffer).id);
  return index < 0 ? -1 : index + 1;
}

void TADOQuery::SetRecNo(int recNo) {
  CheckBrowseMode();
  ReadUnreadRows();
  // A number out of range is ignored: the cursor stays and no scroll event runs.
  if (recNo < 1 || recNo > static_cast<int>(rows_.Count())) return;
  DoBeforeScroll();
  position_ = recNo - 1;
  Resync(true, true);
  DoAfterScroll();
}

int TADOQuery::IndexOfId(int32_t id) const {
  // The cursor's row is the one asked for nearly always.
  if (position_ >= 0 && position_ < static_cast<int>(rows_.Count()) && rows_.Id(static_cast<size_t>(position_)) == id)
    return position_;
  return rows_.IndexOfId(id, idsAscending_);
}

// Searches from the first row, whatever the cursor's place, and stops at the first row where all
// fields match. A single value is treated as a list of one.
bool TADOQuery::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  ReadUnreadRows();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  std::vector<Variant> wanted = keyValues.IsArray() ? keyValues.Elements() : std::vector<Variant>{keyValues};
  const int saved = position_;
  for (int i = 0; i < static_cast<int>(rows_.Count()); ++i) {
    position_ = i;
    bool match = true;
    for (size_t k = 0; k < fields.size() && match; ++k) {
      const int column = fields[k]->FieldNo() - 1;
      const AccessCellView cell = rows_.Cell(static_cast<size_t>(i), static_cast<size_t>(column));
      const Variant& want = k < wanted.size() ? wanted[k] : Variant();
      // A null key matches a null cell and nothing else.
      if (want.IsNull() || cell.kind == AccessCell::Null) {
        match = want.IsNull() && cell.kind == AccessCell::Null;
        continue;
      }
      // Whole numbers are compared as text, so with loPartialKey the key 42 also finds 421, whose
      // text is cut to "42". Reals are compared as numbers and must be equal; the options do not
      // affect them.
      std::string have = cell.kind == AccessCell::Integer ? std::to_string(cell.integer) : std::string(cell.bytes);
      if (cell.kind == AccessCell::Real) {
        match = cell.real == want.AsFloat();
        continue;
      }
      std::string key = want.AsString();
      if (options & loPartialKey) have = have.substr(0, std::min(have.size(), key.size()));
      match = (options & loCaseInsensitive) ? GbkSameTextIgnoreAsciiCase(have, key) : have == key;
    }
    if (match) {
      DoBeforeScroll();
      Resync(true, true);
      DoAfterScroll();
      return true;
    }
  }
  // Only position_ has to be put back: the records shown are rebuilt by Resync, which runs on a
  // match alone.
  position_ = saved;
  return false;
}

// --- Field values --------------------------------------------------------------------

// Inline: every read of a field's value asks it.
inline TRecordBuffer TADOQuery::BufferForState() {
  // Asked before the state, since dsBlockRead, set during a hand-over, would otherwise yield no
  // record.
  if (handOver_) return handOver_;
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsOldValue: return oldValues_;
    default: return nullptr;
  }
}

// Without a buffer it only tells whether the field has a value. For a blob the answer comes from
// the flag byte and nothing is copied.
bool TADOQuery::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = BufferForState();
  if (!record) return false;
  const uint8_t* at = FieldAt(record, *field);
  if (at[0] == 0) return false;
  if (buffer && !IsBlobFieldType(field->DataType())) std::memcpy(buffer, at + 1, static_cast<size_t>(field->DataSize()));
  return true;
}

// What GetFieldData would copy, where the record image keeps it (a blob's bytes are
// not in the image).
bool TADOQuery::StoredValueInPlace(TField* field, const uint8_t*& stored) {
  // False sends the caller to another way of reading. True with `stored` null means that there is
  // no value, or no record to read from.
  if (IsBlobFieldType(field->DataType())) return false;
  TRecordBuffer record = BufferForState();
  const uint8_t* at = record ? FieldAt(record, *field) : nullptr;
  stored = at && at[0] != 0 ? at + 1 : nullptr;
  return true;
}

void TADOQuery::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsNewValue)
    DatabaseError(dbtext::kNotEditing, this);
  // While calculated fields are being worked out, only fields without a column of the result
  // (FieldNo not above 0) may be set.
  if (field->FieldNo() > 0 && state == dsCalcFields) DatabaseError(dbtext::kNotEditing, this);
  // The layer numbers identity fields, and a computed column has no place to go: a
  // program assigns neither.
  if (field->FieldNo() > 0 && !columns_[static_cast<size_t>(field->FieldNo() - 1)].writable)
    DatabaseErrorFmt(dbtext::kFieldReadOnly, {field->DisplayName()}, this);
  // Validated before anything is written, so a value refused by an exception leaves the record and
  // the list of set fields as they were.
  field->Validate(buffer);
  TRecordBuffer record = BufferForState();
  uint8_t* at = FieldAt(record, *field);
  const size_t column = static_cast<size_t>(field->FieldNo() - 1);
  // The exchange marks the column and tells whether it was marked before, so a field set twice is
  // listed once, at its first place.
  if (field->FieldNo() > 0 && column < touched_.size() && !std::exchange(touched_[column], 1)) setFields_.push_back(field);
  // A new value (dsNewValue) goes to the record shown, whatever the state beneath.
  if (state == dsNewValue) newValueSet_ = true;
  at[0] = buffer ? 1 : 0;
  if (buffer)
    std::memcpy(at + 1, buffer, static_cast<size_t>(field->DataSize()));
  else
    std::memset(at + 1, 0, static_cast<size_t>(field->DataSize()));
  if (state != dsCalcFields && state != dsNewValue) DataEvent(deFieldChange, field);
}

// --- Blobs ----------------------------------------------------------------------------

std::string_view TADOQuery::BlobValue(int fieldNo, TRecordBuffer buffer) {
  // A record not marked bfCurrent, such as a new one before its post, has no row to take stored
  // bytes from.
  if (!buffer || Info(buffer).flag != bfCurrent) return {};
  const int index = IndexOfId(Info(buffer).id);
  if (index < 0) return {};
  const size_t row = static_cast<size_t>(index), column = static_cast<size_t>(fieldNo - 1);
  const AccessCellView cell = rows_.Cell(row, column);
  if (cell.kind != AccessCell::BlobNotRead) return cell.bytes;
  return readBlobs_.Read(*connection_, rows_, row, column, columns_[column]);
}

std::string_view TADOQuery::CurrentBlobValue(int fieldNo) {
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields(i);
    if (field->FieldNo() != fieldNo) continue;
    // The view points into the map's own string, so it lasts until that field's pending bytes are
    // replaced or erased.
    if (IsBlobFieldType(field->DataType()) && static_cast<TBlobField*>(field)->Modified()) return pendingBlobs_[fieldNo];
    break;
  }
  // An insert into an empty dataset still has an active record, so it is let through.
  if (IsEmpty() && State() != dsInsert) return {};
  return BlobValue(fieldNo, State() == dsCalcFields ? CalcBuffer() : ActiveBuffer());
}

namespace {

// The bytes go from the rows (or the blobs read) straight into the caller's buffer.
template <typename Buffer>
int CopyBlob(std::string_view bytes, Buffer& buffer) {
  // The buffer grows but does not shrink, so callers must go by the returned count: a blob of 30
  // bytes in a buffer of 100 leaves its size at 100 and returns 30.
  if (buffer.size() < bytes.size()) buffer.resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return static_cast<int>(bytes.size());
}

}  // namespace

int TADOQuery::GetBlobFieldData(int fieldNo, std::vector<uint8_t>& buffer) {
  return CopyBlob(CurrentBlobValue(fieldNo), buffer);
}

int TADOQuery::GetBlobFieldData(int fieldNo, std::string& buffer) { return CopyBlob(CurrentBlobValue(fieldNo), buffer); }

// A memory stream over one blob field. What is written reaches the query only when the stream is
// destroyed, so a writing stream must be destroyed before the post that should include it, and
// while the query and the field still exist.
class AccessBlobStream : public TMemoryStream {
 public:
  AccessBlobStream(TADOQuery& query, TBlobField& field, bool write) : query_(query), field_(field), write_(write) {}
  ~AccessBlobStream() override {
    if (!write_) return;
    query_.pendingBlobs_[field_.FieldNo()].assign(Bytes().begin(), Bytes().end());
    const size_t column = static_cast<size_t>(field_.FieldNo() - 1);
    uint8_t* at = query_.ActiveBuffer() + query_.offsets_[column];
    if (column < query_.touched_.size()) query_.touched_[column] = 1;
    // The image records just whether the blob has bytes, so one written empty reads as null.
    at[0] = Bytes().empty() ? 0 : 1;
    field_.SetModified(true);
    query_.DataEvent(deFieldChange, &field_);
  }

 private:
  TADOQuery& query_;
  TBlobField& field_;
  bool write_;
};

// The field must be a blob field, as it is cast unchecked. bmWrite starts with an empty stream;
// the other modes start with the bytes the field reads now, including a change not yet posted.
std::unique_ptr<TStream> TADOQuery::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  auto& blob = static_cast<TBlobField&>(*field);
  if (mode != bmRead && State() != dsEdit && State() != dsInsert) DatabaseError(dbtext::kNotEditing, this);
  auto stream = std::make_unique<AccessBlobStream>(*this, blob, mode != bmRead);
  if (mode != bmWrite) {
    const std::string_view content = CurrentBlobValue(field->FieldNo());
    stream->Write(content.data(), static_cast<int64_t>(content.size()));
  }
  stream->SetPosition(0);
  return stream;
}

void TADOQuery::CloseBlob(TField* field) { pendingBlobs_.erase(field->FieldNo()); }

}  // namespace platform::access
