// TDataQuery: the join tree that the row walk follows. From the driving table the
// joins must reach every table exactly once. The plain joins of the FROM chain are laid
// before the join comparisons turn the typed joins, so in some FROM orders they close a
// loop around typed joins or leave a table out although the comparisons form no
// circle; the plain joins are then laid again between the trees of typed joins. Only
// typed joins that themselves lead in a circle are refused.

#include <algorithm>

#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"

namespace korvel {
namespace {

[[noreturn]] void RaiseCircle(const TSourceTable& table) {
  RaiseSqlError("Internal join error - table correlation name \"" + table.Alias +
                "\" is reached by join conditions in a circle in WHERE or JOIN clause");
}

bool Holds(const std::vector<const TSourceTable*>& tables, const TSourceTable* table) {
  return std::find(tables.begin(), tables.end(), table) != tables.end();
}

// The first table that the walk from the driving table reaches twice or never;
// nullptr when the walk is a tree over every table.
const TSourceTable* MisreachedTable(const TDataQuery& query) {
  std::vector<const TSourceTable*> reached;
  std::vector<const TSourceTable*> pending = {query.DrivingSource};
  while (!pending.empty()) {
    const TSourceTable* table = pending.back();
    pending.pop_back();
    if (Holds(reached, table)) return table;
    reached.push_back(table);
    for (const auto& join : table->Joins) pending.push_back(join->JoinedTable);
  }
  for (const auto& table : query.Sources) {
    if (!Holds(reached, table.get())) return table.get();
  }
  return nullptr;
}

// The owner of the typed join that leads to `table` (pruning left at most one).
const TSourceTable* TypedOwner(const TDataQuery& query, const TSourceTable* table) {
  for (const auto& source : query.Sources) {
    for (const auto& join : source->Joins) {
      if (join->JoinType != tjWhere && join->JoinedTable == table) return source.get();
    }
  }
  return nullptr;
}

// Whether following typed joins back from some table never reaches a table that no
// typed join leads to.
bool TypedJoinsLeadInACircle(const TDataQuery& query) {
  for (const auto& table : query.Sources) {
    const TSourceTable* at = table.get();
    for (size_t steps = 0; at != nullptr; ++steps) {
      if (steps > query.Sources.size()) return true;
      at = TypedOwner(query, at);
    }
  }
  return false;
}

}  // namespace

void TDataQuery::CheckJoinTree() {
  if (DrivingSource == nullptr) return;
  const TSourceTable* misreached = MisreachedTable(*this);
  if (misreached == nullptr) return;
  if (TypedJoinsLeadInACircle(*this)) RaiseCircle(*misreached);
  RelinkPlainJoins();
  if (const TSourceTable* left = MisreachedTable(*this)) RaiseCircle(*left);
}

// The source list is put in an order where every typed join's owner comes before its
// target, keeping the planned order otherwise; each table that no typed join leads
// to is then reached from the one before it by a plain join, the first one driving.
void TDataQuery::RelinkPlainJoins() {
  for (auto& table : Sources) {
    auto& joins = table->Joins;
    joins.erase(std::remove_if(joins.begin(), joins.end(), [](const auto& join) { return join->JoinType == tjWhere; }),
                joins.end());
  }
  std::vector<const TSourceTable*> order;
  while (order.size() < Sources.size()) {
    const size_t placed = order.size();
    for (const auto& table : Sources) {
      if (Holds(order, table.get())) continue;
      const TSourceTable* owner = TypedOwner(*this, table.get());
      if (owner == nullptr || Holds(order, owner)) order.push_back(table.get());
    }
    if (order.size() == placed) RaiseCircle(*Sources.front());
  }
  std::stable_sort(Sources.begin(), Sources.end(), [&](const auto& a, const auto& b) {
    return std::find(order.begin(), order.end(), a.get()) < std::find(order.begin(), order.end(), b.get());
  });
  TSourceTable* previousRoot = nullptr;
  uint16_t level = 1;
  for (auto& table : Sources) {
    table->JoinLevel = level++;
    if (TypedOwner(*this, table.get()) != nullptr) continue;
    if (previousRoot != nullptr) {
      auto join = std::make_unique<TTableJoin>(previousRoot);
      join->JoinedTable = table.get();
      previousRoot->Joins.push_back(std::move(join));
    }
    previousRoot = table.get();
  }
  DrivingSource = Sources.front().get();
}

}  // namespace korvel
