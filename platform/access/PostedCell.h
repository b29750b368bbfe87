#pragma once
// PostedCell: the value a post writes for a field that is no blob field, as it is
// bound: null, a whole number (integers, truth values, a decimal with no fraction), a
// real (other numbers, dates and times), or the field's text. Every way the suite
// writes a record's fields to a table binds them so, whether through a query's post,
// a parameterised insert or a row copied from a template.

#include "platform/access/AccessColumns.h"

namespace platform {
class TField;
}

namespace platform::access {

AccessCell PostedCell(const TField& field);

class SqliteStatement;

// Binds `cell` to the statement's place `index` (from 1) as it is written: its bytes
// without a copy, so they must stay until the statement is reset or bound anew.
void BindKeptCell(SqliteStatement& statement, int index, const AccessCellView& cell);

}  // namespace platform::access
