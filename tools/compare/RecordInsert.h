#pragma once
// RecordInsert: writes the appended record of a query opened on one table as a new row
// of the table through one parameterised Insert, which the connection prepares once
// and keeps, so that a row costs its binding and its step and nothing of the dataset's
// post (the row kept in the result, read back after it is written). The caller appends
// the record, sets its fields, runs the insert and cancels the record.
//
// The statement names no columns: the query is "Select * From <table>", its fields the
// table's columns in order. Every field a program may write is bound as the query's
// post binds it: a null (or an empty blob) as null, a memo as text, another blob as
// bytes, whole numbers and truth values as integers, the rest as the field's text or
// number. A field left unset is null, as the post leaves it to the table, whose
// columns have no defaults. Identity fields are read-only: bound null, they are left
// to the table's numbering, as the post leaves them.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TParams.h"

namespace tools::compare {

class RecordInsert {
 public:
  // `record`: "Select * From `table`" (GBK name), open; each of its fields is bound.
  RecordInsert(platform::access::TADOConnection* connection, const std::string& table, platform::TDataSet& record);

  // Inserts the record's current values; raises the database's error as a post does.
  void Run();

 private:
  platform::access::TADOConnection* connection_;
  std::vector<platform::TField*> fields_;
  std::string sql_;
  platform::TParams parameters_;
};

}  // namespace tools::compare
