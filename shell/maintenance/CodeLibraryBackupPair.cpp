#include "shell/maintenance/CodeLibraryBackupPair.h"

#include <exception>

#include "platform/files/SwapIntent.h"
#include "shell/maintenance/BackupTables.h"

namespace shell {

std::string CodeLibraryBackupFile(const std::string& folder) { return folder + "\\TOVU_DZ.mdb"; }

std::string BackupListDigest(const std::string& folder) {
  try {
    return platform::RowsDigest(ReadBackupTable(DzListBackupTable(), folder));
  } catch (const std::exception&) {
    return {};
  }
}

void SettleCodeLibraryBackup(const std::string& folder) {
  // A step that fails leaves the intent for the next use; the folder is used as it is.
  platform::SettleSwap(CodeLibraryBackupFile(folder), [&folder] { return BackupListDigest(folder); });
}

}  // namespace shell
