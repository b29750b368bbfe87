/*
 * Replaces a set of installed files as one unit and keeps its progress in file names on disk, so
 * that a later run can tell where an earlier one stopped. Run prepares numbered new files, records
 * the targets in a list, renames everything and turns the list into a commit mark. Recover looks
 * for those two names: a mark leads to Finish, a list to Restore. An entry's index links its list
 * line, its new file and its backup, so the order of the entries must not change within a swap.
 */
#include "updater/CarriedFileSwap.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"
#include "updater/FileSteps.h"

namespace updater {
namespace {

// The update's own names in the installation folder.
constexpr const char* kListName = "Seltor.swap";
constexpr const char* kListDraftName = "Seltor.swap.new";
constexpr const char* kCommitName = "Seltor.swap.done";

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A line of the swap list: "0 " or "1 " (whether the target existed) and the target's
// name. Only the names the update gives its targets: nothing outside the folder.
bool IsListLine(const std::string& line) {
  // The length test comes first: it keeps the index accesses in range and rules out an empty name.
  // "1 Brelon.dll" passes, "1 ../x" fails on the slash.
  return line.size() >= 3 && (line[0] == '0' || line[0] == '1') && line[1] == ' ' &&
         line.find('/') == std::string::npos && line.substr(2) != "." && line.substr(2) != "..";
}

// The clean-up makes system calls of its own that may overwrite errno; the caller must still see
// why the original step failed.
void KeepErrno(const std::function<void()>& cleanUp) {
  const int error = errno;
  cleanUp();
  errno = error;
}

}  // namespace

bool ExtractResourceToFile(const CarriedFile& file, const std::string& linuxPath) {
  const int fd = CreateNewFile(linuxPath, FileMode(file.row));
  if (fd < 0) return false;
  bool ok = WriteAllBytes(fd, file.bytes) && FlushFileBytes(fd);
  // close stands left of &&, so the descriptor is released even when the write or flush failed.
  ok = ::close(fd) == 0 && ok;
  std::string back;
  ok = ok && ReadFileBytes(linuxPath, back);
  if (ok && MatchesRecord(file, back)) return true;
  // A failed comparison sets no errno, so the caller gets a definite reason here.
  if (ok) errno = EIO;  // read back, but not the carried bytes
  KeepErrno([&] { DeleteEntry(linuxPath); });
  return false;
}

// files_ is a reference: the vector must outlive this object. linuxFolder_ is computed from
// folder_, which is declared first and so already filled, because the parameter has been moved
// from.
CarriedFileSwap::CarriedFileSwap(std::string folder, const std::vector<CarriedFile>& files)
    : folder_(std::move(folder)), linuxFolder_(platform::WinPathToLinux(folder_)), files_(files) {}

std::string CarriedFileSwap::Path(const std::string& name) const { return linuxFolder_ + "/" + name; }
std::string CarriedFileSwap::NewName(size_t i) const { return Path("Seltor.new." + std::to_string(i + 1)); }
std::string CarriedFileSwap::BackupName(size_t i) const { return Path("Seltor.old." + std::to_string(i + 1)); }

std::string CarriedFileSwap::WinTarget(size_t i) const { return folder_ + "\\" + InstalledName(files_[i].row); }

// The target as the folder holds it, its name matched without case.
std::string CarriedFileSwap::TargetPath(size_t i) const {
  return Path(BaseName(platform::WinPathToLinux(WinTarget(i))));
}

void CarriedFileSwap::Told() const {
  if (onFileStep) onFileStep();
}

bool CarriedFileSwap::Changed(bool done) const {
  if (done) Told();
  return done;
}

bool CarriedFileSwap::WriteList(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& entry : entries) text += (entry.existed ? "1 " : "0 ") + BaseName(entry.target) + "\n";
  const std::string draft = Path(kListDraftName);
  const int fd = CreateNewFile(draft, 0644);
  if (fd < 0) return false;
  Told();
  const bool written = WriteAllBytes(fd, text) && FlushFileBytes(fd);
  // close is called first whatever the write gave, and the rename is reached only after a
  // complete, flushed write. The list's final name therefore never stands for a half-written
  // draft.
  if (::close(fd) != 0 || !written || !RenameToNewName(draft, Path(kListName))) {
    KeepErrno([&] { DeleteEntry(draft); });
    return false;
  }
  // The list's name is flushed before Run renames the first target, since Recover can undo those
  // renames only with the list.
  FlushFolder(linuxFolder_);
  Told();
  return true;
}

// One bad line rejects the whole list. Skipping it would shift the later entries, and Restore
// would then pair them with the wrong numbered backups.
std::optional<std::vector<CarriedFileSwap::Entry>> CarriedFileSwap::ReadList(const std::string& path) const {
  std::string text;
  if (!ReadFileBytes(path, text)) return std::nullopt;
  std::vector<Entry> entries;
  for (const std::string& line : platform::SplitTextLines(text)) {
    if (!IsListLine(line)) return std::nullopt;
    entries.push_back({Path(line.substr(2)), line[0] == '1'});
  }
  return entries;
}

