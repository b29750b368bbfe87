/*
 * Creates, enters, leaves and frees recursive sections. A thread must leave as often as it
 * entered, and none may hold a section being freed.
 */
#include "engine/base/CriticalSection.h"

namespace korvel {

TCriticalSection* AllocCriticalSection() { return new TCriticalSection(); }

void InitCriticalSection(TCriticalSection*) {}

void EnterSection(TCriticalSection* section) { section->lock(); }

void LeaveSection(TCriticalSection* section) { section->unlock(); }

void DoneCriticalSection(TCriticalSection*) {}

void FreeCriticalSection(TCriticalSection*& section) {
  delete section;
  section = nullptr;
}

}  // namespace korvel
