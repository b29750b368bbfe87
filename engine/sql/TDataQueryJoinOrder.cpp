// TDataQuery: making a smaller inner-joined table drive its chain of inner joins. The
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

bool TDataQuery::JoinReorderPays(TSourceTable*& candidate) const {
  candidate = nullptr;
  if (NoJoinOptimize || DrivingSource == nullptr) return false;
  int32_t fewest = 0;
  for (const auto& source : Sources) {
    if (IsBelowLeftJoin(source.get())) continue;
    for (const auto& join : source->Joins) {
      if (join->JoinType != tjInner || !MayDriveInstead(join->JoinedTable)) continue;
      const int32_t count = join->JoinedTable->Cursor->GetRecordCount();
      if (candidate == nullptr || count < fewest) {
        candidate = join->JoinedTable;
        fewest = count;
      }
    }
  }
  return candidate != nullptr && fewest < DrivingSource->Cursor->GetRecordCount();
}

void TDataQuery::ReorderJoins(TSourceTable* candidate) {
  MakeDrivingTable(*this, candidate, 0);
  uint16_t level = 1;
  for (auto& table : Sources) table->JoinLevel = level++;
  DrivingSource = Sources.front().get();
}

}  // namespace korvel
