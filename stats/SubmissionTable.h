#pragma once
// SubmissionTable: the engine table sb<set> that carries the rows of one report set
// on a submission medium. Its fields are those of the set's data table, in the same
// order, with the same names, types, lengths and required flags, so every text the
// data table holds (a unit's full name, the reporter, the telephone) travels whole;
// one index named 编号 on 编号, primary and unique.

#include <string>

#include "engine/sql/TKORVELTable.h"

namespace stats {

// Makes sb<set> in `folder` (Windows form, trailing "\") after the structure of the
// open `dataTable` and leaves it open in `table`. The three files of an older sb<set>
// are deleted first; a file that cannot be deleted fails the creation. Throws the
// engine's error when the table cannot be made.
void CreateSubmissionTable(korvel::TKORVELTable& table, const std::string& folder, int set,
                           korvel::TKORVELTable& dataTable);

// Appends a row to `table` holding the values of `source`'s current row, field by
// field at the same position, each passing as its text.
void AppendSubmissionRow(korvel::TKORVELTable& table, korvel::TKORVELTable& source);

// Deletes the three files of an engine table (`base` without extension); true when
// none of them is left.
bool DeleteTableFiles(const std::string& base);

}  // namespace stats
