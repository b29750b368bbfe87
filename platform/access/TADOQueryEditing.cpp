// TADOQuery: writing the edits of a live query to its table at once.

#include <cmath>
#include <cstring>

#include "platform/Gbk.h"
#include "platform/access/AccessError.h"
#include "platform/access/JetCommand.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"

namespace platform::access {
namespace {

constexpr const char* kRowNotLocated =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";

}  // namespace

void TADOQuery::InternalEdit() {
  const int index = IndexOfId(Info(ActiveBuffer()).id);
  if (index >= 0) FillImage(rows_[static_cast<size_t>(index)], oldValues_);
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
std::vector<TField*> TADOQuery::WrittenFields() {
  std::vector<TField*> fields;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields(i);
    if (field->FieldNo() <= 0 || !columns_[static_cast<size_t>(field->FieldNo() - 1)].writable) continue;
    if (FieldChanged(field)) fields.push_back(field);
  }
  return fields;
}

// Jet refuses a text longer than its column's width in characters. A text the edit
// left as it was is not looked at: it is the table's own.
void TADOQuery::CheckTextWidths() {
  for (TField* field : WrittenFields()) {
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

void TADOQuery::BindFieldValue(SqliteStatement& statement, int index, TField& field) {
  if (IsBlobFieldType(field.DataType())) {
    const std::string& bytes = pendingBlobs_[field.FieldNo()];
    if (bytes.empty()) return statement.BindNull(index);
    if (field.DataType() == ftMemo || field.DataType() == ftFmtMemo) return statement.BindText(index, bytes);
    return statement.BindBlob(index, bytes);
  }
  if (field.IsNull()) return statement.BindNull(index);
  switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBoolean: return statement.BindInteger(index, field.DataType() == ftBoolean ? field.AsBoolean() : field.AsLargeInt());
    case ftFloat:
    case ftCurrency: return statement.BindDouble(index, field.AsFloat());
    case ftBCD: {
      const int64_t currency = field.AsCurrency();
      if (currency % 10000 == 0) return statement.BindInteger(index, currency / 10000);
      return statement.BindDouble(index, static_cast<double>(currency) / 10000.0);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: return statement.BindDouble(index, field.AsDateTime());
    default: return statement.BindText(index, field.AsString());
  }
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

void TADOQuery::BindOriginalValues(SqliteStatement& statement, int firstIndex, const AccessRow& row) {
  int index = firstIndex;
  statement.BindInteger(index++, row.rowid);
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!columns_[i].writable || IsBlobFieldType(columns_[i].type)) continue;
    const AccessCell& cell = row.cells[i];
    switch (cell.kind) {
      case AccessCell::Integer: statement.BindInteger(index++, cell.integer); break;
      case AccessCell::Real: statement.BindDouble(index++, cell.real); break;
      case AccessCell::Text: statement.BindText(index++, cell.bytes); break;
      case AccessCell::Blob: statement.BindBlob(index++, cell.bytes); break;
      default: statement.BindNull(index++); break;
    }
  }
}

// Reads the row again by its row id: the values as stored (an identity's number, a
// number a column's type converted).
void TADOQuery::RereadRow(AccessRow& row) {
  CachedStatement statement = connection_->Prepare(liveTexts_.reread, liveTexts_.reread);
  statement->BindInteger(1, row.rowid);
  if (!statement->Step()) RaiseAccessError(kRowNotLocated);
  const bool wasLive = live_;
  live_ = false;  // blobs come with the row here: they are in hand already
  AccessRow fresh = ReadRow(*statement, static_cast<int>(columns_.size()));
  live_ = wasLive;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (liveTexts_.ownColumns[i]) row.cells[i] = std::move(fresh.cells[i]);
}

void TADOQuery::PostEdit(TRecordBuffer buffer) {
  const int index = IndexOfId(Info(buffer).id);
  if (index < 0) DatabaseError(dbtext::kRecordNotFound, this);
  AccessRow& row = rows_[static_cast<size_t>(index)];
  const std::vector<TField*> fields = WrittenFields();
  if (fields.empty()) return;
  const std::string& sql = PostText(liveTexts_.update, fields, [&] {
    std::string text = "UPDATE " + QuoteIdentifier(liveTable_) + " SET ";
    for (size_t i = 0; i < fields.size(); ++i)
      text += (i ? ", " : "") + QuoteIdentifier(columns_[static_cast<size_t>(fields[i]->FieldNo() - 1)].originColumn) + " = ?";
    return text + " WHERE " + liveTexts_.originalCondition;
  });
  {
    CachedStatement statement = connection_->Prepare(sql, sql);
    int bind = 1;
    for (TField* field : fields) BindFieldValue(*statement, bind++, *field);
    BindOriginalValues(*statement, bind, row);
    statement->Step();
  }
  if (sqlite3_changes(connection_->Handle()) == 0) DatabaseError(kRowNotLocated, this);
  RereadRow(row);
  position_ = index;
}

// The statement a post of those fields runs: the last one of its kind, made again only
// when other fields are written.
const std::string& TADOQuery::PostText(KeptPost& kept, const std::vector<TField*>& fields,
                                       const std::function<std::string()>& make) {
  std::vector<int> numbers;
  numbers.reserve(fields.size());
  for (const TField* field : fields) numbers.push_back(field->FieldNo());
  if (kept.text.empty() || numbers != kept.fields) {
    kept.text = make();
    kept.fields = std::move(numbers);
  }
  return kept.text;
}

void TADOQuery::PostInsert(TRecordBuffer buffer) {
  const std::vector<TField*> fields = WrittenFields();
  const std::string& sql = PostText(liveTexts_.insert, fields, [&] {
    const std::string text = "INSERT INTO " + QuoteIdentifier(liveTable_);
    if (fields.empty()) return text + " DEFAULT VALUES";
    std::string names, places;
    for (size_t i = 0; i < fields.size(); ++i) {
      names += (i ? ", " : "") + QuoteIdentifier(columns_[static_cast<size_t>(fields[i]->FieldNo() - 1)].originColumn);
      places += i ? ", ?" : "?";
    }
    return text + " (" + names + ") VALUES (" + places + ")";
  });
  {
    CachedStatement statement = connection_->Prepare(sql, sql);
    for (size_t i = 0; i < fields.size(); ++i) BindFieldValue(*statement, static_cast<int>(i) + 1, *fields[i]);
    statement->Step();
  }
  AccessRow row;
  row.id = nextId_++;
  row.rowid = sqlite3_last_insert_rowid(connection_->Handle());
  row.cells.resize(columns_.size());
  RereadRow(row);
  int at = static_cast<int>(rows_.size());
  if (Info(buffer).flag == bfBOF) at = 0;
  if (Info(buffer).flag == bfInserted) at = std::max(0, IndexOfId(Info(buffer).id));
  if (at != static_cast<int>(rows_.size())) idsAscending_ = false;
  rows_.insert(rows_.begin() + at, std::move(row));
  Info(buffer).id = rows_[static_cast<size_t>(at)].id;
  position_ = at;
}

void TADOQuery::InternalPost() {
  TDataSet::InternalPost();
  CheckTextWidths();
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsEdit)
    PostEdit(buffer);
  else
    PostInsert(buffer);
  pendingBlobs_.clear();
  // The record shows the values as stored.
  FillImage(rows_[static_cast<size_t>(position_)], buffer);
}

void TADOQuery::InternalDelete() {
  AccessRow& row = rows_[static_cast<size_t>(position_)];
  const std::string sql = "DELETE FROM " + QuoteIdentifier(liveTable_) + " WHERE " + liveTexts_.originalCondition;
  CachedStatement statement = connection_->Prepare(sql, sql);
  BindOriginalValues(*statement, 1, row);
  statement->Step();
  if (sqlite3_changes(connection_->Handle()) == 0) DatabaseError(kRowNotLocated, this);
  rows_.erase(rows_.begin() + position_);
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
