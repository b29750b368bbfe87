// TDataQuery: placing what is left of the WHERE tree at each run, as filters on the
// source cursors (which the index optimiser can answer) or as the deferred condition
// tested on every joined row.

#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/PrepareExpression.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/SqlConditionNodes.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

void AppendCondition(TExpToken*& list, TExpToken* node, uint8_t joinOperator);

namespace {

[[noreturn]] void RaiseFilterError() { RaiseSqlError("Internal table filter error"); }

// The table a condition is placed on, by its correlation name; the first source
// table for none.
TSourceTable* PlacementTable(const TDataQuery& query, const std::string& alias) {
  TSourceTable* table = query.FindSourceTable(alias);
  if (table == nullptr) {
    RaiseSqlError("Table correlation name '" + alias + "'" +
                  " referenced in WHERE clause is not defined in the FROM clause");
  }
  return table;
}

const TTableJoin* TypedJoinTo(const TDataQuery& query, const TSourceTable* table) {
  for (const auto& source : query.Sources) {
    for (const auto& join : source->Joins) {
      if (join->JoinedTable == table && join->JoinType != tjWhere) return join.get();
    }
  }
  return nullptr;
}

bool IsTargetOf(const TDataQuery& query, const TSourceTable* table, bool leftOnly) {
  if (leftOnly) return query.IsBelowLeftJoin(table);
  return TypedJoinTo(query, table) != nullptr;
}

class TWherePlacer {
 public:
  TWherePlacer(TDataQuery& query, int pass) : query_(query), pass_(pass) {}

  void Walk(TExpToken* node) {
    if (node == nullptr) return;
    std::string alias;
    if (node->Kind == ekUnary && node->Operator == eoNot) {
      if (!query_.TablesOf(node, alias) && !query_.HasJoinComparison(node, false)) {
        Place(node, alias);
      } else {
        TestOnJoinedRows(node);
      }
      return;
    }
    if (node->Kind == ekBinary && (node->Operator == eoAnd || node->Operator == eoOr)) {
      // A side that names no table (a comparison of constants) goes with the other.
      std::string left, right;
      const bool several = query_.TablesOf(node->Child, left) || query_.TablesOf(node->Right, right);
      if (!several && !query_.HasJoinComparison(node->Child, false) && !query_.HasJoinComparison(node->Right, false) &&
          (left.empty() || right.empty() || left == right)) {
        Place(node, left.empty() ? right : left);
      } else if (node->Operator == eoOr) {
        TestOnJoinedRows(node);
      } else {
        Walk(node->Child);
        Walk(node->Right);
      }
      return;
    }
    if (IsComparisonNode(node)) {
      const bool leftColumns = HasColumnReference(node->Child);
      const bool rightColumns = HasColumnReference(node->Right);
      std::string left, right;
      const bool several = query_.TablesOf(node->Child, left) || query_.TablesOf(node->Right, right);
      if (leftColumns && rightColumns && (several || left != right)) RaiseFilterError();
      if ((leftColumns || rightColumns) && several) RaiseFilterError();
      Place(node, leftColumns ? left : right);
      return;
    }
    if (node->Kind == ekPredicate) {
      if (query_.TablesOf(node->GetArgument(0), alias)) RaiseFilterError();
      Place(node, alias);
      return;
    }
    query_.TablesOf(node, alias);
    Place(node, alias);
  }

 private:
  void Place(TExpToken* node, const std::string& alias) {
    query_.PlaceTableCondition(pass_, node, PlacementTable(query_, alias));
  }

  // A disjunction or a negation that no one table can test: its parts placed apart
  // would hold together as AND, so it is tested whole on every joined row.
  void TestOnJoinedRows(TExpToken* node) {
    if (pass_ == 1) query_.DeferCondition(query_.PrepareCondition(*node));
  }

  TDataQuery& query_;
  int pass_;
};

}  // namespace

// A table inside the optional part of a LEFT join: its target, or a table joined
// below it. A condition on it that a filter tested would empty the optional part
// and keep the outer row; it must be tested on the joined rows instead.
bool TDataQuery::IsBelowLeftJoin(const TSourceTable* table) const {
  for (size_t depth = 0; depth <= Sources.size(); ++depth) {
    const TTableJoin* join = TypedJoinTo(*this, table);
    if (join == nullptr) return false;
    if (join->JoinType == tjLeftOuter) return true;
    table = join->SourceTable;
  }
  return false;
}

// Whether the walk reaches the table from the driving table by joins none of which is
// a LEFT join: a row of every joined row comes from it.
bool TDataQuery::EveryRowNeeds(const TSourceTable* table) const {
  for (size_t depth = 0; depth <= Sources.size(); ++depth) {
    const TTableJoin* reaching = nullptr;
    for (const auto& source : Sources) {
      for (const auto& join : source->Joins) {
        if (join->JoinedTable == table) reaching = join.get();
      }
    }
    if (reaching == nullptr) return true;
    if (reaching->JoinType == tjLeftOuter) return false;
    table = reaching->SourceTable;
  }
  return false;
}

