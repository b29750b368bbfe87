#pragma once
// TTableJoin: a join from one source table (the owner) to another, with its
// condition. The joins are planned and run by the executor.

#include <cstdint>

#include "engine/expr/ExpressionTree.h"

namespace korvel {

class TFilter;
class TSourceTable;

// TTableJoin.JoinType; a RIGHT JOIN is held as a left outer join of the other table.
enum TableJoinType : uint8_t { tjWhere = 0, tjInner = 1, tjLeftOuter = 2 };

class TTableJoin {
 public:
  explicit TTableJoin(TSourceTable* sourceTable) : SourceTable(sourceTable) {}
  virtual ~TTableJoin();
  TTableJoin(const TTableJoin&) = delete;
  TTableJoin& operator=(const TTableJoin&) = delete;

  // Installs the condition bound to the owner's row on the target and positions the
  // target on its first match; a LEFT join answers true without one.
  bool Match();
  // The condition with the owner-side operands evaluated now: target column,
  // operator, value.
  TExpToken* BindCondition() const;
  // Operands of every comparison exchanged, operators mirrored.
  void ReverseCondition();
  // Takes off the join's filter from the target's cursor.
  void DropFilter();

  TSourceTable* SourceTable;
  uint8_t JoinType = tjWhere;
  TSourceTable* JoinedTable = nullptr;
  TExpToken* Condition = nullptr;  // owned
  // The condition's filter on the joined table's cursor; the executor drops it.
  TFilter* FilterHandle = nullptr;

 private:
  // Narrows the target to the records the condition bound to the owner's row passes.
  void PlaceBoundCondition();
};

}  // namespace korvel
