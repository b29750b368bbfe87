#pragma once
// Identity columns (INT IDENTITY(seed, step)): the layer numbers them. A counter row
// per column in the table AccessIdentity holds the last number given; a trigger
// gives every inserted row the next one, whichever way it is inserted, so a number is
// never given twice, not even after the last row was deleted. Assigning or changing an
// identity value is refused. Dropping the table forgets its counters.

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/access/JetTranslation.h"

namespace platform::access {

constexpr const char* kIdentityTable = "AccessIdentity";

// The statement that makes the counters' table when it is missing.
std::string IdentityCounterTableSql();

// Sets up numbering for the identity columns of a table just created.
void InstallIdentities(sqlite3* db, std::string_view table, const std::vector<IdentityColumn>& columns);
// Forgets the counters of a dropped table.
void ForgetIdentities(sqlite3* db, std::string_view table);

// Whether a trigger of that name is one of the identity triggers made here: on an
// UPDATE they change nothing (they only refuse a changed identity).
bool IsIdentityTrigger(std::string_view name);

}  // namespace platform::access
