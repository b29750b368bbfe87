#pragma once
// A code-library backup folder holds two parts that belong together: the copy of the
// code tables (TOVU_DZ.mdb) and their list, the Paradox table DZLIST. The backup swaps
// the new copy in before DZLIST's transaction commits, with a swap intent beside it
// that records DZLIST's digest as staged (platform/files/SwapIntent.h). Whoever next uses
// the folder, a backup into it or a restore from it, settles what a stopped program
// left, so that the folder holds the earlier pair or the new one.

#include <string>

namespace shell {

// The folder's TOVU_DZ.mdb (Windows form).
std::string CodeLibraryBackupFile(const std::string& folder);

// The digest of the folder's DZLIST as it reads now (in a transaction on the folder:
// as staged); empty when it cannot be read.
std::string BackupListDigest(const std::string& folder);

// Finishes or undoes a backup into the folder that a stopped program left.
void SettleCodeLibraryBackup(const std::string& folder);

}  // namespace shell
