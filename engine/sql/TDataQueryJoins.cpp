// TDataQuery: binding column names to source tables and planning the joins: the
// chain of plain joins in FROM order, the join comparisons taken out of the WHERE
// tree, the levels of the join tree and the pruning of joins nothing needs.

#include <algorithm>

#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/SqlConditionNodes.h"
#include "engine/sql/SqlColumnNodes.h"
#include "engine/sql/TDataQuery.h"
#include "engine/storage/TDataCursor.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// The operator is mirrored, not negated, so the comparison keeps its truth value: 5 < Qty becomes
// Qty > 5.
void SwapOperands(TExpToken& node) {
  std::swap(node.Child, node.Right);
  node.Operator = MirroredComparison(node.Operator);
}

// Returns one node alone to the pool; its operands live on elsewhere.
void ReleaseNodeOnly(TExpToken* node) {
  // The operands are cut off first so that releasing the node cannot take them with it.
  node->Child = node->Right = nullptr;
  node->Arguments.clear();
  ReleaseExpToken(node);
}

// The column node as field `number` of the source table.
void TakeSourceColumn(TExpToken& column, TSourceTable& table, int16_t number) {
  // The column takes the table's own alias, so a name written without a qualifier becomes a
  // qualified one and later look-ups go straight to this table.
  const TFieldDescriptor field = table.Cursor->GetTableFieldDesc(number);
  column.SourceTable = &table;
  column.CorrelationName = table.Alias;
  TakeFieldType(column, field);
}

}  // namespace

// Joins `node` to what `list` holds by a new node with the operator of the place it
// came from (AND when it had none).
void AppendCondition(TExpToken*& list, TExpToken* node, uint8_t joinOperator) {
  // The node becomes the root of the list or a child of a new root, so its link to the old tree is
  // dropped first.
  node->Parent = nullptr;
  if (list == nullptr) {
    list = node;
    return;
  }
  // Any operator but OR, eoNone included, joins with AND. The old list becomes the left operand,
  // so adding A, B and C with AND gives (A AND B) AND C.
  const uint8_t op = joinOperator == eoOr ? eoOr : eoAnd;
  ExpressionHolder both = NewExpToken(ekBinary, op, op == eoOr ? "OR" : "AND");
  both->DataType = edtBoolean;
  both->SetDataSize(2);
  both->Child = list;
  both->Right = node;
  list->Parent = both.get();
  node->Parent = both.get();
  list = both.release();
}

// Three results are possible: a table with a field number, a table with number 0 when the column
// is empty or "*", or nullptr. An unqualified name goes to the first open table in the current
// order of Sources that has it; no check is made for a second match.
TSourceTable* TDataQuery::FindSourceColumn(const std::string& alias, const std::string& column,
                                           int16_t& fieldNumber) const {
  fieldNumber = 0;
  for (const auto& table : Sources) {
    if (!alias.empty() && !platform::GbkSameTextIgnoreAsciiCase(table->Alias, alias)) continue;
    if (column.empty() || column == "*") return table.get();
    if (!table->CursorOpen()) continue;
    const int16_t number = table->FieldNumber(column);
    if (number != 0) {
      fieldNumber = number;
      return table.get();
    }
    // The alias has settled the table, so a column missing from it ends the search instead of
    // being sought in later tables.
    if (!alias.empty()) return nullptr;
  }
  return nullptr;
}

// An empty alias means the first source table, so callers that need a named table must test the
// alias themselves.
TSourceTable* TDataQuery::FindSourceTable(const std::string& alias) const {
  if (alias.empty()) return Sources.empty() ? nullptr : Sources.front().get();
  for (const auto& table : Sources) {
    if (platform::GbkSameTextIgnoreAsciiCase(table->Alias, alias)) return table.get();
  }
  return nullptr;
}

bool TDataQuery::ResolveSourceColumn(TExpToken& column) const {
  int16_t number = 0;
  TSourceTable* table = FindSourceColumn(column.CorrelationName, column.ColumnName, number);
  // A table alone is not enough: "*" or an empty name finds one with number 0, which has no field
  // to take a type from.
  if (table == nullptr || number == 0) return false;
  TakeSourceColumn(column, *table, number);
  return true;
}

