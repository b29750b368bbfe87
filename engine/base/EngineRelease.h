#pragma once
// The engine is built once and serves two releases: "3.12" for the tools and "3.24"
// for the statistics-summary program. A process chooses its release before it starts
// the engine; every behaviour that differs between the two branches on it.

#include <cstdint>

namespace korvel {

enum class EngineRelease { R312, R324 };

EngineRelease CurrentRelease();
// Chosen once at program start (and by tests between engine restarts).
void SetEngineRelease(EngineRelease release);
inline bool IsRelease324() { return CurrentRelease() == EngineRelease::R324; }

// The engine version number written into every data-file header and sent to servers.
int64_t EngineVersionNumber();

}  // namespace korvel
