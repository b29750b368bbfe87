#pragma once
// The code library is two parts that belong together: the code tables in TOVU_DZ.mdb
// and their list, the rows of DzList in the system database. A restore swaps the file
// in and then writes the list (platform/files/SwapIntent.h); these are the list's digest
// that the restore records before the list's commit, and the settling of a restore
// that a stopped program left, done at the next connection before the code tables
// open, so that file and list are both the old ones or both the restored ones.

#include <string>

#include "platform/access/TADOConnection.h"

namespace shell {

// The digest of DzList's rows as `system` reads them now (its own uncommitted rows
// included); empty when the table cannot be read.
std::string CodeListDigest(platform::access::TADOConnection* system);

// Finishes or undoes a code-library restore left by a stopped program; `liveFile` is
// TOVU_DZ.mdb (Windows form), `system` the connected system database. Nothing happens
// when no restore was left, or while this process's own restore runs.
void SettleCodeLibraryRestore(const std::string& liveFile, platform::access::TADOConnection* system);

}  // namespace shell