ColumnResolver TDataQuery::SourceColumnResolver() const {
  // The resolver holds a plain pointer to this query and must not outlive it.
  return [this](TExpToken& column) { return ResolveSourceColumn(column); };
}

// Returns true when the expression spans several tables; `alias` is reliable only on false, when
// it names the one table or is empty for none. a.x + 5 gives false and "a"; a.x + b.y gives true.
// Columns found on the way are also bound to their source table, so the call changes the tree.
bool TDataQuery::TablesOf(TExpToken* node, std::string& alias) const {
  alias.clear();
  if (node == nullptr) return false;
  const auto combine = [this](TExpToken* part, std::string& name) {
    std::string partName;
    const bool several = TablesOf(part, partName);
    if (several) return true;
    if (partName.empty()) return false;
    if (name.empty()) {
      name = partName;
      return false;
    }
    return name != partName;
  };
  switch (node->Kind) {
    case ekColumn: {
      int16_t number = 0;
      TSourceTable* table = FindSourceColumn(node->CorrelationName, node->ColumnName, number);
      if (table != nullptr) {
        if (number != 0) TakeSourceColumn(*node, *table, number);
        alias = table->Alias;
      }
      return false;
    }
    case ekConstant: {
      // An unqualified string constant whose text is the name of a field counts as belonging to
      // that field's table. The node itself is left a constant.
      if (node->DataType != edtString || !node->CorrelationName.empty() || node->Text.empty()) return false;
      int16_t number = 0;
      TSourceTable* table = FindSourceColumn("", node->Text, number);
      if (table != nullptr && number != 0) alias = table->Alias;
      return false;
    }
    case ekUnary: return TablesOf(node->Child, alias);
    case ekBinary:
    case ekPartialCompare: {
      bool several = combine(node->Child, alias);
      // combine stands before || so that the right operand is visited, and its columns bound, even
      // when the left one already spans several tables. The argument loop below does the same.
      several = combine(node->Right, alias) || several;
      return several;
    }
    case ekFunction:
    case ekPredicate: {
      bool several = false;
      for (TExpToken* argument : node->Arguments) several = combine(argument, alias) || several;
      return several;
    }
    default: return false;
  }
}

// Looks through NOT, AND and OR for a comparison with columns on both sides that spans several
// tables. With `outerOnly` it counts only when its JoinMark is 2 or 3. Through TablesOf it also
// binds the columns of the comparisons it tests.
bool TDataQuery::HasJoinComparison(TExpToken* node, bool outerOnly) const {
  if (node == nullptr) return false;
  if (IsNotNode(node)) return HasJoinComparison(node->Child, outerOnly);
  if (IsJunctionNode(node)) return HasJoinComparison(node->Child, outerOnly) || HasJoinComparison(node->Right, outerOnly);
  if (!IsComparisonNode(node) || !HasColumnReference(node->Child) || !HasColumnReference(node->Right)) return false;
  if (outerOnly && node->JoinMark != 2 && node->JoinMark != 3) return false;
  std::string alias;
  return TablesOf(node, alias);
}

// Plain joins do not count as leading to a table. `except` leaves one join out, so that PruneJoins
// can ask whether another one has the same target.
bool TDataQuery::IsJoinTarget(const TSourceTable* table, const TTableJoin* except) const {
  for (const auto& source : Sources) {
    for (const auto& join : source->Joins) {
      if (join.get() != except && join->JoinType != tjWhere && join->JoinedTable == table) return true;
    }
  }
  return false;
}

void TDataQuery::ChainSourceTables() {
  // Tables A, B and C get the joins A to B and B to C. Writing the test as i + 1 < size keeps an
  // empty list from wrapping the unsigned size below zero.
  for (size_t i = 0; i + 1 < Sources.size(); ++i) {
    auto join = std::make_unique<TTableJoin>(Sources[i].get());
    join->JoinedTable = Sources[i + 1].get();
    Sources[i]->Joins.push_back(std::move(join));
  }
}

namespace {

// The walk of ExtractJoins over the WHERE tree; a node it takes leaves the tree.
class TJoinExtractor {
 public:
  explicit TJoinExtractor(TDataQuery& query) : query_(query) {}