void CarriedFileSwap::DeleteNewFiles() {
  for (size_t i = 0; i < files_.size(); ++i) {
    if (EntryExists(NewName(i))) Changed(DeleteEntry(NewName(i)));
  }
  if (EntryExists(Path(kListDraftName))) Changed(DeleteEntry(Path(kListDraftName)));
}

// Can be repeated after an interruption, because each step first looks at what exists. If a run is
// killed between deleting a new target and renaming its backup, the next one finds the backup and
// completes the rename.
bool CarriedFileSwap::Restore(const std::vector<Entry>& entries, size_t count) {
  // A failed step clears this but does not end the loop; the remaining entries are still put back.
  bool whole = true;
  // Counts down without going below zero in an unsigned index: count 3 visits 2, 1, 0, and count 0
  // visits nothing.
  for (size_t i = count; i-- > 0;) {
    const Entry& entry = entries[i];
    if (!entry.existed) {
      // The target is the new file when it is there at all.
      if (EntryExists(entry.target)) whole = Changed(DeleteEntry(entry.target)) && whole;
      continue;
    }
    if (!EntryExists(BackupName(i))) continue;  // never moved: the old file is in place
    // The new file has to go first, as RenameToNewName refuses an existing name.
    if (EntryExists(entry.target)) whole = Changed(DeleteEntry(entry.target)) && whole;
    whole = Changed(RenameToNewName(BackupName(i), entry.target)) && whole;
  }
  DeleteNewFiles();
  FlushFolder(linuxFolder_);
  return whole;
}

void CarriedFileSwap::Finish(size_t count) {
  bool all = true;
  for (size_t i = 0; i < count; ++i) {
    if (EntryExists(BackupName(i))) all = Changed(DeleteEntry(BackupName(i))) && all;
  }
  const std::string oldMain = platform::WinPathToLinux(folder_ + "\\TOVU2014.exe");
  if (EntryExists(oldMain)) all = Changed(DeleteEntry(oldMain)) && all;
  // The mark stays while anything is left, so that the next run deletes it.
  if (all) Changed(DeleteEntry(Path(kCommitName)));
  FlushFolder(linuxFolder_);
}

bool CarriedFileSwap::Recover() {
  if (EntryExists(Path(kCommitName))) {
    const std::optional<std::vector<Entry>> entries = ReadList(Path(kCommitName));
    // Finish needs only the number of backups, so a mark that cannot be read falls back to the
    // number of carried files.
    Finish(entries ? entries->size() : files_.size());
  }
  if (EntryExists(Path(kListName))) {
    const std::optional<std::vector<Entry>> entries = ReadList(Path(kListName));
    // On failure the list stays in the folder, so a later Recover can try again.
    if (!entries || !Restore(*entries, entries->size())) return false;
    if (!Changed(DeleteEntry(Path(kListName)))) return false;
  }
  DeleteNewFiles();
  return true;
}

CarriedFileSwap::Outcome CarriedFileSwap::Run(const std::function<void(const CarriedFile&)>& beforeFile) {
  // 1. New files beside the targets, each checked.
  for (size_t i = 0; i < files_.size(); ++i) {
    if (beforeFile) beforeFile(files_[i]);
    if (!ExtractResourceToFile(files_[i], NewName(i))) {
      // No target has been touched yet, so removing the new files is the whole undo.
      KeepErrno([&] { DeleteNewFiles(); });
      return {false, WinTarget(i)};
    }
    Told();
  }
  // 2. The list of what the swap changes.
  std::vector<Entry> entries;
  // Existence is recorded before any rename; Restore later uses it to choose between deleting a
  // target and bringing its backup back.
  for (size_t i = 0; i < files_.size(); ++i) entries.push_back({TargetPath(i), EntryExists(TargetPath(i))});
  if (!WriteList(entries)) {
    KeepErrno([&] { DeleteNewFiles(); });
    return {false, folder_ + "\\" + kListName};
  }
  // 3. Each target swapped for its new file.
  for (size_t i = 0; i < entries.size(); ++i) {
    // A target that did not exist has no backup and counts as moved.
    const bool moved = !entries[i].existed || Changed(RenameToNewName(entries[i].target, BackupName(i)));
    if (!moved || !RenameToNewName(NewName(i), entries[i].target)) {
      KeepErrno([&] {
        // i + 1 includes the entry that failed, whose old file may already carry its backup name.
        // A failure at i = 2 restores entries 2, 1 and 0. The list is deleted only after a
        // complete restore.
        if (Restore(entries, i + 1)) Changed(DeleteEntry(Path(kListName)));
      });
      return {false, WinTarget(i)};
    }
    Told();
  }
  // 4. Committed: from here on a later run finishes instead of undoing.
  if (!RenameToNewName(Path(kListName), Path(kCommitName))) {
    KeepErrno([&] {
      if (Restore(entries, entries.size())) Changed(DeleteEntry(Path(kListName)));
    });
    return {false, folder_ + "\\" + kListName};
  }
  FlushFolder(linuxFolder_);
  Told();
  // Leftovers do not turn the result into a failure; the mark then remains for the next Recover.
  Finish(entries.size());
  return {true, ""};
}

}  // namespace updater
