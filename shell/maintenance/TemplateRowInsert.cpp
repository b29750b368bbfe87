#include "shell/maintenance/TemplateRowInsert.h"

#include <algorithm>
#include <utility>

#include <sqlite3.h>

#include "platform/text/Gbk.h"
#include "platform/access/AccessError.h"
#include "platform/access/JetIdentity.h"
#include "platform/access/AccessRowReader.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"

namespace shell {

using platform::TField;
using platform::access::SqliteStatement;

TemplateRowInsert::TemplateRowInsert(platform::access::TADOQuery& destination,
                                     platform::access::TADOConnection* connection, std::string table,
                                     std::function<void()> written)
    : connection_(connection),
      table_(std::move(table)),
      fileName_(connection->FileName()),
      onWritten_(std::move(written)) {
  for (int i = 0; i < destination.FieldCount(); ++i) {
    const TField* field = destination.Fields(i);
    if (field->FieldNo() <= 0 || field->DataType() == platform::ftAutoInc) continue;
    record_.FieldDefs().Add(field->FieldName(), field->DataType(), field->Size());
  }
  record_.Open();
  record_.Append();
}

TemplateRowInsert::~TemplateRowInsert() { RunTriggers(true); }

void TemplateRowInsert::Take(const std::string& name, const platform::access::AccessColumn& source,
                             size_t sourceIndex, TemplateTransfer transfer) {
  TField* field = record_.FindField(name);
  if (!field) return;
  for (const Taken& taken : taken_)
    if (record_.FindField(taken.name) == field) return;
  taken_.push_back({name, source, sourceIndex, transfer});
}

// The scratch row of the source's types, and each column's transfer.
void TemplateRowInsert::StartTransfers() {
  for (const Taken& taken : taken_) {
    // An identity reads as the whole number it holds.
    const platform::TFieldType type = taken.source.type == platform::ftAutoInc ? platform::ftInteger : taken.source.type;
    source_.FieldDefs().Add(taken.source.name, type, taken.source.size).Precision = taken.source.precision;
  }
  source_.Open();
  source_.Append();
  transfers_.reserve(taken_.size());
  for (size_t i = 0; i < taken_.size(); ++i)
    transfers_.emplace_back(taken_[i].source, source_.Fields(static_cast<int>(i)), record_.FindField(taken_[i].name),
                            taken_[i].transfer);
  values_.resize(taken_.size());
  written_.resize(taken_.size());
  // The identity columns this insert may number: all of the table's, when the layer may
  // number them and none of them is copied.
  const platform::access::TableIdentities& identities = connection_->Identities(table_);
  if (identities.layerNumbers) numbered_ = identities.columns;
  for (const Taken& taken : taken_)
    for (const std::string& column : identities.columns)
      if (platform::GbkSameTextIgnoreAsciiCase(taken.name, column)) numbered_.clear();
  batch_.resize(kBatchRows);
  for (KeptRow& row : batch_) {
    row.values.resize(taken_.size());
    row.bytes.resize(taken_.size());
  }
}

// The layer refuses a text longer than its column's width in characters.
void TemplateRowInsert::CheckTextWidths() const {
  for (size_t i = 0; i < values_.size(); ++i) {
    const TField& field = transfers_[i].Target();
    if (values_[i].kind != TransferredValue::Text || field.DataType() != platform::ftWideString) continue;
    const size_t width = static_cast<size_t>(field.Size());
    if (values_[i].bytes.size() <= width || platform::access::GbkCharacterCount(values_[i].bytes) <= width) continue;
    platform::LayerFault fault = platform::access::TooLongFault(table_ + "." + field.FieldName(), field.Size());
    fault.file = fileName_;
    const std::string message = fault.detail;
    platform::access::RaiseAccessFault(std::move(fault), message);
  }
}

// The insert naming the columns written, for one row or a batch of rows, prepared on
// the first rows that write them. Its errors quote the insert of one row with named
// places, as the program's statement text (a batch's own errors are never shown: its
// rows are written again one by one).
SqliteStatement& TemplateRowInsert::StatementFor(const std::vector<bool>& written, size_t rows, bool numbered) {
  auto matches = [&](const Prepared& prepared) {
    return prepared.rows == rows && prepared.numbered == numbered && prepared.written == written;
  };
  if (lastStatement_ < statements_.size() && matches(statements_[lastStatement_]))
    return *statements_[lastStatement_].statement;
  for (size_t i = 0; i < statements_.size(); ++i) {
    if (!matches(statements_[i])) continue;
    lastStatement_ = i;
    return *statements_[i].statement;
  }
  std::string text = "INSERT INTO " + platform::access::QuoteIdentifier(table_);
  std::string names, places, tuple;
  int count = 0;
  for (size_t i = 0; i < written.size(); ++i) {
    if (!written[i]) continue;
    names += (count ? ", " : "") + platform::access::QuoteIdentifier(transfers_[i].Target().FieldName());
    places += (count ? ", :v" : ":v") + std::to_string(count);
    tuple += count ? ", ?" : "(?";
    ++count;
  }
  // The numbered identity columns come last; the text shown is the program's columns'.
  const std::string shown = text + (count ? " (" + names + ") VALUES (" + places + ")" : " DEFAULT VALUES");
  for (size_t i = 0; numbered && i < numbered_.size(); ++i) {
    names += (count ? ", " : "") + platform::access::QuoteIdentifier(numbered_[i]);
    places += (count ? ", :v" : ":v") + std::to_string(count);
    tuple += count ? ", ?" : "(?";
    ++count;
  }
  text += count ? " (" + names + ") VALUES (" + places + ")" : " DEFAULT VALUES";
  platform::TParams none;
  std::string sql = connection_->Translate(none.ParseSQL(text, false)).sql;
  // More rows are more lists of places after the one row's own.
  for (size_t row = 1; row < rows; ++row) sql += ", " + tuple + ")";
  statements_.push_back(
      {written, rows, numbered, std::make_unique<SqliteStatement>(connection_->Handle(), sql, shown)});
  lastStatement_ = statements_.size() - 1;
  return *statements_.back().statement;
}

void TemplateRowInsert::Insert(const platform::access::AccessRowReader& row) {
  if (transfers_.size() != taken_.size()) StartTransfers();
  try {
    for (size_t i = 0; i < transfers_.size(); ++i) {
      values_[i] = transfers_[i].Convert(row.Cell(taken_[i].sourceIndex));
      written_[i] = values_[i].kind != TransferredValue::Unwritten;
    }
    CheckTextWidths();
  } catch (...) {
    Flush();
    throw;
  }
  if (batchRows_ > 0 && written_ != batchWritten_) Flush();
  Keep();
  // An insert of no columns (DEFAULT VALUES) takes one row only.
  const bool anyWritten = std::find(written_.begin(), written_.end(), true) != written_.end();
  if (batchRows_ == kBatchRows || !anyWritten) Flush();
}

// The row's values into the batch, its texts and bytes copied: the reader and the
// transfers reuse theirs for the next row.
void TemplateRowInsert::Keep() {
  if (batchRows_ == 0) batchWritten_ = written_;
  KeptRow& kept = batch_[batchRows_++];
  for (size_t i = 0; i < values_.size(); ++i) {
    kept.values[i] = values_[i];
    if (values_[i].kind != TransferredValue::Text && values_[i].kind != TransferredValue::Blob) continue;
    kept.bytes[i].assign(values_[i].bytes);
    kept.values[i].bytes = kept.bytes[i];
  }
}

void TemplateRowInsert::Bind(SqliteStatement& statement, int& place, const KeptRow& row) {
  for (const TransferredValue& value : row.values) {
    switch (value.kind) {
      case TransferredValue::Unwritten: continue;
      case TransferredValue::Null: statement.BindNull(++place); break;
      case TransferredValue::Integer: statement.BindInteger(++place, value.integer); break;
      case TransferredValue::Real: statement.BindDouble(++place, value.real); break;
      case TransferredValue::Text: statement.BindText(++place, value.bytes, SqliteStatement::kBytesKept); break;
      case TransferredValue::Blob: statement.BindBlob(++place, value.bytes, SqliteStatement::kBytesKept); break;
    }
  }
}

// The `row`th row of the statement (from 0) takes each counter's number `row` + 1 steps
// on: the rows before it move the counter one step each.
void TemplateRowInsert::BindNumbers(SqliteStatement& statement, int& place, size_t row) const {
  for (const auto& [last, step] : counters_) statement.BindInteger(++place, last + step * static_cast<int64_t>(row + 1));
}

// Reads the counters of the columns the insert numbers: false when it leaves the
// numbering to the trigger (no such columns, a counter missing, or no write
// transaction holding the counters still until the statement runs).
bool TemplateRowInsert::ReadCounters() {
  counters_.clear();
  if (numbered_.empty() || sqlite3_txn_state(connection_->Handle(), "main") != SQLITE_TXN_WRITE) return false;
  if (!counterRead_)
    counterRead_ = std::make_unique<SqliteStatement>(connection_->Handle(), platform::access::CounterReadSql(), "");
  for (const std::string& column : numbered_) {
    counterRead_->BindText(1, platform::GbkUpperAscii(table_));
    counterRead_->BindText(2, column);
    const bool found = counterRead_->Step();
    if (found) counters_.emplace_back(counterRead_->ColumnInteger(0), counterRead_->ColumnInteger(1));
    counterRead_->Rewind();
    if (!found) {
      counters_.clear();
      return false;
    }
  }
  return true;
}

void TemplateRowInsert::Flush() {
  if (batchRows_ == 0) return;
  if (batchRows_ == 1) return WriteRowsOneByOne();
  WriteBatch();
}

// Whether the connection runs triggers. Turning them off or on makes SQLite prepare
// the connection's statements again at their next run, so it is done only when it
// changes: once before a table's first numbered statement and once after its last.
void TemplateRowInsert::RunTriggers(bool run) {
  if (triggersOff_ != run) return;
  sqlite3_db_config(connection_->Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, run ? 1 : 0, nullptr);
  triggersOff_ = !run;
}

// Moves each counter the insert numbers past its `rows` rows just written: to the last
// number given, as the counter's trigger would have set it row by row.
void TemplateRowInsert::WriteCounters(size_t rows) {
  if (!counterWrite_)
    counterWrite_ = std::make_unique<SqliteStatement>(connection_->Handle(), platform::access::CounterSetSql(), "");
  for (size_t i = 0; i < numbered_.size(); ++i) {
    const auto& [last, step] = counters_[i];
    counterWrite_->BindText(1, platform::GbkUpperAscii(table_));
    counterWrite_->BindText(2, numbered_[i]);
    counterWrite_->BindInteger(3, last + step * static_cast<int64_t>(rows));
    counterWrite_->Step();
    counterWrite_->Rewind();
  }
}

// Runs the insert of rows numbered here and moves the counters past its `rows` rows:
// both or neither. A failure raises with the database as it was before.
void TemplateRowInsert::StepNumbered(SqliteStatement& statement, size_t rows) {
  sqlite3* db = connection_->Handle();
  if (!savepoint_) savepoint_ = std::make_unique<SqliteStatement>(db, "SAVEPOINT template_rows", "");
  if (!release_) release_ = std::make_unique<SqliteStatement>(db, "RELEASE template_rows", "");
  savepoint_->Step();
  savepoint_->Rewind();
  try {
    {
      // Under the grant as well: should the triggers run after all, the guard lets the
      // numbers through and the counter's trigger moves it as the writing below does.
      const platform::access::TADOConnection::NumberingGrant grant(*connection_);
      statement.Step();
    }
    sqlite3_reset(statement.Handle());
    WriteCounters(rows);
  } catch (...) {
    // When the database ended the whole transaction, the savepoint went with it.
    if (!sqlite3_get_autocommit(db))
      sqlite3_exec(db, "ROLLBACK TO template_rows; RELEASE template_rows", nullptr, nullptr, nullptr);
    throw;
  }
  release_->Step();
  release_->Rewind();
}

void TemplateRowInsert::WriteBatch() {
  const bool numbered = ReadCounters();
  RunTriggers(!numbered);
  SqliteStatement& statement = StatementFor(batchWritten_, batchRows_, numbered);
  int place = 0;
  for (size_t row = 0; row < batchRows_; ++row) {
    Bind(statement, place, batch_[row]);
    if (numbered) BindNumbers(statement, place, row);
  }
  try {
    if (numbered) {
      StepNumbered(statement, batchRows_);
    } else {
      statement.Step();
      sqlite3_reset(statement.Handle());
    }
  } catch (const std::exception&) {
    // The refused batch left nothing behind; but when the database ended the whole
    // transaction with it, there is nothing to write the rows into.
    if (sqlite3_get_autocommit(connection_->Handle())) {
      batchRows_ = 0;
      throw;
    }
    return WriteRowsOneByOne();
  }
  for (size_t row = 0; row < batchRows_; ++row)
    if (onWritten_) onWritten_();
  batchRows_ = 0;
}

void TemplateRowInsert::WriteRowsOneByOne() {
  const size_t rows = batchRows_;
  batchRows_ = 0;  // a refused row ends the table's rows: those after it are not written
  const bool numbered = ReadCounters();
  RunTriggers(!numbered);
  SqliteStatement& statement = StatementFor(batchWritten_, 1, numbered);
  for (size_t row = 0; row < rows; ++row) {
    int place = 0;
    Bind(statement, place, batch_[row]);
    if (numbered) {
      BindNumbers(statement, place, row);
      StepNumbered(statement, row + 1);
    } else {
      statement.Step();
      sqlite3_reset(statement.Handle());
    }
    if (onWritten_) onWritten_();
  }
}

}  // namespace shell
