/*
 * Keeps one process-wide release, 3.24 until set; relaxed atomics suffice because the value stands
 * alone and publishes no other data.
 */
#include "engine/base/EngineRelease.h"

#include <atomic>

namespace korvel {
namespace {
std::atomic<EngineRelease> g_release{EngineRelease::R324};
}

EngineRelease CurrentRelease() { return g_release.load(std::memory_order_relaxed); }
void SetEngineRelease(EngineRelease release) { g_release.store(release, std::memory_order_relaxed); }
int64_t EngineVersionNumber() { return CurrentRelease() == EngineRelease::R312 ? 31200 : 32400; }

}  // namespace korvel
