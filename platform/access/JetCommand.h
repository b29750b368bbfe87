#pragma once
// Running one Jet statement on a connection: translated, prepared, its "?" places
// bound from the parameters in order, and the follow-up a definition needs (identity
// numbering for a new table, forgetting the counters of a dropped one) done in the
// same savepoint, so a failure leaves nothing half made. A query or a row change runs
// through the connection's kept statements; anything else runs on its own, after the
// kept statements are given up, since it may change the schema they were made for.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/access/JetTranslation.h"
#include "platform/access/SqliteStatement.h"

namespace platform {
class TParams;
}

namespace platform::access {

class TADOConnection;

// The values for a statement's "?" places, numbered from 1. A caller that keeps its
// texts unchanged until the statement has run may bind them without a copy: a kept
// statement's bindings are cleared when it is given back, and any other statement
// goes before ExecuteJet returns.
class JetPlaceValues {
 public:
  virtual int Count() const = 0;
  // False for a place past Count().
  virtual bool IsNull(int place) const = 0;
  virtual void Bind(SqliteStatement& statement, int place) const = 0;

 protected:
  ~JetPlaceValues() = default;
};

// Binds the statement's "?" places from `parameters` in order; too few raise the
// missing-parameter error quoting `shownSql`.
void BindJetParameters(SqliteStatement& prepared, std::string_view shownSql, const TParams* parameters);
void BindJetPlaces(SqliteStatement& prepared, std::string_view shownSql, const JetPlaceValues& values);

// Runs a statement that returns no rows kept; the number of rows it changed.
int ExecuteJet(TADOConnection& connection, std::string_view jetSql, std::string_view shownSql, const TParams* parameters);
int ExecuteJet(TADOConnection& connection, std::string_view jetSql, std::string_view shownSql,
               const JetPlaceValues& values);

// Runs an insert, update or delete through the connection's kept statement, its "?"
// places bound by `bind` on the prepared statement, which has none bound yet (a place
// left so is null): for a program that binds values it holds without making
// parameters of them. An identity column an insert leaves null is numbered by the
// table's own trigger, as for every insert the layer does not number itself. The
// number of rows it changed; any other statement raises the layer's error.
int ExecuteJetBound(TADOConnection& connection, std::string_view jetSql, std::string_view shownSql,
                    const std::function<void(SqliteStatement&)>& bind);

}  // namespace platform::access
