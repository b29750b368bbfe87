/*
 * Runs one parsed statement on a folder of Paradox tables and holds a select's rows in the memory
 * table it derives from. Opening reads the table row by row into the dataset and, for a live
 * select, also into records_, whose row numbers keys_ indexes by key. A post encodes the new row
 * into records_ before the dataset takes it; the records are written back on close or at a
 * transaction's Commit. appended_ marks that records_ holds rows not yet written.
 */
#include "platform/paradox/TQuery.h"

#include <cstring>
#include <exception>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/errors/EConvertError.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFolder.h"
#include "platform/paradox/ParadoxSql.h"
#include "platform/paradox/ParadoxTransaction.h"

namespace platform {

TQuery::TQuery(TComponent* owner) : TMemTable(owner) {
  sql_.OnChanging = [this] { Close(); };
  sql_.OnChange = [this] {
    // Values set for the old text go too, so a program sets its parameters after the SQL.
    params_.Clear();
    params_.ParseSQL(sql_.Text(), true);
  };
}

TQuery::~TQuery() {
  // Marked before Close so that InternalClose keeps a failed write to itself instead of throwing
  // out of a destructor. Close is called here because a base destructor could no longer reach this
  // class's InternalClose.
  MarkDestroying();
  Close();
}

void TQuery::SetDatabaseName(const std::string& folder) {
  CheckInactive();
  databaseName_ = folder;
}

void TQuery::SetRequestLive(bool live) {
  CheckInactive();
  requestLive_ = live;
}

void TQuery::ExecSQL() {
  CheckInactive();
  const ParadoxStatement statement = ParseParadoxSql(sql_.Text());
  const ParadoxFolder folder(databaseName_);
  switch (statement.StatementKind) {
    case ParadoxStatement::Kind::CreateTable: {
      if (folder.Exists(statement.Table))
        RaiseParadoxError(kDbiTableExists, "Table already exists: " + statement.Table);
      ParadoxTableData table;
      table.Schema = statement.Schema;
      folder.Write(statement.Table, table);
      return;
    }
    case ParadoxStatement::Kind::DeleteFrom: {
      ParadoxTableData table = folder.Read(statement.Table);
      // Only the rows are cleared: the schema and AutoIncCounter go back to Write as they were
      // read.
      table.Rows.clear();
      folder.Write(statement.Table, table);
      return;
    }
    default: RaiseParadoxError(kDbiInvalidRequest, "ExecSQL does not open a result set: " + sql_.Text());
  }
}

// --- Opening ----------------------------------------------------------------------------

void TQuery::InternalOpen() {
  const ParadoxStatement statement = ParseParadoxSql(sql_.Text());
  if (statement.StatementKind == ParadoxStatement::Kind::CreateTable ||
      statement.StatementKind == ParadoxStatement::Kind::DeleteFrom)
    RaiseParadoxError(kDbiInvalidRequest, "The statement returns no rows; run it with ExecSQL: " + sql_.Text());
  const ParadoxFolder folder(databaseName_);
  // A Where does not stop a select from being live, but Count(*) does, whatever RequestLive says.
  live_ = requestLive_ && statement.StatementKind == ParadoxStatement::Kind::SelectAll;
  keys_.clear();
  if (statement.StatementKind == ParadoxStatement::Kind::SelectCount) {
    size_t count = 0;
    folder.ReadRows(statement.Table, [](const ParadoxTableData&) {}, [&](ParadoxRow&) { ++count; });
    ParadoxSchema countLayout;
    // The count gets a one-field layout of its own, so it passes through the same OpenFields and
    // LoadRow as a table's row.
    countLayout.Fields.push_back({statement.CountAlias, ParadoxType::Long, 0});
    countLayout.ToFieldDefs(FieldDefs());
    OpenFields();
    LoadRow(statement.Table, {std::to_string(count)});
    return;
  }
  // The rows go into the dataset (and, for a live select, into the records written
  // back) as they are read: the table is not held a second time as texts.
  int whereField = -1;
  std::string whereValue;
  // Needs only the table's schema, and has to run before the first row is loaded, since LoadRow
  // works on the fields opened at its end.
  const auto layout = [&](const ParadoxTableData& table) {
    table.Schema.ToFieldDefs(FieldDefs());
    if (!statement.WhereField.empty()) {
      whereField = table.Schema.IndexOf(statement.WhereField);
      if (whereField < 0) DatabaseErrorFmt(dbtext::kFieldNotFound, {statement.WhereField}, this);
      whereValue = params_.ParamByName(statement.WhereParameter).AsString();
    }
    if (live_) {
      liveTable_ = statement.Table;
      records_ = std::make_unique<ParadoxRecords>(table.Schema, statement.Table);
      records_->AutoIncCounter = table.AutoIncCounter;
      appended_ = false;
    }
    OpenFields();
  };
  folder.ReadRows(statement.Table, layout, [&](ParadoxRow& row) {
    // Rows go into records_ before the Where is applied, because closing writes the whole table
    // back. If 2 of 5 rows match, the dataset shows 2 and records_ holds 5, so a post can also
    // violate the key of a row that is not shown.
    if (live_) {
      const size_t n = records_->Count();
      records_->AppendRow(row);
      // The record must be in records_ first: keys_ stores just the number n, and its hash reads
      // the key through it.
      if (records_->Schema().KeyFieldCount > 0) keys_.insert(n);
    }
    const ParadoxCell& cell = whereField < 0 ? ParadoxCell() : row[static_cast<size_t>(whereField)];
    // The comparison is of exact texts, so "5" does not match "5.0", and a null cell matches
    // nothing.
    if (whereField < 0 || (cell && *cell == whereValue)) LoadRow(statement.Table, row);
  });
}

void TQuery::OpenFields() {
  TMemTable::InternalOpen();
  // Entry i belongs to field definition i and so to column i of the schema; LoadRow and
  // EncodeFields rely on that shared index.
  defFields_.clear();
  for (int i = 0; i < FieldDefs().Count(); ++i) defFields_.push_back(FindField(FieldDefs()[i].Name));
}

void TQuery::LoadRow(const std::string& table, const ParadoxRow& row) {
  const std::string* failedField = nullptr;
  try {
    LoadRecord([&] {
      for (size_t i = 0; i < row.size() && i < defFields_.size(); ++i) {
        // Noted before the conversion, so the handler below can name the field that failed.
        failedField = &FieldDefs()[static_cast<int>(i)].Name;
        if (TField* field = defFields_[i]; field && row[i]) field->SetAsString(*row[i]);
      }
    });
  } catch (const EConvertError& error) {
    // A value the file may hold but the field cannot (a BCD beyond the currency range).
    RaiseParadoxError(kDbiInvalidRequest, table + ": field " + (failedField ? *failedField : std::string()) +
                                              " holds a value the dataset cannot take (" + error.what() + ")");
  }
}

void TQuery::InternalClose() {
  // The rows are written here, not by a transaction's Commit.
  if (ParadoxTransaction* transaction = FindParadoxTransaction(databaseName_)) transaction->RemovePendingRows(this);
  // A failed write is held back until the state below is cleared, so the query ends up closed
  // either way; the error is rethrown last.
  std::exception_ptr failure;
  try {
    WriteAppendedRows();
  } catch (...) {
    failure = std::current_exception();
  }
  live_ = false;
  appended_ = false;
  // The numbers in keys_ have a meaning only through records_, so they go first.
  keys_.clear();
  records_.reset();
  defFields_.clear();
  TMemTable::InternalClose();
  if (failure && !Destroying()) std::rethrow_exception(failure);
}

void TQuery::WriteAppendedRows() {
  // A live query that posted nothing leaves the table's files untouched.
  if (!live_ || !appended_) return;
  ParadoxFolder(databaseName_).Write(*records_);
  // Reached only when Write succeeded. After a Commit the query may still be open, and the next
  // post then counts as a first unwritten row again.
  appended_ = false;
}

void TQuery::HandRowsToTransaction() {
  ParadoxTransaction* transaction = FindParadoxTransaction(databaseName_);
  if (!transaction) return;
  // Both callbacks hold this, which is why InternalClose takes them off the transaction before it
  // does anything else.
  transaction->AddPendingRows(this, {[this] { WriteAppendedRows(); },
                                     [this] {
                                       // The rows and the table read went with the
                                       // transaction: the query writes nothing more.
                                       appended_ = false;
                                       live_ = false;
                                     }});
}

// --- Appending --------------------------------------------------------------------------

void TQuery::InternalEdit() {
  RaiseParadoxError(kDbiInvalidRequest, "Rows of a Paradox query can only be appended");
}

void TQuery::InternalDelete() {
  RaiseParadoxError(kDbiInvalidRequest, "Rows of a Paradox query can only be appended");
}

// Only proposes a number and leaves the counter alone: with the counter at 12 an empty field gets
// 13, and CountAutoIncValues moves the counter to 13 after the post has succeeded. A refused row
// therefore uses up no number.
void TQuery::NumberAutoInc() {
  const ParadoxSchema& schema = records_->Schema();
  for (size_t i = 0; i < schema.Fields.size(); ++i) {
    if (schema.Fields[i].Type != ParadoxType::AutoInc || i >= defFields_.size()) continue;
    TField* field = defFields_[i];
    if (field && field->IsNull()) field->SetAsInteger(static_cast<int32_t>(records_->AutoIncCounter + 1));
  }
}

// The counter follows the highest number posted.
void TQuery::CountAutoIncValues() {
  const ParadoxSchema& schema = records_->Schema();
  for (size_t i = 0; i < schema.Fields.size(); ++i) {
    if (schema.Fields[i].Type != ParadoxType::AutoInc || i >= defFields_.size()) continue;
    const TField* field = defFields_[i];
    if (!field || field->IsNull()) continue;
    const int64_t value = field->AsLargeInt();
    // With the counter at 12, a posted 20 moves it to 20 and a posted 7 leaves it at 12.
    if (value > 0 && value > records_->AutoIncCounter) records_->AutoIncCounter = static_cast<uint32_t>(value);
  }
}

void TQuery::EncodeFields(size_t n) {
  const ParadoxSchema& schema = records_->Schema();
  for (size_t i = 0; i < schema.Fields.size() && i < defFields_.size(); ++i) {
    const TField* field = defFields_[i];
    if (!field) continue;
    const TFieldType type = field->DataType();
    // In these cases continue finishes the field, while break falls through to the text conversion
    // after the switch. A null field puts nothing, so its column stays as Append made it.
    switch (schema.Fields[i].Type) {
      case ParadoxType::Alpha: {
        // A text is read from the record in its stored form: bytes and a zero.
        char stored[kParadoxMaxAlpha + 2];
        // A field that could overrun the buffer takes the text path instead.
        if (type != ftString || field->DataSize() > static_cast<int>(sizeof stored)) break;
        if (field->GetData(stored))
          records_->PutAlpha(n, i, std::string_view(stored, strnlen(stored, static_cast<size_t>(field->DataSize()))));
        continue;
      }
      case ParadoxType::Short:
      case ParadoxType::Long:
      case ParadoxType::AutoInc:
        if (type != ftInteger && type != ftSmallint && type != ftWord && type != ftAutoInc && type != ftLargeint) break;
        if (!field->IsNull()) records_->PutInteger(n, i, field->AsLargeInt());
        continue;
      case ParadoxType::BCD:
        if (type != ftBCD) break;
        if (!field->IsNull()) records_->PutCurrency(n, i, field->AsCurrency());
        continue;
      case ParadoxType::Memo:
      case ParadoxType::Blob:
        if (!IsBlobFieldType(type)) break;
        if (!field->IsNull()) {
          field->ReadValue(blobValue_);
          records_->PutBlob(n, i, blobValue_);
        }
        continue;
      case ParadoxType::Number: break;
    }
    // A field of another kind than the layout's, and Number: through the value's text.
    if (!field->IsNull()) records_->PutText(n, i, field->AsString());
  }
}

void TQuery::InternalPost() {
  if (!live_) return TMemTable::InternalPost();
  if (State() != dsInsert) RaiseParadoxError(kDbiInvalidRequest, "Rows of a Paradox query can only be appended");
  // Numbered before encoding, so the number is part of the record and of its key if the key
  // includes it.
  NumberAutoInc();
  // The row is appended before its key is checked, because keys_ can compare only rows that are in
  // records_.
  const size_t n = records_->Append();
  const bool keyed = records_->Schema().KeyFieldCount > 0;
  bool held = false;
  try {
    EncodeFields(n);
    if (keyed && !keys_.insert(n).second) RaiseParadoxError(kDbiKeyViolation, liveTable_ + ": Key violation");
    // Set only once this row's own number is in keys_. After a key violation the set holds the
    // earlier row, and since erase looks up by key, erase(n) would remove that one.
    held = keyed;
    TMemTable::InternalPost();
  } catch (...) {
    // Must come before DropLast, because erase reads the key of record n.
    if (held) keys_.erase(n);
    records_->DropLast();
    throw;
  }
  CountAutoIncValues();
  // The first row not yet written is handed over; the rest go with it.
  if (!appended_) HandRowsToTransaction();
  appended_ = true;
}

}  // namespace platform
