// TADOQuery: writing the edits of a live query to its table at once.

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/access/AccessError.h"
#include "platform/access/JetCommand.h"
#include "platform/access/JetIdentity.h"
#include "platform/access/PostedCell.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/StoredForm.h"
#include "platform/text/Gbk.h"

namespace platform::access {

// The record shown is its row's image as filled when it was fetched (every change of a
// row is fetched again), so the old values are a copy of it.
void TADOQuery::InternalEdit() {
  ReadUnreadRows();  // an edit's post finds the rows as the file holds them
  if (touched_.size() == columns_.size())
    std::fill(touched_.begin(), touched_.end(), uint8_t{0});
  else
    touched_.assign(columns_.size(), 0);
  setFields_.clear();
  laidOut_ = {};
  TRecordBuffer shown = ActiveBuffer();
  if (IndexOfId(Info(shown).id) < 0) return;
  std::memcpy(oldValues_, shown, static_cast<size_t>(imageSize_));
  Info(oldValues_) = Info(shown);
}

// Whether the record being edited holds another value for the field than the row
// read (a record being inserted: whether it holds any).
bool TADOQuery::FieldChanged(TField* field) {
  if (IsBlobFieldType(field->DataType())) return pendingBlobs_.count(field->FieldNo()) != 0;
  if (State() != dsEdit) return !field->IsNull();
  const int column = field->FieldNo() - 1;
  const size_t size = static_cast<size_t>(1 + FieldDataSize(columns_[static_cast<size_t>(column)].type,
                                                            columns_[static_cast<size_t>(column)].size));
  return std::memcmp(ActiveBuffer() + offsets_[static_cast<size_t>(column)],
                     oldValues_ + offsets_[static_cast<size_t>(column)], size) != 0;
}

// The data fields a post writes: the table's own columns, not the identities, and
// only those the edit changed, so a value is never written back as the record shows it.
// A field whose place an edit never wrote holds the value read.
void TADOQuery::WrittenFields(std::vector<TField*>& fields) {
  fields.clear();
  const bool editing = State() == dsEdit;
  // An edit that set one field and wrote no blob writes that field or nothing.
  if (editing && setFields_.size() == 1 && pendingBlobs_.empty()) {
    if (FieldChanged(setFields_[0])) fields.push_back(setFields_[0]);
    return;
  }
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields(i);
    const int fieldNo = field->FieldNo();
    if (fieldNo <= 0) continue;
    const size_t column = static_cast<size_t>(fieldNo - 1);
    if (editing && !touched_[column] && !IsBlobFieldType(field->DataType())) continue;
    if (columns_[column].writable && FieldChanged(field)) fields.push_back(field);
  }
}

// Jet refuses a text longer than its column's width in characters. A text the edit
// left as it was is not looked at: it is the table's own.
void TADOQuery::CheckTextWidths(const std::vector<TField*>& written) {
  for (TField* field : written) {
    if (field->DataType() != ftWideString || field->IsNull()) continue;
    const AccessColumn& column = columns_[static_cast<size_t>(field->FieldNo() - 1)];
    if (GbkCharacterCount(field->AsString()) > static_cast<size_t>(column.size)) {
      LayerFault fault = TooLongFault(liveTable_ + "." + column.originColumn, column.size);
      fault.file = connection_->FileName();
      const std::string message = (Name().empty() ? "" : Name() + ": ") + fault.detail;
      RaiseAccessFault(std::move(fault), message);
    }
  }
}

bool TADOQuery::WrittenFromRecord(const TField& field) const {
  return field.DataType() == ftInteger && fills_[static_cast<size_t>(field.FieldNo() - 1)].whole32;
}

// The value a post writes for the field, as it is bound.
AccessCell TADOQuery::WrittenCell(TField& field) {
  if (!IsBlobFieldType(field.DataType())) {
    // A whole number of a 32-bit field is read from the record where it lies, as
    // PostedCell would read it through the field.
    if (!WrittenFromRecord(field)) return PostedCell(field);
    const uint8_t* at = ActiveBuffer() + offsets_[static_cast<size_t>(field.FieldNo() - 1)];
    if (at[0] == 0) return AccessCell();
    return AccessCell{AccessCell::Integer, LoadStored<int32_t>(at + 1)};
  }
  AccessCell cell;
  const std::string& bytes = pendingBlobs_[field.FieldNo()];
  if (bytes.empty()) return cell;
  const bool text = field.DataType() == ftMemo || field.DataType() == ftFmtMemo;
  cell.kind = text ? AccessCell::Text : AccessCell::Blob;
  cell.bytes = bytes;
  return cell;
}

