#pragma once
// Filling a new subsystem database from the database of an existing subsystem: the data
// dictionary, the query, output and statistics templates and the check expressions are
// copied table by table, the empty tables XLS, XLS_MASTER and CutList made, and last the
// tables of the information sets built from the copied dictionary. The data of the
// information sets is not copied. The copy is one transaction: a copy that fails leaves
// the destination as it was.

#include <cstdint>
#include <functional>

namespace platform::access {
class TADOConnection;
}

namespace shell {

// Source first. A source table that cannot be opened shows "打开表错！" (the check
// expressions: nothing) and its tables are skipped; a row that cannot be stored stops
// that table's copy and is reported with the table's name (the rows before it stay);
// every other failure ends the copy, takes back all of it and reaches the caller.
//
// `progress`, when given, is told the rows copied so far and the rows of all the
// source's template tables, first before any row and then after each row.
using TemplateCopyProgress = std::function<void(int64_t copied, int64_t total)>;
void CopyTemplate(platform::access::TADOConnection* source, platform::access::TADOConnection* destination,
                  const TemplateCopyProgress& progress = {});

}  // namespace shell
