#pragma once
// The start and end of the component layer: the session list with its component lock
// and the session "Default". Programs call them at start and exit, tests around each
// case. The end frees every session, last first; deactivating "Default" finishes the
// engine.

namespace korvel {

void InitializeKORVELTb();
void FinalizeKORVELTb();

}  // namespace korvel
