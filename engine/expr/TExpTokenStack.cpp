/*
 * Recycles expression nodes through a bounded, locked list that the free functions reach by one
 * atomic pointer. They read that pointer on each call and fall back to new and delete while it is
 * null. Pooled and unpooled nodes both come from new, so a node made before the start may be
 * released into the pool later.
 */
#include "engine/expr/TExpTokenStack.h"

#include <atomic>

#include "engine/base/PoolLock.h"

namespace korvel {

TExpTokenStack::TExpTokenStack() { nodes_.reserve(kCapacity); }

TExpTokenStack::~TExpTokenStack() {
  const auto guard = LockPool(lock_);
  while (!nodes_.empty()) {
    delete nodes_.back();
    nodes_.pop_back();
  }
}

TExpToken* TExpTokenStack::Acquire() {
  const auto guard = LockPool(lock_);
  if (nodes_.empty()) return new TExpToken();
  TExpToken* node = nodes_.back();
  // Clearing may allocate, so it comes before the pop: if it throws, the node is still in the
  // list.
  node->Clear();
  nodes_.pop_back();
  return node;
}

void TExpTokenStack::Release(TExpToken*& node) {
  if (node == nullptr) return;
  {
    const auto guard = LockPool(lock_);
    if (nodes_.size() >= kCapacity) {
      delete node;
    } else {
      nodes_.push_back(node);
    }
  }
  node = nullptr;
}

size_t TExpTokenStack::Count() const {
  const auto guard = LockPool(lock_);
  return nodes_.size();
}

namespace {
std::atomic<TExpTokenStack*> g_expTokenStack{nullptr};
}

void InitializeExpTokenStack() {
  TExpTokenStack* expected = nullptr;
  auto* stack = new TExpTokenStack();
  if (!g_expTokenStack.compare_exchange_strong(expected, stack)) delete stack;
}

// The pointer becomes null before the pool is destroyed, so nodes released afterwards are deleted
// directly.
void FinalizeExpTokenStack() { delete g_expTokenStack.exchange(nullptr); }

TExpTokenStack* ExpTokenStack() { return g_expTokenStack.load(); }

TExpToken* AcquireExpToken() {
  TExpTokenStack* stack = ExpTokenStack();
  return stack != nullptr ? stack->Acquire() : new TExpToken();
}

void ReleaseExpToken(TExpToken*& node) {
  TExpTokenStack* stack = ExpTokenStack();
  if (stack != nullptr) {
    stack->Release(node);
  } else {
    delete node;
    node = nullptr;
  }
}

}  // namespace korvel
