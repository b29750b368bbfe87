#pragma once
// TTableJoin: a join from one source table (the owner) to another, with its
// condition. The joins are planned and run by the executor.

#include <cstdint>
#include <string>

#include "engine/expr/ExpressionTree.h"
#include "engine/expr/PrepareExpression.h"
#include "engine/sql/TJoinSlotMemo.h"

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
  // Forgets the condition kept bound between the owner's rows: a run binds it anew.
  void ForgetBinding();
  // Gives back the joined table's read that look-ups share (see Match), if held.
  void GiveBackRead();
  // The number of the read of the joined table held now, when nothing of the join
  // changes the joined table's view (a plain join, or one without a condition); else 0.
  uint64_t HeldViewRead() const;

  TSourceTable* SourceTable;
  uint8_t JoinType = tjWhere;
  TSourceTable* JoinedTable = nullptr;
  TExpToken* Condition = nullptr;  // owned
  // The condition's filter on the joined table's cursor; the executor drops it.
  TFilter* FilterHandle = nullptr;

 private:
  // Narrows the target to the records the condition bound to the owner's row passes.
  void PlaceBoundCondition();
  // The condition of one comparison bound to the owner's row, kept by the join: only
  // the value changes from one row to the next.
  TExpToken* RebindComparison();
  // Keeps the slots of every value of the target's column in the memo, where the
  // condition is an equality such a memo answers; false otherwise.
  bool KeepEveryTargetValue();
  // Takes or keeps the joined table's read for the look-up about to be made.
  void ReadForLookup();
  // The bytes of the owner's value in its record, when the owner side of a single
  // comparison is a column its table's record holds (no blob, no record identifier):
  // equal bytes bind the comparison to the same value. False otherwise.
  bool OwnerValueBytes(std::string& bytes) const;

  // The kept binding: the bound comparison, the unknown truth a NULL value gives, the
  // condition they were made from and the evaluator of the owner's side.
  ExpressionHolder boundComparison_;
  ExpressionHolder boundUnknown_;
  const TExpToken* boundFrom_ = nullptr;
  ConstantEvaluator ownerEvaluator_;
  bool readHeld_ = false;
  int32_t lookupsUnderRead_ = 0;
  uint64_t readNumber_ = 0;  // distinct for every read taken
  // The target's slots of each owner value met under the read held now.
  TJoinSlotMemo slotMemo_;
  std::string ownerBytes_;
};

}  // namespace korvel