  // True means that the whole subtree was taken and `slot` is now null; false means that something
  // stays in WHERE. `parentOp` is the operator above the node, with which a taken condition is
  // joined to others.
  bool Walk(TExpToken*& slot, uint8_t parentOp, bool insideNot) {
    TExpToken* node = slot;
    if (node == nullptr) return false;
    std::string alias;
    if (IsNotNode(node)) {
      // A negation over several tables is tested whole on the joined rows: walking
      // into it would take its comparisons out as joins or filters without the NOT.
      if (!query_.HasJoinComparison(node, true) && query_.TablesOf(node, alias)) {
        return MoveToJoinedRows(slot, parentOp);
      }
      if (!Walk(node->Child, eoNone, true)) return false;
      ReleaseNodeOnly(node);
      slot = nullptr;
      return true;
    }
    if (IsJunctionNode(node)) {
      // An OR over several tables cannot be split, since a.x = 1 OR b.y = 2 needs both rows. An
      // AND is walked into, and so is an OR that holds an outer join comparison.
      if (!query_.HasJoinComparison(node, true) && query_.TablesOf(node, alias) && IsOrCondition(node)) {
        return MoveToJoinedRows(slot, parentOp);
      }
      // Both sides are walked before either result is tested, or joins on the right would be
      // missed.
      const bool left = Walk(node->Child, node->Operator, insideNot);
      const bool right = Walk(node->Right, node->Operator, insideNot);
      if (!left && !right) return false;
      // The untaken side replaces the junction: in a.id = b.id AND a.x = 5 the first part becomes
      // a join and a.x = 5 takes the place of the AND. When both sides were taken, `rest` is null
      // and so is the slot.
      TExpToken* rest = left ? node->Right : node->Child;
      ReleaseNodeOnly(node);
      slot = rest;
      if (rest != nullptr) rest->Parent = nullptr;
      return rest == nullptr;
    }
    if (IsComparisonNode(node) && HasColumnReference(node->Child) && HasColumnReference(node->Right)) {
      if (!query_.HasMultipleSources) return false;
      return ExtractComparison(slot, parentOp);
    }
    if (IsComparisonNode(node) && HasColumnReference(node->Right)) {
      // A comparison with its only column on the right is turned so that the column stands on the
      // left; it remains in WHERE as a filter.
      SwapOperands(*node);
      return false;
    }
    if ((node->Kind == ekFunction || node->Kind == ekPredicate) && query_.TablesOf(node, alias)) {
      return MoveToJoinedRows(slot, parentOp);
    }
    return false;
  }

 private:
  bool MoveToJoinedRows(TExpToken*& slot, uint8_t parentOp) {
    // The condition is attached to the residue before the slot is cleared, as the slot holds the
    // only pointer to it here.
    AppendCondition(query_.ResidueConditions[0], slot, parentOp);
    query_.WhereLeftOnJoinedRows = 1;
    slot = nullptr;
    return true;
  }

