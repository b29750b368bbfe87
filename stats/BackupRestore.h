#pragma once
// BackupRestore: the program's data copied into a named backup folder
// backup\<name>\ of the program folder, or copied back from one. A backup holds
//   public\tb.dat, tb.idx, user.dat, user.idx, alldw.dat, alldw.idx, data.dat
//   data\<set>\data.dat, data.blb, data.idx, zb.dat, zb.blb, zb.idx
// for every set folder whose name has no extension, each set file only when it exists.
// Copies are plain file copies; no table is opened to make them.
//
// Neither job ever leaves a mix of old and new files behind:
// - A backup is built in backup.tmp\<name>\ and only a complete one is swapped for
//   backup\<name>: the previous backup is moved aside to backup.old\<name>, the new
//   one moved in, the previous one removed. A failed backup leaves the previous one.
// - A restore copies the backup into restore.tmp\ and checks every copy, refuses live
//   files that another program holds, then writes the commit mark
//   restore.tmp\restore.mark and only then renames each copied file over the live one.
// RecoverBackupRestore, run at the program's start before the settings are read,
// completes a restore whose mark exists, drops one without, puts back a previous
// backup that a swap left aside and drops half-built backups.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

struct LayoutFile;

// The name as the jobs use it: every "\" and then every "/" removed (characters, not
// the second bytes of GBK characters).
std::string BackupFolderName(std::string_view typed);
// Whether a name may name a backup folder: not empty, ".", "..", and no ":" or
// control byte (it must stay one folder inside backup\).
bool IsBackupName(std::string_view name);
// The default backup name of a date: 2015年3月2日.
std::string DefaultBackupName(int year, int month, int day);

// The entries of backup\ to choose from for a restore or a deletion: every usable
// name without "." (folders, plain files and links alike), sorted.
std::vector<std::string> BackupNames(const std::string& exeDir);

class BackupRestore {
 public:
  enum class Result { Done, Failed, BadFolder };

  // `exeDir`: the program folder (Windows form, trailing "\").
  explicit BackupRestore(std::string exeDir);

  // backup\<name>\ and backup.tmp\<name>\ of the program folder.
  std::string BackupFolder(const std::string& name) const;

  // Copies the data into backup\<name>. BadFolder when the name is not a backup name
  // or its folder cannot be made; Failed (the previous backup of that name whole) when
  // a copy or the swap failed.
  Result Backup(const std::string& name);
  // Copies backup\<name> back over the data. BadFolder when the name is not a backup
  // name or names no folder; Failed, with nothing changed, when a copy failed or a live
  // file is held by another program. `closeTables` runs once the folder is found,
  // before anything is copied.
  Result Restore(const std::string& name, const std::function<void()>& closeTables = {});

  // Told each file as its copy starts (its path, Windows form).
  std::function<void(const std::string&)> onCopy;
  // Told after every step that changes files: a copy, a rename, the commit mark, a
  // removal. Tests end the process there.
  std::function<void()> onFileStep;

 private:
  // Copies the files in order, each told; false at the first that fails.
  bool CopyLayout(const std::vector<LayoutFile>& files);

  std::string exeDir_;
};

// Finishes what a job ended in the middle of left behind (see above).
void RecoverBackupRestore(const std::string& exeDir);

}  // namespace stats
