/*
 * Builds subsystem numbers and file names and puts a copied database in place of another. The copy
 * is first written whole under a side name, then the old target is moved aside, its journal
 * settled and the copy renamed into place. A failure on the way puts the old target back.
 */
#include "shell/maintenance/SubsystemFiles.h"

#include "platform/files/WinFile.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/SubsystemLeftovers.h"
#include "shell/Ut_globalvariant.h"

namespace shell {

// "7" becomes "07"; "12" and an empty text stay as they are.
std::string SubsystemNumber(const std::string& typed) { return typed.size() == 1 ? "0" + typed : typed; }

std::string SubsystemDatabaseName(const std::string& number) { return "TOVU_DAT" + number; }

std::string DataFolderFile(const std::string& stem) { return gGlobalVariant->DbPath + "\\" + stem + ".mdb"; }

bool CopyDatabaseFile(const std::string& sourceStem, const std::string& targetStem) {
  const std::string target = DataFolderFile(targetStem);
  const std::string copy = target + ".copying";
  const std::string previous = target + ".replaced";
  // A side file left by a stopped run is cleared first.
  platform::WinDeleteFile(copy);
  if (!platform::WinCopyFile(DataFolderFile(sourceStem), copy, false)) {
    platform::WinDeleteFile(copy);
    return false;
  }
  const bool hadTarget = platform::WinGetFileAttributes(target) != -1;
  if (hadTarget) {
    platform::WinDeleteFile(previous);
    if (!platform::WinMoveFile(target, previous)) {
      platform::WinDeleteFile(copy);
      return false;
    }
  }
  // The replaced file's journal goes with it: played into the copy it would damage it.
  if (!SettleJournal(target) || !platform::WinMoveFile(copy, target)) {
    // The target's name is still free here, so the old file can move back.
    if (hadTarget) platform::WinMoveFile(previous, target);
    platform::WinDeleteFile(copy);
    return false;
  }
  // Deleted last, since until the copy is in place it is the only way back.
  if (hadTarget) platform::WinDeleteFile(previous);
  return true;
}

}  // namespace shell
