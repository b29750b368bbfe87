#pragma once
// The tables of the information sets of a subsystem database, made empty from its data
// dictionary stan: per set a table named by the set's code (its key columns, then one
// column per item) and beside it the layout table "<code>_pic" listing the columns with
// their captions, positions and types. The template copy makes them last, once the
// dictionary is in the new database. Nothing here catches a failure: a set table that
// exists already or a statement the database rejects reaches the caller at once, and
// the sets after it are not made.

#include <string>
#include <vector>

#include "shell/databases/Ut_stan.h"

namespace platform::access {
class TADOConnection;
}

namespace shell {

// The column type of an item of that type letter and size, as it follows the column's
// name in the set's table: "VARCHAR(20) DEFAULT ''", "DECIMAL(12,2) DEFAULT 0",
// " Text ", " Image ". A letter other than C, M, I, N is typed as a character item.
std::string InfoSetColumnType(const std::string& ftype, float flen);

// Every set of stan (fmode 2) but the virtual ones (second character "V").
void CreateInfoSetTables(platform::access::TADOConnection* connection);
// The table of one set (its stan row), then its layout table.
void CreateInfoSetTable(const CStan& set, platform::access::TADOConnection* connection);
// The same with the set's items read already, in code order.
void CreateInfoSetTable(const CStan& set, const std::vector<CStan>& items,
                        platform::access::TADOConnection* connection);
// Drops the set's layout table if it is there, makes it anew and fills it; returns its
// name.
std::string CreateSetLayoutTable(const std::string& setCode, const std::string& setType,
                                 platform::access::TADOConnection* connection);
std::string CreateSetLayoutTable(const std::string& setCode, const std::string& setType,
                                 const std::vector<CStan>& items, platform::access::TADOConnection* connection);

}  // namespace shell
