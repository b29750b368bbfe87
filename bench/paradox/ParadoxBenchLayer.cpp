// The Paradox layer's side: Create Table, a live query appending every row (written
// to the files when it closes), then a plain select reading every field.

#include <chrono>

#include "bench/Elapsed.h"
#include "bench/paradox/ParadoxBenchRows.h"
#include "platform/dataset/TField.h"
#include "platform/paradox/TQuery.h"

namespace paradoxbench {

namespace {

// SetRow fills these columns by position, so the order here and there must agree. The widths fit
// the largest n the program admits, 9999998: seven digits for FCODE, and 13 + 7 + 20 = 40
// characters for FNAME.
const char* const kCreateStan =
    " CREATE TABLE STAN ( FCODE varchar(7), FMODE varchar(1), FNAME varchar(40), FTYPE varchar(1),"
    " FLEN decimal(5,1), FDZ varchar(15), FPICT varchar(1), AMEMO BLOB(0,1), FDefault varchar(40),"
    " PRIMARY KEY(FCODE) )";

// Works on the record Append has just opened, and Post must follow to keep it. Even the decimal
// FLEN is given as text: row 1234 passes "234.4".
void SetRow(platform::TQuery& query, const TStanRow& row) {
  query.Fields(0)->SetAsString(row.Code);
  query.Fields(1)->SetAsString(row.Mode);
  query.Fields(2)->SetAsString(row.Name);
  query.Fields(3)->SetAsString(row.Type);
  query.Fields(4)->SetAsString(row.Length);
  query.Fields(5)->SetAsString(row.Codes);
  query.Fields(6)->SetAsString(row.Picture);
  query.Fields(7)->SetAsString(row.Memo);
  query.Fields(8)->SetAsString(row.Default);
}

}  // namespace

TTimes RunLayer(const std::string& folder, int rows) {
  TTimes times;
  {
    platform::TQuery create;
    create.SetDatabaseName(folder);
    create.SQL().SetText(kCreateStan);
    create.ExecSQL();
  }
  // The table already exists here, so its creation stays out of the write time, as on the SQLite
  // side.
  auto start = std::chrono::steady_clock::now();
  {
    platform::TQuery query;
    query.SetDatabaseName(folder);
    query.SetRequestLive(true);
    query.SQL().SetText(" Select * From Stan ");
    query.Open();
    for (int n = 0; n < rows; ++n) {
      query.Append();
      SetRow(query, MakeRow(n));
      query.Post();
    }
    // Closing belongs inside the timed span, since the rows reach the files here.
    query.Close();
  }
  times.Write = bench::SecondsSince(start);
  start = std::chrono::steady_clock::now();
  platform::TQuery query;
  query.SetDatabaseName(folder);
  query.SQL().SetText(" Select * From Stan ");
  query.Open();
  for (; !query.Eof(); query.Next()) {
    ++times.Back.Rows;
    // Empty texts add 0; the sum must equal SQLite's.
    for (int i = 0; i < query.FieldCount(); ++i) times.Back.Bytes += static_cast<int64_t>(query.Fields(i)->AsString().size());
  }
  times.Read = bench::SecondsSince(start);
  return times;
}

}  // namespace paradoxbench
