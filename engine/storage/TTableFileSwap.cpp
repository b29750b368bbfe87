/*
 * Replaces a table's files by a new set built under a work name, using renames that can be
 * reversed. Run first brings the new files beside the table under a temporary name, then moves the
 * old ones out of the way, and last gives the new ones the table's name. Completed renames are
 * listed in moved_, from which Undo restores the old state when a step throws. Old files are
 * deleted only after the last rename.
 */
#include "engine/storage/TTableFileSwap.h"

#include <array>
#include <string_view>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineTempFileName.h"
#include "engine/base/TFileList.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TableFileNames.h"
#include "platform/files/WinPath.h"

namespace korvel {

namespace {

// Run pairs the two arrays by index, so both must keep the same order.
constexpr std::array<std::string_view, 3> kTableExtensions = {kDataFileExt, kIndexFileExt, kBlobFileExt};
constexpr std::array<std::string_view, 3> kBackupExtensions = {kDataBackupExt, kIndexBackupExt, kBlobBackupExt};

// Failures come as negative error codes: a result of -5 raises table error 5, while zero and above
// pass.
void RaiseIfFailed(int32_t result, std::string_view path) {
  if (result < 0) RaiseTableError(static_cast<uint16_t>(-result), path);
}

}  // namespace

TTableFileSwap::TTableFileSwap(TDataDirectory& tableDirectory, std::string tableName, TDataDirectory& workDirectory,
                               std::string workName, bool inMemory, bool keepBackups)
    : tableDirectory_(tableDirectory),
      tableName_(std::move(tableName)),
      workDirectory_(workDirectory),
      workName_(std::move(workName)),
      inMemory_(inMemory),
      keepBackups_(keepBackups && !inMemory) {}

std::string TTableFileSwap::TableFolder() const {
  if (!inMemory_ && TableNameHasFolder(tableName_)) return platform::ExtractFilePath(tableName_);
  return tableDirectory_.Folder();
}

bool TTableFileSwap::Exists(const std::string& path) { return ProcessFileList().FileExists(path, inMemory_); }

// A name beside the table that none of a table's files or backups has.
std::string TTableFileSwap::FreeTempName() {
  // All six names are tested because Run may combine the one name it gets with any of these
  // extensions.
  const auto taken = [this](const std::string& name, bool) {
    for (std::string_view extension : kTableExtensions) {
      if (Exists(TableFileName("", name, extension))) return true;
    }
    for (std::string_view extension : kBackupExtensions) {
      if (Exists(TableFileName("", name, extension))) return true;
    }
    return false;
  };
  return PickTempFileName(TableFolder(), TempNamePrefix(), kDataFileExt, inMemory_, taken);
}

void TTableFileSwap::Move(const std::string& from, const std::string& to) {
  RaiseIfFailed(ProcessFileList().RenameFile(from, inMemory_, to), from);
  // Recorded only once the rename has succeeded, so Undo never reverses a move that did not
  // happen.
  moved_.emplace_back(from, to);
}

void TTableFileSwap::Delete(const std::string& path) {
  RaiseIfFailed(ProcessFileList().DeleteFile(path, inMemory_), path);
}

void TTableFileSwap::Run() {
  const std::string table = TableFileName(TableFolder(), platform::ExtractFileName(tableName_), kDataFileExt);
  try {
    const std::string beside = FreeTempName();
    for (std::string_view extension : kTableExtensions) {
      const std::string work = TableFileName(workDirectory_.Folder(), workName_, extension);
      if (!Exists(work)) continue;
      newFiles_.push_back(TableFileName("", beside, extension));
      Move(work, newFiles_.back());
    }
    // Picked after the new files have moved, so the names they now hold count as taken.
    const std::string aside = FreeTempName();
    for (size_t i = 0; i < kTableExtensions.size(); ++i) {
      const std::string old = TableFileName("", table, kTableExtensions[i]);
      if (!Exists(old)) continue;
      const std::string backup = TableFileName("", table, kBackupExtensions[i]);
      // An earlier backup holds the name the old file needs. It is set aside rather than deleted,
      // so that Undo can still bring it back.
      if (keepBackups_ && Exists(backup)) {
        Move(backup, TableFileName("", aside, kBackupExtensions[i]));
        deleteAtEnd_.push_back(moved_.back().second);
      }
      Move(old, keepBackups_ ? backup : TableFileName("", aside, kTableExtensions[i]));
      if (!keepBackups_) deleteAtEnd_.push_back(moved_.back().second);
    }
    for (const std::string& file : newFiles_) {
      // The extension is cut off by the length of kDataFileExt, so all three table extensions must
      // be that long.
      Move(file, TableFileName("", table, file.substr(file.size() - kDataFileExt.size())));
    }
  } catch (...) {
    Undo();
    throw;
  }
  // The table is in place: what is left of the old one is no longer needed. A file
  // that cannot be deleted stays behind, but the table is changed.
  for (const std::string& file : deleteAtEnd_) {
    try {
      Delete(file);
    } catch (...) {
    }
  }
}

// Moves back what moved, the last first, then deletes the new files wherever they are.
void TTableFileSwap::Undo() {
  // The reverse order frees names before they are needed: the old file leaves the backup name
  // before the earlier backup returns to it. Results are not checked, so one failed rename does
  // not stop the rest.
  for (auto move = moved_.rbegin(); move != moved_.rend(); ++move) {
    ProcessFileList().RenameFile(move->second, inMemory_, move->first);
  }
  for (const std::string& file : newFiles_) {
    if (Exists(file)) ProcessFileList().DeleteFile(file, inMemory_);
  }
  // New files moved back above are under their work names again, so they are deleted here along
  // with those that never moved. A failed swap therefore leaves no work files to try again with,
  // unless a deletion fails.
  for (std::string_view extension : kTableExtensions) {
    const std::string work = TableFileName(workDirectory_.Folder(), workName_, extension);
    if (Exists(work)) ProcessFileList().DeleteFile(work, inMemory_);
  }
}

}  // namespace korvel
