#include "engine/storage/tests/RemoteTestServerFilterImage.h"

#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/expr/ExpressionTree.h"

#include <cstddef>
#include <vector>

namespace korvel::test {
namespace {

void UnlinkArguments(TExpToken* node);

// Up to `most` arguments chained from `first` through their right links, each taken
// off the chain; the last one keeps a right operand of its own.
std::vector<TExpToken*> TakeChain(TExpToken* first, size_t most = SIZE_MAX) {
  std::vector<TExpToken*> chain;
  for (TExpToken* link = first; link != nullptr && chain.size() < most;) {
    chain.push_back(link);
    if (chain.size() == most) break;
    TExpToken* next = link->Right;
    link->Right = nullptr;
    link = next;
  }
  return chain;
}

// The arguments of a function or predicate as the older image links them (the
// reverse of LinkArguments): which operand link holds which argument, and which
// argument heads a chain of further ones.
std::vector<TExpToken*> LinkedArguments(TExpToken* node) {
  TExpToken* child = node->Child;
  TExpToken* right = node->Right;
  switch (node->Operator) {
    case eoSum: case eoRunSum: case eoCount: case eoMin: case eoMax: case eoAvg:
    case eoUpper: case eoLower: case eoLength: case eoAbs:
    case eoExtractYear: case eoExtractMonth: case eoExtractWeek: case eoExtractDay: case eoExtractDayOfWeek:
    case eoExtractDayOfYear: case eoExtractHour: case eoExtractMinute: case eoExtractSecond:
      UnlinkArguments(child);
      return {child};
    case eoSubstring: case eoCast: case eoBetween: case eoNotBetween:
    case eoIn: case eoNotIn: {
      UnlinkArguments(child);
      const bool list = node->Operator == eoIn || node->Operator == eoNotIn;
      std::vector<TExpToken*> arguments = {child};
      for (TExpToken* value : TakeChain(right, list ? SIZE_MAX : 2)) arguments.push_back(value);
      return arguments;
    }
    case eoReplace: {
      UnlinkArguments(child);
      std::vector<TExpToken*> arguments = TakeChain(right, 2);
      arguments.resize(2, nullptr);
      arguments.push_back(child);
      return arguments;
    }
    case eoPos: case eoOccurs: case eoTrimLeading: case eoTrimTrailing: case eoTrimBoth:
      UnlinkArguments(child);
      return {right, child};
    case eoIf:
      UnlinkArguments(child);
      UnlinkArguments(right);
      UnlinkArguments(node->Third);
      return {child, right, node->Third};
    case eoRound: case eoLike: case eoNotLike: case eoInSelect: case eoNotInSelect:
      UnlinkArguments(child);
      return right == nullptr ? std::vector<TExpToken*>{child} : std::vector<TExpToken*>{child, right};
    default:
      return {};  // the older image carries no arguments for the others
  }
}

void UnlinkArguments(TExpToken* node) {
  if (node == nullptr) return;
  switch (node->Kind) {
    case ekUnary:
      UnlinkArguments(node->Child);
      break;
    case ekBinary:
    case ekPartialCompare:
      UnlinkArguments(node->Child);
      UnlinkArguments(node->Right);
      break;
    case ekFunction:
    case ekPredicate: {
      std::vector<TExpToken*> arguments = LinkedArguments(node);
      if (arguments.empty()) break;
      node->Child = node->Right = node->Third = nullptr;
      for (size_t i = 0; i < arguments.size(); ++i) node->SetArgument(static_cast<int32_t>(i), arguments[i]);
      break;
    }
    default:
      break;
  }
}

}  // namespace

TExpToken* ReadFilterImage(std::string_view image, bool older) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  TExpToken* tree = nullptr;
  if (!older) {
    LoadExpression(bytes, image.size(), tree);
    return tree;
  }
  LoadLinkedExpression(bytes, image.size(), tree);
  UnlinkArguments(tree);
  return tree;
}

}  // namespace korvel::test
