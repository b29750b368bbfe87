#pragma once
// A subsystem is two parts that belong together: its database file TOVU_DATnn.mdb in
// the data folder and the row of TOVU_SysName that names the number nn. Renumbering and
// deleting a subsystem move its file first and then write the row; each file they touch
// carries a swap intent meanwhile (platform/files/SwapIntent.h), whose digest is that of the
// rows naming the file's number as they stand once the row is written. A program
// stopped in between is settled at the next connection, before the current subsystem
// opens: each file is finished when the rows of its number are as recorded, and put
// back otherwise, so that row and file carry the same number again.
//
// A renumbering from nn to mm is two swaps: TOVU_DATnn.mdb waits aside as
// TOVU_DATnn.mdb.old (an old file leaving) while TOVU_DATmm.mdb is a second link of it
// (a new file, none before). Undone, the new name goes and the old file comes back;
// finished, the old name goes. The new file's intent is removed before the old one's,
// so the new name is never taken away once the old one is gone.

#include <string>

#include "platform/access/TADOConnection.h"

namespace shell {

// The digest of the rows of TOVU_SysName that name `number`, as `system` reads them now
// (its own uncommitted rows included); empty when the table cannot be read.
std::string SubsystemRowsDigest(platform::access::TADOConnection* system, const std::string& number);

// Settles the swap left at one subsystem file (Windows form, "...\TOVU_DATnn.mdb");
// false while a swap of it runs or when a step of the settling failed.
bool SettleSubsystemFile(const std::string& file, platform::access::TADOConnection* system);

// Settles every subsystem file's swap that a stopped program left in the data folder
// `dbPath` (Windows form). A step that fails leaves its intent for the next connection.
void SettleSubsystemFiles(const std::string& dbPath, platform::access::TADOConnection* system);

}  // namespace shell