// The conditions that indexes can serve become filters first, so that the record
// counts that decide the join order reflect them; the rest follow under that order,
// each prepared once in the first pass. A WHERE whose keys the last run collected from
// the same typed tree is placed as that run kept it, with the parameters' new values.
void TDataQuery::PlaceConditions() {
  UnindexedConditions.clear();
  if (KeptPlacement.PlaceAgain(CheckedConditions.KeptCheck())) return;
  DistributeWhere(1);
  std::vector<TSourceTable*> candidates;
  if (Sources.size() > 1 && JoinReorderPays(candidates)) ReorderJoins(candidates);
  std::vector<TPreparedCondition> unindexed = std::move(UnindexedConditions);
  UnindexedConditions.clear();
  for (TPreparedCondition& condition : unindexed) PlaceUnindexed(*condition.Table, std::move(condition.Prepared));
}

void TDataQuery::DistributeWhere(int pass) {
  if (WhereCondition == nullptr) return;
  TWherePlacer placer(*this, pass);
  placer.Walk(WhereCondition);
}

// A materialised run places every condition in its first pass: those that are
// always filters at once, those that no index answers once the joins are ordered.
void TDataQuery::PlaceTableCondition(int pass, TExpToken* condition, TSourceTable* table) {
  const bool materialised = !ResultIsSourceCursor;
  const bool alwaysFilter = ResultIsSourceCursor || CountStarFastPath || condition->JoinCondition;
  if (alwaysFilter && materialised && pass == 2) return;
  ExpressionHolder prepared = PrepareCondition(*condition);
  if (alwaysFilter) {
    AddWhereFilter(*table, std::move(prepared));
    return;
  }
  if (pass == 1 && MayKeepPlacement(*condition)) {
    KeptPlacement.Offer(*condition, *prepared, Statement->Params, CheckedConditions.KeptCheck());
  }
  if (table->Cursor->OptimizeFilter(prepared.get(), false, false) == 0) {
    if (pass == 1 && FiltersSmallTableFirst(*table)) {
      AddWhereFilter(*table, std::move(prepared));
    } else if (pass == 1) {
      UnindexedConditions.push_back({table, std::move(prepared)});
    } else {
      PlaceUnindexed(*table, std::move(prepared));
    }
    return;
  }
  if (pass == 1) PlaceIndexed(*table, std::move(prepared));
}

// A SELECT over several tables tests a condition that no index answers on a table of
// few records as a filter before the joins are ordered: one test of each record per
// run, which the look-ups into the table then need not repeat, and the record count
// that decides the order reflects it. On a large table that a join's look-ups read
// only a few records of, the filter would cost more than it saves.
bool TDataQuery::FiltersSmallTableFirst(const TSourceTable& table) const {
  constexpr int32_t kSmallTableRecords = 1024;
  return Kind == skSelect && Sources.size() > 1 && !IsBelowLeftJoin(&table) &&
         table.Cursor->GetRecordCount() <= kSmallTableRecords;
}

ExpressionHolder TDataQuery::PrepareCondition(const TExpToken& condition) {
  const ConstantEvaluator evaluate = BindConstantEvaluator(this, SourceColumns(), LanguageId, SortId);
  return ExpressionHolder(PrepareExpression(&condition, evaluate, false, true));
}

void TDataQuery::PlaceIndexed(TSourceTable& table, ExpressionHolder prepared) {
  const bool several = Sources.size() > 1;
  if (several && IsTargetOf(*this, &table, true)) {
    DeferCondition(std::move(prepared));
  } else if (!several && Kind == skSelect && table.WalkPassingSlots(*prepared)) {
    // A filter would first mark the passing records among all of the table's.
    KeptPlacement.Keep(table, std::move(prepared));
  } else {
    AddWhereFilter(table, std::move(prepared));
  }
}

bool TDataQuery::MayKeepPlacement(const TExpToken& condition) const {
  return &condition == WhereCondition && Sources.size() == 1 && Kind == skSelect && !ResultIsSourceCursor &&
         CheckedConditions.KeptCheck() != 0;
}

// A SELECT narrows a join's target as its walk reads it: a filter would test every
// record of the table where the join's look-up reads a few, and a test on the joined
// rows would test each record again for every row joined below it. Below a LEFT join
// the row without a match must still come, so the test waits for the joined row; an
// UPDATE or DELETE passes (and counts) every joined row, as its progress tells.
void TDataQuery::PlaceUnindexed(TSourceTable& table, ExpressionHolder prepared) {
  if (Sources.size() == 1 || IsBelowLeftJoin(&table)) {
    DeferCondition(std::move(prepared));
  } else if (IsTargetOf(*this, &table, false)) {
    if (Kind == skSelect) {
      table.AddOwnCondition(std::move(prepared));
    } else {
      DeferCondition(std::move(prepared));
    }
  } else {
    AddWhereFilter(table, std::move(prepared));
  }
}

void TDataQuery::AddWhereFilter(TSourceTable& table, ExpressionHolder prepared) {
  TDataCursor& cursor = *table.Cursor;
  FilterHandles[0] = cursor.AddFilter(std::move(prepared), TFilterOptions{});
  cursor.ActivateFilter(FilterHandles[0]);
}

void TDataQuery::DeferCondition(ExpressionHolder prepared) {
  AppendCondition(ResidueConditions[1], prepared.release(), eoAnd);
  WhereLeftOnOneTable = 1;
}

}  // namespace korvel