  bool ExtractComparison(TExpToken*& slot, uint8_t parentOp) {
    TExpToken* node = slot;
    std::string leftAlias, rightAlias;
    if (query_.TablesOf(node->Child, leftAlias) || query_.TablesOf(node->Right, rightAlias)) {
      RaiseSqlError(
          "The join condition cannot contain multiple table correlation names in either the left or right operand "
          "in WHERE or JOIN clause");
    }
    // Operands of one table, as in a.x = a.y, make a filter and no join, so the node stays in
    // WHERE.
    if (leftAlias == rightAlias) return false;
    TSourceTable* left = query_.FindSourceTable(leftAlias);
    TSourceTable* right = query_.FindSourceTable(rightAlias);
    // The aliases are tested as well as the pointers because FindSourceTable answers an empty
    // alias with the first table.
    if (leftAlias.empty() || rightAlias.empty() || left == nullptr || right == nullptr) {
      RaiseSqlError("Internal join error attempting to validate table correlation names involved in join");
    }
    const uint8_t kind = node->JoinMark == 0   ? uint8_t{tjInner}
                         : node->JoinMark == 3 ? uint8_t{tjLeftOuter}
                                               : node->JoinMark;
    // A join must lead from a lower level to a higher one. With a at level 1, b at level 2 and no
    // typed joins yet, b.id = a.id is turned into a.id = b.id and owned by a.
    bool turn = false;
    if (left->HasJoinTo(right)) {
      // An existing join from left to right settles the direction; only the level of the target is
      // put right when it lies above its owner.
      if (right->JoinLevel < left->JoinLevel) {
        right->JoinLevel = static_cast<uint16_t>(left->JoinLevel + 1);
        right->RenumberLevels();
      }
    } else if (right->HasJoinTo(left)) {
      if (left->JoinLevel < right->JoinLevel) {
        left->JoinLevel = static_cast<uint16_t>(right->JoinLevel + 1);
        left->RenumberLevels();
      }
      turn = true;
    } else if (right->JoinLevel < left->JoinLevel) {
      // Turning would make `left` the target of a second typed join, which PruneJoins refuses.
      // Instead `right` is moved below it: with left at 3 and right at 1, right goes to 4.
      if (kind == tjInner && query_.IsJoinTarget(left, nullptr)) {
        right->JoinLevel = static_cast<uint16_t>(left->JoinLevel + 1);
        right->RenumberLevels();
      } else {
        turn = true;
      }
    } else if (query_.IsJoinTarget(right, nullptr) && kind == tjInner && !query_.IsJoinTarget(left, nullptr)) {
      // The opposite case: `right` is already a target and `left` is free, so left moves below
      // right and becomes the target. With left at 1 and right at 2, left goes to 3.
      left->JoinLevel = static_cast<uint16_t>(right->JoinLevel + 1);
      left->RenumberLevels();
      turn = true;
    }
    if (turn) {
      // Operands and table pointers are swapped together, so that node->Child still belongs to
      // `left`, the table that will own the join.
      SwapOperands(*node);
      std::swap(left, right);
    }
    // The node leaves the tree before the join receives it, or both would hold it.
    slot = nullptr;
    node->Parent = nullptr;
    left->AddJoin(kind, node, right, parentOp);
    return true;
  }

  TDataQuery& query_;
};

}  // namespace

void TDataQuery::ExtractJoins() {
  if (WhereCondition == nullptr) return;
  TJoinExtractor extractor(*this);
  extractor.Walk(WhereCondition, eoNone, false);
  // HasWhere is cleared only when the walk took the whole tree; what is left still filters rows.
  if (WhereCondition == nullptr) HasWhere = 0;
}

// Tables that compare equal keep their present order. Renumbering then closes the gaps left by
// ExtractJoins: levels 1, 4 and 2 are sorted as 1, 2, 4 and become 1, 2, 3.
void TDataQuery::SortSourcesByLevel() {
  std::stable_sort(Sources.begin(), Sources.end(),
                   [](const auto& a, const auto& b) { return JoinLevelLess(a.get(), b.get()); });
  uint16_t level = 1;
  for (auto& table : Sources) table->JoinLevel = level++;
  DrivingSource = Sources.empty() ? nullptr : Sources.front().get();
}

void TDataQuery::PruneJoins() {
  for (auto& table : Sources) {
    // Counting down lets a join be erased without shifting those still to be visited.
    for (size_t i = table->Joins.size(); i-- > 0;) {
      TTableJoin* join = table->Joins[i].get();
      // Another typed join already leads to this table. A plain join is then superfluous and goes;
      // a second typed one is an error, since a table can be reached by only one.
      if (IsJoinTarget(join->JoinedTable, join)) {
        if (join->JoinType != tjWhere) {
          RaiseSqlError("Internal join error - table correlation name \"" + join->JoinedTable->Alias +
                        "\" is target of multiple join conditions in WHERE or JOIN clause");
        }
        table->Joins.erase(table->Joins.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (join->JoinType == tjWhere && join->JoinedTable->JoinLevel == 1) {
        // Level 1 is the driving table once SortSourcesByLevel has numbered the levels; a plain
        // join back to it would close a loop.
        table->Joins.erase(table->Joins.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

}  // namespace korvel