void TADOQuery::WrittenCells(const std::vector<TField*>& fields, std::vector<AccessCell>& cells) {
  cells.clear();
  for (TField* field : fields) cells.push_back(WrittenCell(*field));
}

void TADOQuery::MakeLiveTexts() {
  liveTexts_ = LiveTexts();
  if (!live_) return;
  std::string list;
  liveTexts_.originalCondition = "rowid = ?";
  for (const AccessColumn& column : columns_) {
    const bool own = !column.originColumn.empty() && GbkSameTextIgnoreAsciiCase(column.originTable, liveTable_);
    liveTexts_.ownColumns.push_back(own);
    if (!list.empty()) list += ", ";
    list += own ? QuoteIdentifier(column.originColumn) : std::string("NULL");
    if (column.writable && !IsBlobFieldType(column.type))
      liveTexts_.originalCondition += " AND " + QuoteIdentifier(column.originColumn) + " IS ?";
  }
  liveTexts_.reread = "SELECT " + list + " FROM " + QuoteIdentifier(liveTable_) + " WHERE rowid = ?";
}

void TADOQuery::BindOriginalValues(SqliteStatement& statement, int firstIndex, size_t row) {
  int index = firstIndex;
  statement.BindInteger(index++, rows_.RowId(row));
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!columns_[i].writable || IsBlobFieldType(columns_[i].type)) continue;
    BindKeptCell(statement, index++, rows_.Cell(row, i));
  }
}

// --- What the rows hold ---------------------------------------------------------------
// A post need not read its row again when nothing but the post itself can have changed
// it since the row was read or last posted, and the post changed only what it wrote:
// - no other program wrote meanwhile: the connection holds the write lock (a
//   transaction) and the file's data version is still the one of that time, or the
//   rows were known right after a write of this query in the transaction still open
//   (it has held the write lock since: neither committed nor given up);
// - nothing on this connection changed a row meanwhile (its count of changes) nor
//   gave up changes it made (its count of rollbacks);
// - the table has no trigger of its own (the identity guards only refuse) and no
//   column SQLite computes, as found for the schema the post's statement was prepared
//   for (SQLite prepares a kept statement again when the schema changed);
// - every value written is stored as bound (no conversion by the column's affinity).

namespace {

// Whether SQLite stores the value in a column of that affinity as it is and gives it
// back so. A REAL column keeps a whole number as an integer (a negative zero comes
// back as zero); a NUMERIC one makes a whole real an integer; texts that look like
// numbers become numbers outside TEXT columns.
bool StoredAsBound(const AccessCell& cell, StorageAffinity affinity) {
  using Affinity = StorageAffinity;
  switch (cell.kind) {
    case AccessCell::Integer: return affinity == Affinity::Integer || affinity == Affinity::Numeric || affinity == Affinity::None;
    case AccessCell::Real:
      return !std::isnan(cell.real) &&
             (affinity == Affinity::None || (affinity == Affinity::Real && !(cell.real == 0 && std::signbit(cell.real))));
    case AccessCell::Text: return affinity == Affinity::Text || affinity == Affinity::None;
    default: return true;
  }
}

// Whether every value written (of `fields`, in order) is stored as bound.
bool AllStoredAsBound(const std::vector<TField*>& fields, const std::vector<AccessCell>& written,
                      const std::vector<AccessColumn>& columns) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (!StoredAsBound(written[i], columns[static_cast<size_t>(fields[i]->FieldNo() - 1)].affinity))
      return false;
  return true;
}

}  // namespace

void TADOQuery::NoteRowsKnown(bool afterWrite) {
  known_ = KnownState();
  known_.moment = connection_->Now();
  known_.valid = true;
  if (afterWrite) NoteWriteLockHeld();
}

// After a write of this query that succeeded: inside a transaction, the connection
// holds the write lock until the transaction ends.
void TADOQuery::NoteWriteLockHeld() {
  known_.underWriteLock = !sqlite3_get_autocommit(connection_->Handle());
  known_.commits = connection_->Commits();
}

bool TADOQuery::RowsStillAsKnown() {
  if (!known_.valid || sqlite3_get_autocommit(connection_->Handle())) return false;
  if (known_.underWriteLock && connection_->Commits() == known_.commits)
    return sqlite3_total_changes64(connection_->Handle()) == known_.moment.totalChanges &&
           connection_->Rollbacks() == known_.moment.rollbacks;
  return connection_->Now() == known_.moment;
}

