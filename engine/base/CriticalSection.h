#pragma once
// Critical sections of the engine: every engine class that guards shared state (the
// last-error record, the collation cache, the process file list and each file
// object, the pools) holds one. They are recursive, because a file object's section
// is entered again by the layer itself while a copy of the process file list holds
// it across all its transfers. Where the process file list's section and a file's
// section are both needed, the list's is always taken first.

#include <mutex>

namespace korvel {

using TCriticalSection = std::recursive_mutex;

// The routines by which the engine's units manage a section they keep by reference.
// A section is ready once allocated, so InitCriticalSection and DoneCriticalSection
// have nothing left to do; they remain so that each unit's start and end read the
// same everywhere.
TCriticalSection* AllocCriticalSection();
void InitCriticalSection(TCriticalSection* section);
void EnterSection(TCriticalSection* section);
void LeaveSection(TCriticalSection* section);
void DoneCriticalSection(TCriticalSection* section);
// Frees the section and sets the reference to nullptr; nothing for nullptr.
void FreeCriticalSection(TCriticalSection*& section);

// Holds a section for the life of a scope.
using TSectionLock = std::lock_guard<TCriticalSection>;

}  // namespace korvel
