#pragma once
// TQuery: the local SQL of a folder of Paradox tables (see ParadoxSql.h), as a
// dataset. ExecSQL runs Create Table and Delete From; Open runs a select and holds
// its rows, whose fields the table's layout defines (Alpha as a string of its size,
// Long as an integer, AutoInc, Float, BCD with its decimal places, memo and binary
// blobs), so a program can refuse a table of another layout by its field definitions.
//
// With RequestLive, Select * opens the table for appending: Append, set the fields,
// Post. A posted row whose key the table holds already raises EDBEngineError
// kDbiKeyViolation and is dropped (the dataset stays in insert state for Cancel); an
// AUTOINC field left empty is numbered from the table's counter. The appended rows are
// written to the table's files when the query closes: a failed write raises from
// Close, so a program closes the query before freeing it to learn of one (a query
// destroyed open still writes, but cannot report). While a TDatabase transaction runs
// on the folder, rows not yet written belong to it: its Commit writes them first, a
// failed write (from Close or from the destructor) makes its Commit raise, and a
// transaction ending without Commit drops them. Only appending is offered: editing or
// deleting a row raises.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/dataset/SqlLines.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dataset/TParams.h"
#include "platform/paradox/ParadoxRecords.h"
#include "platform/paradox/ParadoxSchema.h"

namespace platform {

class TQuery : public TMemTable {
 public:
  explicit TQuery(TComponent* owner = nullptr);
  ~TQuery() override;

  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& folder);
  SqlLines& SQL() { return sql_; }
  // The ":name" parameters of the SQL, made again whenever the text changes.
  TParams& Params() { return params_; }
  TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }
  bool RequestLive() const { return requestLive_; }
  void SetRequestLive(bool live);

  // Runs Create Table or Delete From; a select raises.
  void ExecSQL();

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool GetCanModify() override { return live_; }
  void InternalEdit() override;
  void InternalPost() override;
  void InternalDelete() override;

 private:
  // Opens the dataset's fields on the field definitions made from the layout.
  void OpenFields();
  // Appends one row read from the table's file to the dataset.
  void LoadRow(const std::string& table, const ParadoxRow& row);
  // Puts the fields of the record being posted into record `n` of the table, each
  // in its stored form (no text between them, but for Number, whose text decides
  // the stored value).
  void EncodeFields(size_t n);
  void NumberAutoInc();
  void CountAutoIncValues();
  void WriteAppendedRows();
  // Lets a transaction running on the folder write the rows at its Commit.
  void HandRowsToTransaction();

  std::string databaseName_;
  SqlLines sql_;
  TParams params_;
  bool requestLive_ = false;
  // A live select: the whole table as read and the rows appended since, encoded as
  // records, and the records by their keys.
  bool live_ = false;
  bool appended_ = false;
  std::string liveTable_;
  std::unique_ptr<ParadoxRecords> records_;
  struct KeyHash {
    const TQuery* query;
    size_t operator()(size_t n) const { return std::hash<std::string_view>()(query->records_->Key(n)); }
  };
  struct KeyEqual {
    const TQuery* query;
    bool operator()(size_t a, size_t b) const { return query->records_->Key(a) == query->records_->Key(b); }
  };
  std::unordered_set<size_t, KeyHash, KeyEqual> keys_{0, KeyHash{this}, KeyEqual{this}};
  // A blob's value as read for encoding; its memory is kept from row to row.
  std::string blobValue_;
  // The dataset's field of each field definition (nullptr where it has none), found
  // once at Open rather than by name for every row.
  std::vector<TField*> defFields_;
};

}  // namespace platform
