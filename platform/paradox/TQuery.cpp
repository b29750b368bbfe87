#include "platform/paradox/TQuery.h"

#include <cstring>
#include <exception>

#include "platform/EConvertError.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFolder.h"
#include "platform/paradox/ParadoxSql.h"
#include "platform/paradox/ParadoxTransaction.h"

namespace platform {

TQuery::TQuery(TComponent* owner) : TMemTable(owner) {
  sql_.OnChanging = [this] { Close(); };
  sql_.OnChange = [this] {
    params_.Clear();
    params_.ParseSQL(sql_.Text(), true);
  };
}

TQuery::~TQuery() {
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
  ParadoxTableData table = ParadoxFolder(databaseName_).Read(statement.Table);
  std::vector<ParadoxRow> rows;
  live_ = requestLive_ && statement.StatementKind == ParadoxStatement::Kind::SelectAll;
  if (live_) {
    liveTable_ = statement.Table;
    keys_.clear();
    records_ = std::make_unique<ParadoxRecords>(table.Schema, statement.Table);
    records_->AutoIncCounter = table.AutoIncCounter;
    for (const ParadoxRow& row : table.Rows) records_->AppendRow(row);
    if (table.Schema.KeyFieldCount > 0)
      for (size_t n = 0; n < records_->Count(); ++n) keys_.insert(n);
    appended_ = false;
  }
  if (statement.StatementKind == ParadoxStatement::Kind::SelectCount) {
    ParadoxSchema count;
    count.Fields.push_back({statement.CountAlias, ParadoxType::Long, 0});
    count.ToFieldDefs(FieldDefs());
    rows.push_back({std::to_string(table.Rows.size())});
  } else {
    table.Schema.ToFieldDefs(FieldDefs());
    int whereField = -1;
    std::string whereValue;
    if (!statement.WhereField.empty()) {
      whereField = table.Schema.IndexOf(statement.WhereField);
      if (whereField < 0) DatabaseErrorFmt(dbtext::kFieldNotFound, {statement.WhereField}, this);
      whereValue = params_.ParamByName(statement.WhereParameter).AsString();
    }
    for (ParadoxRow& row : table.Rows) {
      const ParadoxCell& cell = whereField < 0 ? ParadoxCell() : row[static_cast<size_t>(whereField)];
      if (whereField < 0 || (cell && *cell == whereValue)) rows.push_back(std::move(row));
    }
  }
  TMemTable::InternalOpen();
  defFields_.clear();
  for (int i = 0; i < FieldDefs().Count(); ++i) defFields_.push_back(FindField(FieldDefs()[i].Name));
  LoadRows(statement.Table, rows);
}

void TQuery::LoadRows(const std::string& table, const std::vector<ParadoxRow>& rows) {
  const std::string* failedField = nullptr;
  try {
    for (const ParadoxRow& row : rows) {
      LoadRecord([&] {
        for (size_t i = 0; i < row.size() && i < defFields_.size(); ++i) {
          failedField = &FieldDefs()[static_cast<int>(i)].Name;
          if (TField* field = defFields_[i]; field && row[i]) field->SetAsString(*row[i]);
        }
      });
    }
  } catch (const EConvertError& error) {
    // A value the file may hold but the field cannot (a BCD beyond the currency range).
    RaiseParadoxError(kDbiInvalidRequest, table + ": field " + (failedField ? *failedField : std::string()) +
                                              " holds a value the dataset cannot take (" + error.what() + ")");
  }
}

void TQuery::InternalClose() {
  // The rows are written here, not by a transaction's Commit.
  if (ParadoxTransaction* transaction = FindParadoxTransaction(databaseName_)) transaction->RemovePendingRows(this);
  std::exception_ptr failure;
  try {
    WriteAppendedRows();
  } catch (...) {
    failure = std::current_exception();
  }
  live_ = false;
  appended_ = false;
  keys_.clear();
  records_.reset();
  defFields_.clear();
  TMemTable::InternalClose();
  if (failure && !Destroying()) std::rethrow_exception(failure);
}

void TQuery::WriteAppendedRows() {
  if (!live_ || !appended_) return;
  ParadoxFolder(databaseName_).Write(*records_);
  appended_ = false;
}

void TQuery::HandRowsToTransaction() {
  ParadoxTransaction* transaction = FindParadoxTransaction(databaseName_);
  if (!transaction) return;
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
    if (value > 0 && value > records_->AutoIncCounter) records_->AutoIncCounter = static_cast<uint32_t>(value);
  }
}

void TQuery::EncodeFields(size_t n) {
  const ParadoxSchema& schema = records_->Schema();
  for (size_t i = 0; i < schema.Fields.size() && i < defFields_.size(); ++i) {
    const TField* field = defFields_[i];
    if (!field) continue;
    const TFieldType type = field->DataType();
    switch (schema.Fields[i].Type) {
      case ParadoxType::Alpha: {
        // A text is read from the record in its stored form: bytes and a zero.
        char stored[kParadoxMaxAlpha + 2];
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
  NumberAutoInc();
  const size_t n = records_->Append();
  const bool keyed = records_->Schema().KeyFieldCount > 0;
  bool held = false;
  try {
    EncodeFields(n);
    if (keyed && !keys_.insert(n).second) RaiseParadoxError(kDbiKeyViolation, liveTable_ + ": Key violation");
    held = keyed;
    TMemTable::InternalPost();
  } catch (...) {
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
