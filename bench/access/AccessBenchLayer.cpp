// The layer's side of the Access benchmark: everything through TADOQuery. Each
// workload is a function of its own, kept out of line, so that a profile of the bench
// (callgrind's inclusive counts) shows each one by its name.

#include <chrono>

#include "bench/Elapsed.h"
#include "bench/access/AccessBenchWorkloads.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"

namespace accessbench {

using platform::access::TADOConnection;
using platform::access::TADOQuery;

namespace {

// One transaction spans all rows, as on the SQLite side. N is never set because it is an identity
// column. The query stays open afterwards.
[[gnu::noinline]] void LayerAppend(TADOConnection& connection, TADOQuery& table, int rows) {
  table.Open();
  connection.BeginTrans();
  for (int i = 0; i < rows; ++i) {
    table.Append();
    table.FieldByName("K")->SetAsString(KeyOf(i));
    table.FieldByName("V")->SetAsInteger(i);
    table.FieldByName("T")->SetAsString("text of row " + std::to_string(i));
    table.Post();
  }
  connection.CommitTrans();
}

[[gnu::noinline]] long long LayerWalk(TADOQuery& table) {
  long long sum = 0;
  // Reopening runs the SELECT again, so its cost counts in the walk. Fields are then read by
  // position: K, N, V, T.
  table.Close();
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    sum += table.Fields(1)->AsInteger() + table.Fields(2)->AsInteger() +
           static_cast<long long>(table.Fields(0)->AsString().size() + table.Fields(3)->AsString().size());
  return sum;
}

// Works on the query LayerWalk left open, so First must rewind it from the end. Each V grows by
// one, which LayerKeyed later reads back.
[[gnu::noinline]] void LayerEdit(TADOConnection& connection, TADOQuery& table) {
  connection.BeginTrans();
  for (table.First(); !table.Eof(); table.Next()) {
    table.Edit();
    table.FieldByName("V")->SetAsInteger(table.FieldByName("V")->AsInteger() + 1);
    table.Post();
  }
  connection.CommitTrans();
}

[[gnu::noinline]] long long LayerKeyed(TADOConnection& connection, int rows) {
  long long sum = 0;
  TADOQuery keyed;
  keyed.SetConnection(&connection);
  keyed.SQL().Add("SELECT * FROM B WHERE K = :k");
  for (int i = 0; i < rows; ++i) {
    keyed.Close();
    // The multiplier scatters the lookups instead of following insertion order: with 20000 rows, i
    // = 3 asks for k3757. The query is closed and reopened around each new value so that every
    // lookup runs.
    keyed.Parameters()[0].SetAsString(KeyOf((i * 7919) % rows));
    keyed.Open();
    sum += keyed.FieldByName("V")->AsInteger();
  }
  return sum;
}

}  // namespace

// Both sides build their keys here, so they insert and look up the same ones; up to nine digits
// fit K's varchar(10).
std::string KeyOf(int row) { return "k" + std::to_string(row); }

// Needs an empty table B, since the keys start at k0 and K is the primary key. The order of the
// workloads matters: ReadSum takes V before the edit from the walk and after it from the keyed
// selects, as RunSqlite does.
TTimes RunLayer(const std::string& file, int rows) {
  TTimes times;
  TADOConnection connection;
  connection.SetConnectionString("Data Source=" + platform::LinuxPathToWin(file));
  TADOQuery table;
  table.SetConnection(&connection);
  table.SQL().Add("SELECT * FROM B");

  auto start = std::chrono::steady_clock::now();
  LayerAppend(connection, table, rows);
  times.Append = bench::SecondsSince(start);

  start = std::chrono::steady_clock::now();
  times.ReadSum += LayerWalk(table);
  times.Walk = bench::SecondsSince(start);

  start = std::chrono::steady_clock::now();
  LayerEdit(connection, table);
  times.Edit = bench::SecondsSince(start);

  start = std::chrono::steady_clock::now();
  times.ReadSum += LayerKeyed(connection, rows);
  times.Keyed = bench::SecondsSince(start);
  return times;
}

}  // namespace accessbench
