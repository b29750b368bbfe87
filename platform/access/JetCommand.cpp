/*
 * Translates a Jet statement and picks its way of running by the kind that comes back. Queries and
 * row changes go through statements the connection keeps, and an insert is first offered to
 * RunNumberedInsert. Creating or dropping a table runs inside a savepoint together with its
 * identity bookkeeping, and other kinds are prepared and stepped on their own. Except in
 * ExecuteJetBound, where the caller binds, values reach the places through BindJetPlaces, which
 * checks their number first.
 */
#include "platform/access/JetCommand.h"

#include <sqlite3.h>

#include "platform/access/JetIdentity.h"
#include "platform/access/NumberedInsert.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TParams.h"

namespace platform::access {
namespace {

// The value's own type decides the binding. The declared DataType counts only in the default case,
// where a string belonging to a blob field other than a memo is bound as a blob instead of text.
void BindParameter(SqliteStatement& statement, int index, const TParam& parameter) {
  const Variant& value = parameter.Value();
  switch (value.Type()) {
    case VarType::Null: return statement.BindNull(index);
    case VarType::Boolean:
    case VarType::Integer: return statement.BindInteger(index, value.AsInteger());
    case VarType::Double:
    case VarType::Currency:
    case VarType::DateTime: return statement.BindDouble(index, value.AsFloat());
    case VarType::Bytes: {
      const std::vector<uint8_t> bytes = value.AsBytes();
      return statement.BindBlob(index, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    default:
      if (IsBlobFieldType(parameter.DataType) && parameter.DataType != ftMemo && parameter.DataType != ftFmtMemo)
        return statement.BindBlob(index, value.AsString());
      return statement.BindText(index, value.AsString());
  }
}

// One step is enough for the savepoint commands given here, which return no rows.
void Exec(sqlite3* db, const char* sql) {
  SqliteStatement statement(db, sql, sql);
  statement.Step();
}

// A program's parameters as the places' values, each bound as its own copy.
class ParameterValues final : public JetPlaceValues {
 public:
  explicit ParameterValues(const TParams* parameters) : parameters_(parameters) {}
  int Count() const override { return parameters_ ? parameters_->Count() : 0; }
  // Places count from 1 and parameters from 0. Without parameters Count() is 0, so the null
  // pointer is not followed for any place from 1 up.
  bool IsNull(int place) const override {
    return place <= Count() && (*parameters_)[place - 1].Value().Type() == VarType::Null;
  }
  // Does not check the place itself; BindJetPlaces has compared the counts before it calls this.
  void Bind(SqliteStatement& statement, int place) const override {
    BindParameter(statement, place, (*parameters_)[place - 1]);
  }

 private:
  const TParams* parameters_;
};

// Whether the values at those places (from 1) are all null.
bool BoundNull(const JetPlaceValues& values, const std::vector<int>& places) {
  for (int place : places)
    if (!values.IsNull(place)) return false;
  return true;
}

// Runs a one-row insert that numbers its identity columns itself; false when the
// statement is to run as the program gave it.
bool RunNumberedInsert(TADOConnection& connection, std::string_view sql, std::string_view shownSql,
                       const JetPlaceValues& values) {
  const NumberedInsert& numbered = connection.NumberedInsertOf(sql);
  // A single non-null value at an identity place sends the insert down the ordinary path, which
  // runs it with that value.
  if (numbered.sql.empty() || !BoundNull(values, numbered.identityParameters)) return false;
  CachedStatement prepared = connection.Prepare(numbered.sql, shownSql);
  BindJetPlaces(*prepared, shownSql, values);
  connection.RunNumbered(*prepared);
  return true;
}

std::unique_ptr<SqliteStatement> PrepareJetPlaces(sqlite3* db, const JetStatement& statement,
                                                  std::string_view shownSql, const JetPlaceValues& values) {
  auto prepared = std::make_unique<SqliteStatement>(db, statement.sql, shownSql);
  BindJetPlaces(*prepared, shownSql, values);
  return prepared;
}

// Select belongs here too, since it leaves the schema alone and can therefore use a kept
// statement.
bool ChangesRowsOnly(JetStatementKind kind) {
  return kind == JetStatementKind::Select || kind == JetStatementKind::Insert || kind == JetStatementKind::Update ||
         kind == JetStatementKind::Delete;
}

// Runs a statement that changes rows only through the connection's kept statement.
int RunRowChange(TADOConnection& connection, const std::string& sql, std::string_view shownSql,
                 const std::function<void(SqliteStatement&)>& bind) {
  CachedStatement prepared = connection.Prepare(sql, shownSql);
  bind(*prepared);
  // Any rows returned are discarded; stepping to the end makes sure the statement has finished
  // before the changes are counted.
  while (prepared->Step()) {
  }
  return sqlite3_changes(connection.Handle());
}

}  // namespace

// The number of places is asked of the prepared statement, not counted in the text. Too few values
// raise before anything is bound; surplus values are ignored.
void BindJetPlaces(SqliteStatement& prepared, std::string_view shownSql, const JetPlaceValues& values) {
  const int places = sqlite3_bind_parameter_count(prepared.Handle());
  if (places > values.Count())
    RaiseAccessError("No value given for one or more required parameters.", shownSql);
  for (int place = 1; place <= places; ++place) values.Bind(prepared, place);
}

void BindJetParameters(SqliteStatement& prepared, std::string_view shownSql, const TParams* parameters) {
  // The temporary adapter lives until the call returns. Null `parameters` counts as no values, so
  // a statement with places raises the missing-parameter error.
  BindJetPlaces(prepared, shownSql, ParameterValues(parameters));
}

int ExecuteJet(TADOConnection& connection, std::string_view jetSql, std::string_view shownSql,
               const TParams* parameters) {
  return ExecuteJet(connection, jetSql, shownSql, ParameterValues(parameters));
}

int ExecuteJet(TADOConnection& connection, std::string_view jetSql, std::string_view shownSql,
               const JetPlaceValues& values) {
  sqlite3* db = connection.Handle();
  const JetStatement statement = connection.Translate(jetSql);
  if (ChangesRowsOnly(statement.kind)) {
    // A false result means nothing was run yet, so falling through to RunRowChange does not insert
    // twice.
    if (statement.kind == JetStatementKind::Insert && RunNumberedInsert(connection, statement.sql, shownSql, values))
      return sqlite3_changes(db);
    return RunRowChange(connection, statement.sql, shownSql,
                        [&](SqliteStatement& prepared) { BindJetPlaces(prepared, shownSql, values); });
  }
  connection.ForgetStatements();
  // Only these two kinds have identity bookkeeping to keep in step with the table, so the others
  // run without the savepoint.
  const bool followUp = statement.kind == JetStatementKind::CreateTable || statement.kind == JetStatementKind::DropTable;
  if (!followUp) {
    auto prepared = PrepareJetPlaces(db, statement, shownSql, values);
    while (prepared->Step()) {
    }
    return sqlite3_changes(db);
  }
  Exec(db, "SAVEPOINT jet_definition");
  try {
    auto prepared = PrepareJetPlaces(db, statement, shownSql, values);
    prepared->Step();
    // Comes after the step, because the table has to exist before its identities can be installed.
    if (statement.kind == JetStatementKind::CreateTable) InstallIdentities(db, statement.table, statement.identities);
    if (statement.kind == JetStatementKind::DropTable) ForgetIdentities(db, statement.table);
    Exec(db, "RELEASE jet_definition");
  } catch (...) {
    // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE after it. The
    // result is not checked, so the caller gets the exception that started the rollback.
    sqlite3_exec(db, "ROLLBACK TO jet_definition; RELEASE jet_definition", nullptr, nullptr, nullptr);
    throw;
  }
  // A definition counts as zero rows; sqlite3_changes would still give the count of an earlier row
  // change.
  return 0;
}

int ExecuteJetBound(TADOConnection& connection, std::string_view jetSql, std::string_view shownSql,
                    const std::function<void(SqliteStatement&)>& bind) {
  const JetStatement statement = connection.Translate(jetSql);
  // Narrower than ChangesRowsOnly, as a Select is refused too. The check precedes Prepare, so
  // `bind` is not called for a refused statement.
  if (statement.kind != JetStatementKind::Insert && statement.kind != JetStatementKind::Update &&
      statement.kind != JetStatementKind::Delete)
    RaiseAccessError("The statement changes no rows.", shownSql);
  return RunRowChange(connection, statement.sql, shownSql, bind);
}

}  // namespace platform::access
