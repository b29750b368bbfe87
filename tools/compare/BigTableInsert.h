#pragma once
// BigTableInsert: writes a unit's row of a big table through one parameterised Insert
// that the connection prepares once and keeps, binding the row's values straight to
// the prepared statement: the leading fields from the record the caller set, as a
// post binds them, and the counters from the numbers the build summed, each as a long
// integer field holding that number binds it. A row of some two hundred values then
// costs its binds and its step, with no parameter objects made and read between.
//
// As for RecordInsert, the statement names no columns: the record is "Select * From
// <table>", its fields the table's columns in order.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/dataset/TDataSet.h"
#include "tools/compare/BigTableRules.h"
#include "tools/compare/PendingNumbers.h"

namespace tools::compare {

class BigTableInsert {
 public:
  // `record`: "Select * From `table`" (GBK name), open.
  BigTableInsert(platform::access::TADOConnection* connection, const std::string& table, const platform::TDataSet& record);

  // Whether the row can be written so: every field before the first counter is a
  // field a program writes that is no blob, and every field from it on a long integer
  // field a program writes, which a whole number of 32 bits sets exactly.
  bool Fits() const { return fits_; }
  // Inserts the record's leading fields and the counters (one place per field of the
  // record; null where `held` is 0). Fits() must hold. Raises the database's error as
  // a post does.
  void Run(const CounterRow& counters);
  // The same with the counters as a built row's sheet numbers (BuiltBigTableRows.h).
  void Run(const WholeNumbersRow& sheetNumbers);

 private:
  platform::access::TADOConnection* connection_;
  const platform::TDataSet& record_;
  std::string sql_;
  std::string jetSql_;  // sql_ with its parameter places as the layer runs them
  bool fits_ = true;
};

}  // namespace tools::compare
