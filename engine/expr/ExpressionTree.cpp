#include "engine/expr/ExpressionTree.h"

#include <cstring>

#include "engine/expr/TExpTokenStack.h"
#include "platform/Gbk.h"

namespace korvel {

void FreeExpressionTree(TExpToken*& tree) {
  if (tree == nullptr) return;
  FreeExpressionTree(tree->Child);
  FreeExpressionTree(tree->Right);
  FreeExpressionTree(tree->Third);
  for (TExpToken*& argument : tree->Arguments) FreeExpressionTree(argument);
  ReleaseExpToken(tree);
}

void FreeExpression(TExpToken*& tree) { FreeExpressionTree(tree); }

TExpToken* CloneExpressionTree(const TExpToken* tree) {
  if (tree == nullptr) return nullptr;
  ExpressionHolder copy(AcquireExpToken());
  copy->Assign(*tree);
  // Until each link holds its own copy it still points into the source tree; clear
  // them first so that an abandoned copy never frees the source's nodes.
  copy->Child = copy->Right = nullptr;
  for (TExpToken*& argument : copy->Arguments) argument = nullptr;
  copy->Child = CloneExpressionTree(tree->Child);
  copy->Right = CloneExpressionTree(tree->Right);
  for (size_t i = 0; i < tree->Arguments.size(); ++i) copy->Arguments[i] = CloneExpressionTree(tree->Arguments[i]);
  return copy.release();
}

TExpToken* CloneExpression(const TExpToken* tree) { return CloneExpressionTree(tree); }

bool SameExpressionNode(const TExpToken* a, const TExpToken* b) {
  if (a->Kind != b->Kind || a->Operator != b->Operator) return false;
  if (!platform::GbkSameTextIgnoreAsciiCase(a->ColumnName, b->ColumnName)) return false;
  if (!platform::GbkSameTextIgnoreAsciiCase(a->CorrelationName, b->CorrelationName)) return false;
  if (a->IsParameter != b->IsParameter || a->PrefixLength != b->PrefixLength ||
      a->CaseInsensitive != b->CaseInsensitive || a->DataType != b->DataType || a->SubType != b->SubType ||
      a->DataSize != b->DataSize || a->Scale != b->Scale) {
    return false;
  }
  if (a->Kind != ekConstant) return true;
  if (a->IsNull != b->IsNull) return false;
  if (a->DataSize <= 0) return true;
  size_t size = static_cast<size_t>(a->DataSize);
  if (a->Value.size() < size || b->Value.size() < size) return false;
  return std::memcmp(a->Value.data(), b->Value.data(), size) == 0;
}

bool SameExpressionTree(const TExpToken* a, const TExpToken* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (!SameExpressionNode(a, b)) return false;
  if (!SameExpressionTree(a->Child, b->Child) || !SameExpressionTree(a->Right, b->Right)) return false;
  if (a->Arguments.size() != b->Arguments.size()) return false;
  for (size_t i = 0; i < a->Arguments.size(); ++i) {
    if (!SameExpressionTree(a->Arguments[i], b->Arguments[i])) return false;
  }
  return true;
}

bool SameExpression(const TExpToken* a, const TExpToken* b) { return SameExpressionTree(a, b); }

uint8_t AggregateCodeOf(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    uint8_t code;
  } kAggregates[] = {{"SUM", eoSum}, {"RUNSUM", eoRunSum}, {"COUNT", eoCount},
                     {"MIN", eoMin}, {"MAX", eoMax},       {"AVG", eoAvg}};
  for (const auto& aggregate : kAggregates) {
    if (platform::GbkSameTextIgnoreAsciiCase(name, aggregate.name)) return aggregate.code;
  }
  return 0;
}

bool IsUpperColumnCall(const TExpToken* node) {
  return node != nullptr && node->Kind == ekFunction && node->Operator == eoUpper && node->ArgumentCount() == 1 &&
         node->Arguments[0] != nullptr && node->Arguments[0]->Kind == ekColumn;
}

bool IsTextSearchCall(const TExpToken* node) {
  return node != nullptr && node->Kind == ekFunction && node->Operator == eoTextSearch;
}

}  // namespace korvel
