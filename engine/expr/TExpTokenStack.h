#pragma once
// TExpTokenStack: the process-wide pool of reusable expression nodes. The evaluator
// takes a result node per operator and record, so nodes are reused instead of being
// made and freed: the pool keeps up to 256 idle nodes, hands them out last-in
// first-out and clears each on the way out.

#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/expr/TExpToken.h"

namespace korvel {

class TExpTokenStack {
 public:
  static constexpr size_t kCapacity = 256;

  TExpTokenStack();
  // Destroys every node still pooled, from the last to the first.
  ~TExpTokenStack();
  TExpTokenStack(const TExpTokenStack&) = delete;
  TExpTokenStack& operator=(const TExpTokenStack&) = delete;

  // The most recently returned node, cleared, or a new node when the pool is empty.
  TExpToken* Acquire();
  // Pools the node, or destroys it when the pool already holds 256; the variable
  // becomes nullptr. Nothing for nullptr. Operands and arguments are not touched.
  void Release(TExpToken*& node);
  size_t Count() const;

 private:
  // Nothing done under the lock comes back to the pool (a node's clearing and
  // destruction touch no other node): a plain mutex, cheaper than a recursive one,
  // for the dozen nodes each filter set and dropped takes and returns, and taken only
  // in a process that runs threads (PoolLock.h).
  mutable std::mutex lock_;
  std::vector<TExpToken*> nodes_;
};

// Start and stop of the one pool of the process, called by InitializeEngine and
// FinalizeEngine. Starting twice keeps the first pool; stopping frees its nodes.
void InitializeExpTokenStack();
void FinalizeExpTokenStack();

// The pool of the process; nullptr while the engine is not started.
TExpTokenStack* ExpTokenStack();

// A cleared node from the pool. Outside a started engine (a tool that parses without
// starting it) nodes are simply made and destroyed.
TExpToken* AcquireExpToken();
// Returns the node to the pool and sets the variable to nullptr; nullptr is ignored.
void ReleaseExpToken(TExpToken*& node);

}  // namespace korvel