// The row holds the values written (of `fields`, in order). A blob or memo of a column
// read when asked is not kept with the rows, as with the rows read at the open: it is
// read again when asked (the post changed the connection's count of changes).
void TADOQuery::KeepWritten(size_t row, const std::vector<TField*>& fields, const std::vector<AccessCell>& written) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t column = static_cast<size_t>(fields[i]->FieldNo() - 1);
    const bool bytes = written[i].kind == AccessCell::Text || written[i].kind == AccessCell::Blob;
    rows_.Set(row, column, unreadBlobs_[column] && bytes ? AccessCellView{AccessCell::BlobNotRead} : written[i].View());
  }
}

// After an update that found the row: the row as stored, from the values written when
// that is known (true), else read again.
bool TADOQuery::SettleUpdatedRow(size_t row, const std::vector<TField*>& fields, std::vector<AccessCell>& written,
                                 bool rowAsKnown, const SqliteStatement::Version& version) {
  std::vector<SqliteStatement::Version>& trusted = liveTexts_.plainUpdates;
  const bool asBound = rowAsKnown && std::find(trusted.begin(), trusted.end(), version) != trusted.end() &&
                       AllStoredAsBound(fields, written, columns_);
  if (asBound) {
    KeepWritten(row, fields, written);
    return true;
  }
  RereadRow(row);
  if (std::find(trusted.begin(), trusted.end(), version) == trusted.end() &&
      connection_->Identities(liveTable_).writesOnlyItsValues) {
    if (trusted.size() == kPlainUpdatesKept) trusted.erase(trusted.begin());
    trusted.push_back(version);
  }
  return false;
}

// Reads the row again by its row id: the values as stored (an identity's number, a
// number a column's type converted). Its blobs are left to be read when asked, as
// with the rows read at the open.
void TADOQuery::RereadRow(size_t row) {
  CachedStatement statement = connection_->Prepare(liveTexts_.reread, liveTexts_.reread);
  statement->BindInteger(1, rows_.RowId(row));
  if (!statement->Step()) RaiseAccessError(kRowNotLocated);
  for (size_t i = 0; i < columns_.size(); ++i)
    if (liveTexts_.ownColumns[i]) rows_.SetFromStatement(row, i, *statement, static_cast<int>(i), unreadBlobs_[i]);
}

// An update finds its row by the values read, so that a row another writer changed
// meanwhile is not written over. A row known to be as read is found by its row id
// alone: comparing every column again could only agree.
// True when the row then holds what it held but the values written, as written.
bool TADOQuery::PostEdit(TRecordBuffer buffer, const std::vector<TField*>& fields) {
  const int index = IndexOfId(Info(buffer).id);
  if (index < 0) DatabaseError(dbtext::kRecordNotFound, this);
  const size_t row = static_cast<size_t>(index);
  if (fields.empty()) return true;
  const bool rowAsKnown = RowsStillAsKnown();
  const std::string& sql = PostText(rowAsKnown ? liveTexts_.knownUpdate : liveTexts_.update, fields, [&] {
    std::string text = "UPDATE " + QuoteIdentifier(liveTable_) + " SET ";
    for (size_t i = 0; i < fields.size(); ++i)
      text += (i ? ", " : "") + QuoteIdentifier(columns_[static_cast<size_t>(fields[i]->FieldNo() - 1)].originColumn) + " = ?";
    return text + " WHERE " + (rowAsKnown ? std::string("rowid = ?") : liveTexts_.originalCondition);
  });
  std::vector<AccessCell> written = std::move(postCells_);
  WrittenCells(fields, written);
  SqliteStatement::Version version;
  try {
    SqliteStatement& statement = heldUpdate_.Of(sql, [&] { return connection_->Prepare(sql, sql); });
    BindWritten(statement, written);
    const int bind = static_cast<int>(written.size()) + 1;
    if (rowAsKnown) statement.BindInteger(bind, rows_.RowId(row));
    else BindOriginalValues(statement, bind, row);
    statement.Step();
    version = statement.CurrentVersion();
    heldUpdate_.Reset();
  } catch (...) {
    heldUpdate_.GiveUp();
    throw;
  }
  if (sqlite3_changes(connection_->Handle()) == 0) DatabaseError(kRowNotLocated, this);
  const bool asWritten = SettleUpdatedRow(row, fields, written, rowAsKnown, version);
  postCells_ = std::move(written);
  // Rows known before the update stay known but for its own change: no other program
  // can have written since it took the write lock, and nothing was rolled back.
  if (rowAsKnown) {
    known_.moment.totalChanges = sqlite3_total_changes64(connection_->Handle());
    NoteWriteLockHeld();
  } else {
    NoteRowsKnown(true);
  }
  position_ = index;
  return asWritten;
}

