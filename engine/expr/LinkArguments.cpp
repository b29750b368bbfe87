// LinkArguments: the older expression image has no argument lists, so before a tree
// is sent to an old server the arguments of functions and predicates move into the
// Child, Right and Third links. Only the operands marked "recursed" are linked
// further; the others keep their own argument lists, which that image cannot carry.

#include "engine/expr/ExpressionImage.h"
#include "engine/expr/ExpressionTree.h"

namespace korvel {
namespace {

// Sets a link that chains one argument to the next. A link it replaces (an
// argument that is itself an operator) cannot travel in this image either; its
// subtree is freed so that it does not become unreachable.
void ChainTo(TExpToken*& link, TExpToken* next) {
  if (link == next) return;
  FreeExpression(link);
  link = next;
}

void LinkFunctionOrPredicate(TExpToken* node) {
  TExpToken* a0 = node->GetArgument(0);
  TExpToken* a1 = node->GetArgument(1);
  TExpToken* a2 = node->GetArgument(2);
  switch (node->Operator) {
    case eoSum: case eoRunSum: case eoCount: case eoMin: case eoMax: case eoAvg:
    case eoUpper: case eoLower: case eoLength: case eoAbs:
    case eoExtractYear: case eoExtractMonth: case eoExtractWeek: case eoExtractDay: case eoExtractDayOfWeek:
    case eoExtractDayOfYear: case eoExtractHour: case eoExtractMinute: case eoExtractSecond:
      node->Child = a0;
      LinkArguments(a0);
      break;
    case eoSubstring: case eoCast: case eoBetween: case eoNotBetween:
      node->Child = a0;
      LinkArguments(a0);
      node->Right = a1;
      if (a1 != nullptr && a2 != nullptr) ChainTo(a1->Right, a2);
      break;
    case eoReplace:
      node->Child = a2;
      LinkArguments(a2);
      node->Right = a0;
      if (a0 != nullptr && a1 != nullptr) ChainTo(a0->Right, a1);
      break;
    case eoPos: case eoOccurs: case eoTrimLeading: case eoTrimTrailing: case eoTrimBoth:
      node->Child = a1;
      LinkArguments(a1);
      node->Right = a0;
      break;
    case eoIf:
      node->Child = a0;
      node->Right = a1;
      node->Third = a2;
      LinkArguments(a0);
      LinkArguments(a1);
      LinkArguments(a2);
      break;
    case eoRound: case eoLike: case eoNotLike: case eoInSelect: case eoNotInSelect:
      node->Child = a0;
      LinkArguments(a0);
      node->Right = a1;
      break;
    case eoIn: case eoNotIn: {
      node->Child = a0;
      LinkArguments(a0);
      node->Right = a1;
      for (int32_t i = 1; i + 1 < node->ArgumentCount(); ++i) {
        TExpToken* value = node->GetArgument(i);
        TExpToken* next = node->GetArgument(i + 1);
        if (value != nullptr && next != nullptr) ChainTo(value->Right, next);
      }
      break;
    }
    default:
      return;  // COALESCE, IFNULL, text search, identity functions: left as they are
  }
  node->Arguments.clear();
}

// A subtree that travels as it is: nothing in it may hold arguments.
bool TravelsUnlinked(const TExpToken* node) {
  if (node == nullptr) return true;
  if (!node->Arguments.empty()) return false;
  return TravelsUnlinked(node->Child) && TravelsUnlinked(node->Right) && TravelsUnlinked(node->Third);
}

// An argument whose right link chains to the next argument (or, as the last one of a
// chain, ends it): a right operand of its own would be taken for, or replaced by, the
// next argument.
bool ChainsFreely(const TExpToken* link, const TExpToken* next) {
  return link == nullptr || link->Right == nullptr || link->Right == next;
}

bool LinkedCarries(const TExpToken* node);

bool FunctionCarries(const TExpToken* node) {
  const TExpToken* a0 = node->GetArgument(0);
  const TExpToken* a1 = node->GetArgument(1);
  const TExpToken* a2 = node->GetArgument(2);
  switch (node->Operator) {
    case eoSum: case eoRunSum: case eoCount: case eoMin: case eoMax: case eoAvg:
    case eoUpper: case eoLower: case eoLength: case eoAbs:
    case eoExtractYear: case eoExtractMonth: case eoExtractWeek: case eoExtractDay: case eoExtractDayOfWeek:
    case eoExtractDayOfYear: case eoExtractHour: case eoExtractMinute: case eoExtractSecond:
      return LinkedCarries(a0);
    case eoSubstring: case eoCast: case eoBetween: case eoNotBetween:
      return LinkedCarries(a0) && ChainsFreely(a1, a2) && TravelsUnlinked(a1) && TravelsUnlinked(a2);
    case eoReplace:
      return LinkedCarries(a2) && ChainsFreely(a0, a1) && TravelsUnlinked(a0) && TravelsUnlinked(a1);
    case eoPos: case eoOccurs: case eoTrimLeading: case eoTrimTrailing: case eoTrimBoth:
      return LinkedCarries(a1) && TravelsUnlinked(a0);
    case eoIf:
      return LinkedCarries(a0) && LinkedCarries(a1) && LinkedCarries(a2);
    case eoRound: case eoLike: case eoNotLike: case eoInSelect: case eoNotInSelect:
      return LinkedCarries(a0) && TravelsUnlinked(a1);
    case eoIn: case eoNotIn: {
      if (!LinkedCarries(a0)) return false;
      for (int32_t i = 1; i < node->ArgumentCount(); ++i) {
        const TExpToken* value = node->GetArgument(i);
        const TExpToken* next = i + 1 < node->ArgumentCount() ? node->GetArgument(i + 1) : nullptr;
        if (!ChainsFreely(value, next) || !TravelsUnlinked(value)) return false;
      }
      return true;
    }
    default:
      return node->Arguments.empty();
  }
}

// The same walk as LinkArguments, reading only.
bool LinkedCarries(const TExpToken* node) {
  if (node == nullptr) return true;
  switch (node->Kind) {
    case ekUnary:
      return LinkedCarries(node->Child);
    case ekBinary:
    case ekPartialCompare:
      return LinkedCarries(node->Child) && LinkedCarries(node->Right);
    case ekFunction:
    case ekPredicate:
      return FunctionCarries(node);
    default:
      return node->Arguments.empty();
  }
}

}  // namespace

bool OlderImageCarries(const TExpToken* tree) { return LinkedCarries(tree); }

void LinkArguments(TExpToken* tree) {
  if (tree == nullptr) return;
  switch (tree->Kind) {
    case ekUnary:
      LinkArguments(tree->Child);
      break;
    case ekBinary:
    case ekPartialCompare:  // a LIKE folded into a prefix compare keeps its operands there
      LinkArguments(tree->Child);
      LinkArguments(tree->Right);
      break;
    case ekFunction:
    case ekPredicate:
      LinkFunctionOrPredicate(tree);
      break;
    default:
      break;
  }
}

}  // namespace korvel
