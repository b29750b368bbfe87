#include "engine/expr/ExpressionTree.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/expr/PendingNodes.h"
#include "engine/expr/TExpTokenStack.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

// Calls `visit` with each link of `node` that may hold an operand: Child, Right,
// Third, then the arguments in order.
template <typename Node, typename Visit>
void ForEachLink(Node& node, Visit visit) {
  visit(node.Child);
  visit(node.Right);
  visit(node.Third);
  for (auto& argument : node.Arguments) visit(argument);
}

}  // namespace

int32_t ExpressionDepth(const TExpToken* tree) {
  TPendingNodes<std::pair<const TExpToken*, int32_t>> pending;
  if (tree != nullptr) pending.Push({tree, 1});
  int32_t deepest = 0;
  while (!pending.Empty()) {
    const auto [node, depth] = pending.Pop();
    deepest = std::max(deepest, depth);
    // A named copy for the lambda: it cannot capture a structured binding's name.
    const int32_t below = depth + 1;
    ForEachLink(*node, [&pending, below](const TExpToken* linked) {
      if (linked != nullptr) pending.Push({linked, below});
    });
  }
  return deepest;
}

void FreeExpressionTree(TExpToken*& tree) {
  if (tree == nullptr) return;
  // A lone node (a constant, a column) goes back without a list of pending nodes.
  bool linked = false;
  ForEachLink(*tree, [&linked](const TExpToken* link) { linked = linked || link != nullptr; });
  if (!linked) {
    ReleaseExpToken(tree);
    tree = nullptr;
    return;
  }
  TPendingNodes<TExpToken*> pending;
  pending.Push(tree);
  tree = nullptr;
  while (!pending.Empty()) {
    TExpToken* node = pending.Pop();
    ForEachLink(*node, [&pending](TExpToken* linked) {
      if (linked != nullptr) pending.Push(linked);
    });
    ReleaseExpToken(node);
  }
}

void FreeExpression(TExpToken*& tree) { FreeExpressionTree(tree); }

TExpToken* CloneExpressionTree(const TExpToken* tree) {
  if (tree == nullptr) return nullptr;
  // Each source node with its copy, still to be filled. A copy's links are cleared
  // before they receive copies of their own, so that an abandoned copy frees only
  // its own nodes, never the source's.
  ExpressionHolder root(AcquireExpToken());
  // The list keeps its room from one copy to the next (a filter's tree is copied each
  // time the filter is set); the copy calls out to nothing that copies again.
  thread_local std::vector<std::pair<const TExpToken*, TExpToken*>> pending;
  pending.clear();
  pending.emplace_back(tree, root.get());
  while (!pending.empty()) {
    auto [source, copy] = pending.back();
    pending.pop_back();
    copy->Assign(*source);
    copy->Child = copy->Right = nullptr;
    for (TExpToken*& argument : copy->Arguments) argument = nullptr;
    // The list is this thread's own (thread_local), reached without a capture.
    auto copyLink = [](const TExpToken* from, TExpToken*& to) {
      if (from == nullptr) return;
      to = AcquireExpToken();
      pending.emplace_back(from, to);
    };
    copyLink(source->Child, copy->Child);
    copyLink(source->Right, copy->Right);
    for (size_t i = 0; i < source->Arguments.size(); ++i) copyLink(source->Arguments[i], copy->Arguments[i]);
  }
  return root.release();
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
  std::vector<std::pair<const TExpToken*, const TExpToken*>> pending;
  pending.emplace_back(a, b);
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x == nullptr || y == nullptr) {
      if (x != y) return false;
      continue;
    }
    if (!SameExpressionNode(x, y) || x->Arguments.size() != y->Arguments.size()) return false;
    pending.emplace_back(x->Child, y->Child);
    pending.emplace_back(x->Right, y->Right);
    for (size_t i = 0; i < x->Arguments.size(); ++i) pending.emplace_back(x->Arguments[i], y->Arguments[i]);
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