// The statement a post of those fields runs: the last one of its kind, made again only
// when other fields are written.
template <typename Make>
const std::string& TADOQuery::PostText(KeptPost& kept, const std::vector<TField*>& fields, const Make& make) {
  const auto sameFields = [&] {
    if (kept.fields.size() != fields.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i)
      if (kept.fields[i] != fields[i]->FieldNo()) return false;
    return true;
  };
  if (kept.text.empty() || !sameFields()) {
    kept.text = make();
    kept.fields.clear();
    for (const TField* field : fields) kept.fields.push_back(field->FieldNo());
  }
  return kept.text;
}

// The insert of the fields' values and of the counters' next numbers for the identity
// columns `identities`.
std::string TADOQuery::InsertText(const std::vector<TField*>& fields, const std::vector<std::string>& identities) {
  std::string names, values;
  for (TField* field : fields) {
    names += (names.empty() ? "" : ", ") + QuoteIdentifier(columns_[static_cast<size_t>(field->FieldNo() - 1)].originColumn);
    values += values.empty() ? "?" : ", ?";
  }
  for (const std::string& column : identities) {
    names += (names.empty() ? "" : ", ") + QuoteIdentifier(column);
    values += (values.empty() ? "" : ", ") + NextIdentityExpression(liveTable_, column);
  }
  const std::string into = "INSERT INTO " + QuoteIdentifier(liveTable_);
  return names.empty() ? into + " DEFAULT VALUES" : into + " (" + names + ") VALUES (" + values + ")";
}

// The statement of `sql` with the values written bound to its first places.
CachedStatement TADOQuery::PrepareWritten(const std::string& sql, const std::vector<AccessCell>& written) {
  CachedStatement statement = connection_->Prepare(sql, sql);
  BindWritten(*statement, written);
  return statement;
}

void TADOQuery::BindWritten(SqliteStatement& statement, const std::vector<AccessCell>& written) {
  for (size_t i = 0; i < written.size(); ++i) BindKeptCell(statement, static_cast<int>(i) + 1, written[i].View());
}

// An insert into a table whose identity columns the layer numbers (JetIdentity.h),
// whose triggers are the identity ones alone: the row is written once, with the
// counters' next numbers, which the guards tell. The row then holds what was written
// and those numbers, unless a column left out takes a value of its own or a value
// written is stored otherwise: it is read again then. False when the table is not one
// of those.
bool TADOQuery::PostNumberedInsert(size_t row, const std::vector<TField*>& fields) {
  const TableIdentities& identities = connection_->Identities(liveTable_);
  if (!identities.layerNumbers) return false;
  bool asWritten = identities.unwrittenStayNull;
  if (liveTexts_.numberedIdentities != identities.columns) {
    liveTexts_.numberedInsert = KeptPost();
    liveTexts_.numberedIdentities = identities.columns;
  }
  const std::string& sql =
      PostText(liveTexts_.numberedInsert, fields, [&] { return InsertText(fields, liveTexts_.numberedIdentities); });
  std::vector<AccessCell> written;
  WrittenCells(fields, written);
  {
    CachedStatement statement = PrepareWritten(sql, written);
    // Prepared again for a changed schema, the insert may have run triggers made since.
    if (!connection_->RunNumbered(*statement)) asWritten = false;
    rows_.SetRowId(row, sqlite3_last_insert_rowid(connection_->Handle()));
    for (const auto& [column, number] : connection_->NumbersGiven())
      for (size_t i = 0; i < columns_.size(); ++i)
        if (liveTexts_.ownColumns[i] && GbkSameTextIgnoreAsciiCase(columns_[i].originColumn, column))
          rows_.Set(row, i, AccessCell{AccessCell::Integer, number}.View());
  }
  if (!asWritten || !AllStoredAsBound(fields, written, columns_)) {
    RereadRow(row);
    return true;
  }
  KeepWritten(row, fields, written);
  return true;
}

// Any other insert: written as the program gave it, then read again for what the
// table's triggers and defaults made of it.
void TADOQuery::PostPlainInsert(size_t row, const std::vector<TField*>& fields) {
  const std::string& sql = PostText(liveTexts_.insert, fields, [&] { return InsertText(fields, {}); });
  std::vector<AccessCell> written;
  WrittenCells(fields, written);
  PrepareWritten(sql, written)->Step();
  rows_.SetRowId(row, sqlite3_last_insert_rowid(connection_->Handle()));
  RereadRow(row);
}

