// The layer's side of the Access benchmark: everything through TADOQuery.

#include <chrono>

#include "bench/Elapsed.h"
#include "bench/access/AccessBenchWorkloads.h"
#include "platform/WinPath.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"

namespace accessbench {

std::string KeyOf(int row) { return "k" + std::to_string(row); }

TTimes RunLayer(const std::string& file, int rows) {
  using platform::access::TADOConnection;
  using platform::access::TADOQuery;
  TTimes times;
  TADOConnection connection;
  connection.SetConnectionString("Data Source=" + platform::LinuxPathToWin(file));
  TADOQuery table;
  table.SetConnection(&connection);
  table.SQL().Add("SELECT * FROM B");

  auto start = std::chrono::steady_clock::now();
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
  times.Append = bench::SecondsSince(start);

  start = std::chrono::steady_clock::now();
  table.Close();
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    times.ReadSum += table.Fields(1)->AsInteger() + table.Fields(2)->AsInteger() +
                     static_cast<long long>(table.Fields(0)->AsString().size() + table.Fields(3)->AsString().size());
  times.Walk = bench::SecondsSince(start);

  start = std::chrono::steady_clock::now();
  connection.BeginTrans();
  for (table.First(); !table.Eof(); table.Next()) {
    table.Edit();
    table.FieldByName("V")->SetAsInteger(table.FieldByName("V")->AsInteger() + 1);
    table.Post();
  }
  connection.CommitTrans();
  times.Edit = bench::SecondsSince(start);

  TADOQuery keyed;
  keyed.SetConnection(&connection);
  keyed.SQL().Add("SELECT * FROM B WHERE K = :k");
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < rows; ++i) {
    keyed.Close();
    keyed.Parameters()[0].SetAsString(KeyOf((i * 7919) % rows));
    keyed.Open();
    times.ReadSum += keyed.FieldByName("V")->AsInteger();
  }
  times.Keyed = bench::SecondsSince(start);
  return times;
}

}  // namespace accessbench
