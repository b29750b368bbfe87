#pragma once
// The errors of the Access layer. Each keeps the layer's own text (SQLite's reason or
// the layer's sentence, and the statement the program gave) and carries its fault: a
// missing table, a key or name there already, a text too long for its field (with the
// field and its width), a damaged file, a file that is not a database of this suite,
// so that a program words its message without reading the text.

#include <string>
#include <string_view>

#include "platform/errors/LayerFault.h"

struct sqlite3;

namespace platform::access {

class EAccessError : public EFaultDatabaseError {
 public:
  using EFaultDatabaseError::EFaultDatabaseError;
};

// Jet's refusal of a row that is no longer as it was read (changed or deleted since).
constexpr const char* kRowNotLocated =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";

// Raises EAccessError with `message` (and the statement on a line of its own when
// given) carrying `fault`.
[[noreturn]] void RaiseAccessFault(LayerFault fault, std::string_view message, std::string_view statement = {});

// The fault of SQLite's failure `rc` on `db`: its kind, the database's file and the
// table or field SQLite names; the detail is SQLite's reason.
LayerFault SqliteFault(sqlite3* db, int rc);

// Jet's refusal of a text longer than the column "Table.Column" holds, and its fault
// (the column's width in characters).
std::string TooSmallText(std::string_view tableDotColumn);
LayerFault TooLongFault(std::string_view tableDotColumn, int width);

// A Jet function refusing a value (sqlite3_result_error with `message`) notes the fault
// here, so that the failure the statement then reports carries it.
void NoteFunctionFault(LayerFault fault, std::string message);

}  // namespace platform::access
