#pragma once
// The cursor half of the remote differential workload: steps that run the same on a
// cursor of a remote session and on one of a local session, each noting what a
// caller sees (rows, counts, positions, error codes) in a log that the two runs must
// share. The tables: Staff (Name string(10), Num integer under the unique primary
// index, Notes memo; ByName on Name), made by MakeStaffTable, and Made, which the
// table steps create and delete.

#include <string>
#include <vector>

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"

namespace korvel::test {

// What a workload saw, one line per observation.
using WorkloadLog = std::vector<std::string>;

// Creates the empty table Staff in the directory (a local one).
void MakeStaffTable(TDataDirectory& directory);

// Appends, modifies and deletes with memos, reads forwards, backwards, in blocks and
// (remote cursors) ahead, bookmarks, both kinds of filters, a rolled back and a
// committed transaction.
void RecordSteps(TDataDirectory& directory, WorkloadLog& log, bool remote);
// Record numbers, index switches, key search, ranges and a clone of the cursor.
void SearchSteps(TDataDirectory& directory, WorkloadLog& log);
// Shortens Name under a unique index: the data-lost hook hears of the records left
// out and stops being asked after the second; the progress hook is told.
void RestructureSteps(TDataDirectory& directory, WorkloadLog& log);
// Creates Made, adds and deletes an index, empties, renames and deletes it.
void TableSteps(TDataDirectory& directory, WorkloadLog& log);

// A record callback filter that lets records with an even Num pass.
bool EvenNumberFilter(void* owner, TDataCursor& cursor, const uint8_t* record, int32_t slot);

// Every record of Staff in primary order, memos included.
std::vector<std::string> StaffRows(TDataDirectory& directory);

}  // namespace korvel::test
