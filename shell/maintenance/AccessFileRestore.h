#pragma once
// Puts the copy of an Access database that a backup holds in place of the live file,
// so that a failure at any step, or a killed program, leaves either the old database
// or the backup's, whole:
// 1. the backup is checked by the Access layer (a Windows Access file, an empty, cut
//    or foreign file is refused with the layer's message; a backup the Windows suite
//    made, a Jet file, is first converted into a temporary file, which is then checked
//    and copied the same way, the Jet file itself only read), copied beside the live
//    file and the copy opened and checked page by page;
// 2. the live file is held exclusively (another program using it refuses the
//    restore), given a second name aside, and the copy is renamed over it;
// 3. the program's connections open again; only then does the old file go. When
//    they do not open, the old file is renamed back and they open again.
// A restore with a second part (`finish`) writes a swap intent beside the file before
// step 2 (platform/files/SwapIntent.h); `finish` records the digest of its part in it just
// before its commit (RecordSwapDigest), and the intent goes after the last step. A
// program stopped in between is settled by the next user of the file.

#include <functional>
#include <memory>
#include <string>

#include "platform/access/JetConversion.h"

namespace shell {

// A backup file as the Access file of this suite that a restore copies: the file
// itself, or the converted copy of a Jet file, which goes with the object. Made only
// when the file is checked; otherwise raises the error naming the backup file.
class TBackupDatabase {
 public:
  explicit TBackupDatabase(std::string backupFile);
  TBackupDatabase(const TBackupDatabase&) = delete;
  TBackupDatabase& operator=(const TBackupDatabase&) = delete;

  const std::string& BackupFile() const { return backupFile_; }
  // The Access file to copy (Windows form).
  const std::string& AccessFile() const { return converted_ ? converted_->Path() : backupFile_; }

 private:
  std::string backupFile_;
  std::unique_ptr<platform::access::TJetConvertedCopy> converted_;
};

// `backupFile` and `liveFile` in Windows form. `reconnect` opens the program's
// connections and tells whether they opened; it runs once on every path, twice when
// the restored file was refused by it. `finish`, when given, completes the restore
// once the connections are open (rows of another database that belong with the file);
// when it fails, `disconnect` closes the connections and the old file comes back as
// when they do not open. True when the backup's database is in place (and finished).
// A backup that is refused gets the message naming it, and the connections open again.
bool RestoreAccessFile(const std::string& backupFile, const std::string& liveFile,
                       const std::function<bool()>& reconnect, const std::function<bool()>& finish = {},
                       const std::function<void()>& disconnect = {});
// The same with a backup checked (and converted) already.
bool RestoreAccessFile(const TBackupDatabase& backup, const std::string& liveFile,
                       const std::function<bool()>& reconnect, const std::function<bool()>& finish = {},
                       const std::function<void()>& disconnect = {});

}  // namespace shell
