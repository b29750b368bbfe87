#pragma once
// RecordInsert: writes the appended record of a query opened on one table as a new row
// of the table through one parameterised Insert, which the connection prepares once
// and keeps, so that a row costs its binding and its step and nothing of the dataset's
// post (the row kept in the result, read back after it is written). The caller appends
// the record, sets its fields, runs the insert and cancels the record.
//
// The insert runs as the connection's Execute runs it, but the text's parameter places
// are found once, not on every row, and the values are bound from where the insert
// keeps them, without a copy.
//
// The statement names no columns: the query is "Select * From <table>", its fields the
// table's columns in order. Every field a program may write is bound as the query's
// post binds it: a null (or an empty blob) as null, a memo as text, another blob as
// bytes, whole numbers and truth values as integers, the rest as the field's text or
// number. A field left unset is null, as the post leaves it to the table, whose
// columns have no defaults. Identity fields are read-only: bound null, they are left
// to the table's numbering, as the post leaves them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/AccessColumns.h"
#include "platform/access/JetCommand.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TDataSet.h"

namespace tools::compare {

class RecordInsert final : private platform::access::JetPlaceValues {
 public:
  // `record`: "Select * From `table`" (GBK name), open; each of its fields is bound.
  RecordInsert(platform::access::TADOConnection* connection, const std::string& table, platform::TDataSet& record);

  // Inserts the record's current values; raises the database's error as a post does.
  void Run();

  // The bytes of the record's blob field `field` as the insert takes them from now on,
  // instead of from the field: the caller keeps them as the field would hold them, ""
  // for none. Nothing for a field that is no blob field the insert writes.
  std::string* GivenBytes(const platform::TField* field);
  // The value the insert binds for the field `field` from now on, instead of the
  // field's: the caller sets it for each row as PostedCell makes it of the field
  // holding the value. Nothing for a blob field (see GivenBytes), a read-only field
  // or a field the insert does not write.
  platform::access::AccessCell* GivenCell(const platform::TField* field);

 private:
  // The row's values as bound, one place per field (JetPlaceValues).
  int Count() const override;
  bool IsNull(int place) const override;
  void Bind(platform::access::SqliteStatement& statement, int place) const override;

  platform::access::TADOConnection* connection_;
  std::vector<platform::TField*> fields_;
  std::string sql_;
  std::string jetSql_;  // sql_ with its parameter places as the layer runs them
  enum Given : uint8_t { kFromField, kBytes, kCell };
  int FieldIndex(const platform::TField* field) const;  // -1 for none written by the insert

  std::vector<Given> given_;                         // beside fields_
  std::vector<platform::access::AccessCell> cells_;  // beside fields_: this row's values
};

}  // namespace tools::compare
