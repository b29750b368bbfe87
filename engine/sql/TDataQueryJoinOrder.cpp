// TDataQuery: making the smallest table of each chain of inner joins drive it. The
// joins along the chain are turned round so that the chosen table owns them; an
// UPDATE or DELETE never gives up its target as the driving table.

#include <algorithm>

#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {
namespace {

[[noreturn]] void RaiseOptimizationError() { RaiseSqlError("Internal join optimization error"); }

TTableJoin* InnerJoinTo(const TDataQuery& query, const TSourceTable* table) {
  for (const auto& source : query.Sources) {
    for (const auto& join : source->Joins) {
      if (join->JoinType == tjInner && join->JoinedTable == table) return join.get();
    }
  }
  return nullptr;
}

auto PositionOf(std::vector<std::unique_ptr<TSourceTable>>& sources, const TSourceTable* table) {
  return std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.get() == table; });
}

// A chain hanging from a table by a plain join (a comma in FROM) is reached through
// its first table; once another table heads the chain, the plain join must lead to
// that one, or the tables of the chain would never be read.
void RedirectPlainJoins(TDataQuery& query, const TSourceTable* from, TSourceTable* to) {
  for (const auto& source : query.Sources) {
    for (const auto& join : source->Joins) {
      if (join->JoinType == tjWhere && join->JoinedTable == from) join->JoinedTable = to;
    }
  }
}

void MakeDrivingTable(TDataQuery& query, TSourceTable* table, int depth) {
  if (depth > static_cast<int>(query.Sources.size())) RaiseOptimizationError();
  TTableJoin* leading = InnerJoinTo(query, table);
  if (leading == nullptr) return;
  TSourceTable* parent = leading->SourceTable;
  MakeDrivingTable(query, parent, depth + 1);
  const size_t parentJoins = parent->Joins.size();
  auto found = std::find_if(parent->Joins.begin(), parent->Joins.end(),
                            [&](const auto& join) { return join.get() == leading; });
  if (found == parent->Joins.end()) RaiseOptimizationError();
  std::unique_ptr<TTableJoin> join = std::move(*found);
  parent->Joins.erase(found);
  join->SourceTable = table;
  join->JoinedTable = parent;
  join->ReverseCondition();
  table->Joins.push_back(std::move(join));
  RedirectPlainJoins(query, parent, table);
  auto& sources = query.Sources;
  auto tableAt = PositionOf(sources, table);
  auto parentAt = PositionOf(sources, parent);
  if (tableAt == sources.end() || parentAt == sources.end()) RaiseOptimizationError();
  if (parentJoins > 1) {
    std::unique_ptr<TSourceTable> moved = std::move(*tableAt);
    sources.erase(tableAt);
    sources.insert(PositionOf(sources, parent), std::move(moved));
  } else {
    std::iter_swap(tableAt, parentAt);
  }
}

}  // namespace

TSourceTable* TDataQuery::InnerJoinParent(const TSourceTable* table) const {
  const TTableJoin* join = InnerJoinTo(*this, table);
  return join != nullptr ? join->SourceTable : nullptr;
}

TSourceTable* TDataQuery::InnerJoinRoot(const TSourceTable* table) const {
  auto* root = const_cast<TSourceTable*>(table);
  for (size_t depth = 0; depth <= Sources.size(); ++depth) {
    TSourceTable* parent = InnerJoinParent(root);
    if (parent == nullptr) return root;
    root = parent;
  }
  RaiseOptimizationError();
}

// The changed table of an UPDATE or DELETE drives: its current record is the one
// changed. Only a chain of inner joins that does not lead back to it, one reached by a
// plain join, may be turned round.
bool TDataQuery::MayDriveInstead(const TSourceTable* table) const {
  if (Kind != skUpdate && Kind != skDelete) return true;
  return table != DrivingSource && InnerJoinRoot(table) != DrivingSource;
}

// Each chain of inner joins is driven by its table of fewest visible records (under
// the filters its indexes answer; the first of equals) when that has fewer than the
// chain's first table: the look-ups of the others follow its rows. A chain that plain
// joins reach is turned as the driving table's is, since its look-ups are made again
// for every row of the tables before it. `candidates` gets one table for each chain
// that pays.
bool TDataQuery::JoinReorderPays(std::vector<TSourceTable*>& candidates) const {
  candidates.clear();
  if (NoJoinOptimize || DrivingSource == nullptr) return false;
  std::vector<std::pair<TSourceTable*, TSourceTable*>> fewest;  // each chain's first table and its smallest
  for (const auto& source : Sources) {
    TSourceTable* table = source.get();
    if (InnerJoinParent(table) == nullptr || IsBelowLeftJoin(table) || !MayDriveInstead(table)) continue;
    TSourceTable* root = InnerJoinRoot(table);
    auto chain = std::find_if(fewest.begin(), fewest.end(), [&](const auto& entry) { return entry.first == root; });
    if (chain == fewest.end()) chain = fewest.insert(fewest.end(), {root, root});
    if (table->Cursor->GetRecordCount() < chain->second->Cursor->GetRecordCount()) chain->second = table;
  }
  for (const auto& [root, smallest] : fewest) {
    if (smallest != root) candidates.push_back(smallest);
  }
  return !candidates.empty();
}

void TDataQuery::ReorderJoins(const std::vector<TSourceTable*>& candidates) {
  for (TSourceTable* candidate : candidates) MakeDrivingTable(*this, candidate, 0);
  uint16_t level = 1;
  for (auto& table : Sources) table->JoinLevel = level++;
  DrivingSource = Sources.front().get();
}

}  // namespace korvel
