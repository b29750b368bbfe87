#pragma once
// How many times this process has forked so far. Kernel objects set up for a thread
// (a ring of batched reads, a queue of batched writes) stay with the parent: a forked
// child that finds the count moved since its object's set-up sets up one of its own.

#include <cstdint>

namespace korvel {

uint32_t ProcessForks();

// Whether the set-up of such an object failed for a reason that lasts (the system has
// none: an older kernel, a sandbox, a system that turned them off), not for a passing
// want of descriptors or memory: no thread then asks again.
bool SetupRefusedForGood(int error);

}  // namespace korvel
