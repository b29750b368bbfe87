#pragma once
// The Access layer benchmark's workloads, run once through TADOQuery and once through
// bare SQLite statements on the same schema (made by the layer, so both files hold the
// same table, collation and identity trigger).

#include <string>

namespace accessbench {

// Seconds for each workload over `rows` rows, and a sum of what was read, which
// must agree between the sides.
struct TTimes {
  double Append = 0, Walk = 0, Edit = 0, Keyed = 0;
  long long ReadSum = 0;
};

// The schema both sides use.
constexpr const char* kCreateTable =
    "CREATE TABLE B (K varchar(10), N INT IDENTITY(1,1), V INTEGER, T varchar(40), PRIMARY KEY(K))";
std::string KeyOf(int row);

// `file` is a Linux path of a database the layer created with kCreateTable.
TTimes RunLayer(const std::string& file, int rows);
TTimes RunSqlite(const std::string& file, int rows);

}  // namespace accessbench