void TADOQuery::PostInsert(TRecordBuffer buffer, const std::vector<TField*>& fields) {
  int at = static_cast<int>(rows_.Count());
  if (Info(buffer).flag == bfBOF) at = 0;
  if (Info(buffer).flag == bfInserted) at = std::max(0, IndexOfId(Info(buffer).id));
  // The row takes its place first; a refused insert takes it away again, and its
  // number is the next row's.
  const size_t row = rows_.Insert(static_cast<size_t>(at), nextId_, 0);
  try {
    if (!PostNumberedInsert(row, fields)) PostPlainInsert(row, fields);
  } catch (...) {
    rows_.Erase(row);
    throw;
  }
  ++nextId_;
  NoteRowsKnown(true);
  if (row + 1 != rows_.Count()) idsAscending_ = false;
  Info(buffer).id = rows_.Id(row);
  position_ = at;
}

void TADOQuery::InternalPost() {
  ReadUnreadRows();
  laidOut_ = {};
  TDataSet::InternalPost();
  std::vector<TField*> written = std::move(postFields_);
  WrittenFields(written);
  CheckTextWidths(written);
  TRecordBuffer buffer = ActiveBuffer();
  bool asWritten = false;
  if (State() == dsEdit)
    asWritten = PostEdit(buffer, written);
  else
    PostInsert(buffer, written);
  pendingBlobs_.clear();
  // The record shows the values as stored: after an edit whose row holds what was
  // written, only the places the edit wrote are laid out again.
  if (asWritten && !newValueSet_)
    RefillTouched(static_cast<size_t>(position_), buffer, written);
  else
    FillImage(static_cast<size_t>(position_), buffer);
  newValueSet_ = false;
  KeepLaidOut(buffer);
  postFields_ = std::move(written);
}

// The record being edited holds the row as shown but in the places the edit wrote (the
// fields written among them). Of those, a place holding again what it held when shown
// holds the row's value still, and so does a whole number written as the record held
// it (WrittenCell), which the row keeps as written; the others are laid out again from
// the row.
void TADOQuery::RefillTouched(size_t row, TRecordBuffer buffer, const std::vector<TField*>& written) {
  const auto placeSize = [this](size_t column) {
    const int end = column + 1 < columns_.size() ? offsets_[column + 1] : imageSize_;
    return static_cast<size_t>(end - offsets_[column]);
  };
  const auto layOutAgain = [&](size_t column) {
    std::memset(buffer + offsets_[column], 0, placeSize(column));
    FillCell(rows_.CellsOf(row), column, buffer + offsets_[column]);
  };
  for (TField* field : written) {
    const size_t column = static_cast<size_t>(field->FieldNo() - 1);
    touched_[column] = 0;  // dealt with
    if (!WrittenFromRecord(*field)) layOutAgain(column);
  }
  for (size_t i = 0; i < columns_.size(); ++i)
    if (touched_[i] && std::memcmp(buffer + offsets_[i], oldValues_ + offsets_[i], placeSize(i)) != 0) layOutAgain(i);
  Info(buffer) = {rows_.Id(row), bfCurrent};
}

void TADOQuery::KeepLaidOut(TRecordBuffer buffer) {
  if (!laidOutImage_) laidOutImage_ = AllocRecordBuffer();
  std::memcpy(laidOutImage_, buffer, static_cast<size_t>(imageSize_));
  laidOut_ = {Info(buffer).id, true};
}

void TADOQuery::InternalDelete() {
  ReadUnreadRows();
  const std::string sql = "DELETE FROM " + QuoteIdentifier(liveTable_) + " WHERE " + liveTexts_.originalCondition;
  CachedStatement statement = connection_->Prepare(sql, sql);
  BindOriginalValues(*statement, 1, static_cast<size_t>(position_));
  statement->Step();
  if (sqlite3_changes(connection_->Handle()) == 0) DatabaseError(kRowNotLocated, this);
  rows_.Erase(static_cast<size_t>(position_));
  laidOut_ = {};
  NoteRowsKnown(true);
}

void TADOQuery::PSStartTransaction() {
  if (!connection_) DatabaseError("Missing Connection or ConnectionString", this);
  connection_->BeginTrans();
}

void TADOQuery::PSEndTransaction(bool commit) {
  if (!connection_ || !connection_->InTransaction()) return;
  if (commit) connection_->CommitTrans();
  else connection_->RollbackTrans();
}

int TADOQuery::PSExecuteStatement(const std::string& sql, const TParams& parameters) {
  if (!connection_) DatabaseError("Missing Connection or ConnectionString", this);
  return connection_->Execute(sql, &parameters);
}

}  // namespace platform::access
