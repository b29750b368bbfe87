#include "shell/maintenance/SubsystemFileSteps.h"

#include "platform/errors/EDatabaseError.h"
#include "platform/files/FileSwap.h"
#include "platform/files/ShownPath.h"
#include "platform/files/SwapIntent.h"
#include "platform/files/WinFile.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/SubsystemFileSwap.h"
#include "shell/databases/SubsystemLeftovers.h"

namespace shell {
namespace {

bool SubsystemFileExists(const std::string& file) { return platform::WinGetFileAttributes(file) != -1; }

// An intent that an earlier program left at the file is settled before a new one is
// begun, so that whatever waits aside while the new intent exists is its own.
// So is a journal at the name: a killed writer's goes back into its file before the
// file moves, and one whose file is gone never meets the file that takes the name.
bool SettledBeforehand(const std::string& file) {
  return SettleSubsystemFile(file, gSysConnection) && SettleJournal(file);
}

}  // namespace

bool BeginSubsystemMove(const std::string& oldFile, const std::string& newFile) {
  if (!SettledBeforehand(oldFile) || !SettledBeforehand(newFile)) return false;
  if (SubsystemFileExists(newFile) || !SubsystemFileExists(oldFile)) return false;
  if (!platform::BeginSwap(newFile, {.hadOldFile = false})) return false;
  if (!platform::BeginSwap(oldFile, {.hadOldFile = true})) {
    platform::RemoveSwapIntent(newFile);
    return false;
  }
  // The old name keeps a second link aside before the file moves, so that undoing the
  // new file's swap (deleting its name) never takes the only name of the data.
  if (!platform::KeepAside(oldFile, platform::SwapAsideFile(oldFile)) || !platform::WinMoveFile(oldFile, newFile)) {
    UndoSubsystemMove(oldFile, newFile);
    return false;
  }
  return true;
}

void FinishSubsystemMove(const std::string& oldFile, const std::string& newFile) {
  // The new file's intent first: once the old file aside is gone, nothing may undo it.
  if (platform::FinishSwap(newFile)) platform::FinishSwap(oldFile);
}

void UndoSubsystemMove(const std::string& oldFile, const std::string& newFile) {
  platform::UndoSwap(newFile, {.hadOldFile = false});
  platform::UndoSwap(oldFile, {.hadOldFile = true});
}

bool BeginSubsystemRemoval(const std::string& file) {
  if (!SettledBeforehand(file) || !platform::BeginSwap(file, {.hadOldFile = true})) return false;
  // Deleted as before (a read-only file or one another open holds stays), its data
  // still reachable aside.
  if (!platform::KeepAside(file, platform::SwapAsideFile(file)) || !platform::WinDeleteFile(file)) {
    UndoSubsystemRemoval(file);
    return false;
  }
  return true;
}

void FinishSubsystemRemoval(const std::string& file) { platform::FinishSwap(file); }

void UndoSubsystemRemoval(const std::string& file) { platform::UndoSwap(file, {.hadOldFile = true}); }

void RecordSubsystemRows(const std::string& file, const std::string& number) {
  if (!platform::RecordSwapDigest(file, SubsystemRowsDigest(gSysConnection, number)))
    throw platform::EDatabaseError("The subsystem rows cannot be recorded beside " + platform::ShownPath(file) + ".");
}

}  // namespace shell
