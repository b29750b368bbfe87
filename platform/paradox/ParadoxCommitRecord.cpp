/*
 * Writes, reads back and replays the list of file moves that make up one commit. The writing side
 * turns entries into tab-separated lines under a heading, and the reading side takes such a file
 * whole or not at all. Replaying keeps no progress of its own: for each entry it looks at which
 * files still lie in the staging folder and the table folder, and takes the moves that are left.
 * The list is deleted after the last move, so a replay that stops halfway can be started again.
 */
#include "platform/paradox/ParadoxCommitRecord.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/files/FileSwap.h"
#include "platform/files/FolderTree.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFolder.h"
#include "platform/paradox/ParadoxSql.h"

namespace platform {
namespace {

constexpr const char* kRecordName = "commit.lst";
constexpr const char* kRecordHeading = "paradox commit 1\n";
constexpr size_t kLongestRecord = 1 << 20;

std::string RecordFile(const std::string& winStaging) { return JoinWinPath(winStaging, kRecordName); }

// Compares text exactly, case included: ".PX" is known, ".px" is not.
bool IsParadoxExtension(const std::string& extension) {
  return std::any_of(std::begin(kParadoxExtensions), std::end(kParadoxExtensions),
                     [&extension](const char* known) { return extension == known; });
}

// One line: "D" or "S", a tab, the staged extensions joined by ",", a tab, the table.
std::optional<ParadoxCommitEntry> ParseEntry(const std::string& line) {
  const size_t firstTab = line.find('\t');
  const size_t secondTab = firstTab == std::string::npos ? std::string::npos : line.find('\t', firstTab + 1);
  // A first tab at position 1 also proves that line[0] exists. For "S", tab, ".DB,.PX", tab,
  // "ORDERS" the tabs are at 1 and 9, so the extensions are the 7 characters from 2 and the table
  // starts at 10.
  if (secondTab == std::string::npos || firstTab != 1 || (line[0] != 'D' && line[0] != 'S')) return std::nullopt;
  ParadoxCommitEntry entry;
  entry.Deleted = line[0] == 'D';
  entry.Table = line.substr(secondTab + 1);
  try {
    CheckParadoxTableName(entry.Table);  // a record from elsewhere names nothing outside the folder
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::string extensions = line.substr(firstTab + 1, secondTab - firstTab - 1);
  // An empty list is accepted and gives no extensions. One unknown name, such as the empty one
  // before a leading comma, refuses the line.
  while (!extensions.empty()) {
    const size_t comma = extensions.find(',');
    const std::string extension = extensions.substr(0, comma);
    if (!IsParadoxExtension(extension)) return std::nullopt;
    entry.StagedExtensions.push_back(extension);
    extensions = comma == std::string::npos ? std::string() : extensions.substr(comma + 1);
  }
  return entry;
}

std::optional<std::vector<ParadoxCommitEntry>> ReadRecord(const std::string& winStaging) {
  std::string text;
  if (!ReadWholeFile(RecordFile(winStaging), text) || text.size() > kLongestRecord || !text.starts_with(kRecordHeading))
    return std::nullopt;
  std::vector<ParadoxCommitEntry> entries;
  size_t at = std::string(kRecordHeading).size();
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // A last line without its newline was cut short. The whole record is then refused, since
    // replaying only its first entries would leave the commit half done.
    if (end == std::string::npos) return std::nullopt;
    std::optional<ParadoxCommitEntry> entry = ParseEntry(text.substr(at, end - at));
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
    at = end + 1;
  }
  return entries;
}

void Move(const std::string& from, const std::string& to) {
  if (!WinMoveFile(from, to)) RaiseParadoxError(kDbiWriteFailed, "Cannot move " + from + " to " + to);
}

// The moves of one table that have not happened yet.
void CompleteEntry(const ParadoxCommitEntry& entry, const std::string& folder, const std::string& staging) {
  // Expects the "old" folder to exist already; CompleteRecordedParadoxCommit makes it before the
  // first entry.
  const std::string oldFolder = JoinWinPath(staging, "old");
  const auto in = [&entry](const std::string& where, const std::string& extension) {
    return JoinWinPath(where, entry.Table + extension);
  };
  // Once a staged file has moved in, every old file of the table has moved out.
  const bool movingIn = std::any_of(entry.StagedExtensions.begin(), entry.StagedExtensions.end(),
                                    [&](const std::string& extension) { return !ParadoxFileExists(in(staging, extension)); });
  // Suppose .DB and .PX were staged and .DB has already moved in. The .DB in the folder is then
  // the new one, and moving it out would lose it from the table, so only .PX is still moved. A
  // deleted table has no new files, so whatever the folder still holds can go out on each run.
  if (entry.Deleted || !movingIn) {
    for (const char* extension : kParadoxExtensions)
      if (ParadoxFileExists(in(folder, extension))) Move(in(folder, extension), in(oldFolder, extension));
  }
  if (entry.Deleted) return;
  for (const std::string& extension : entry.StagedExtensions)
    if (ParadoxFileExists(in(staging, extension))) Move(in(staging, extension), in(folder, extension));
}

}  // namespace

// ParseEntry must be able to read what is written here, so a change of the line format has to be
// made in both. A deleted table without extensions becomes "D", two tabs and its name.
bool WriteParadoxCommitRecord(const std::string& winStaging, const std::vector<ParadoxCommitEntry>& entries) {
  std::string text = kRecordHeading;
  for (const ParadoxCommitEntry& entry : entries) {
    std::string extensions;
    for (const std::string& extension : entry.StagedExtensions) extensions += (extensions.empty() ? "" : ",") + extension;
    text += std::string(entry.Deleted ? "D" : "S") + "\t" + extensions + "\t" + entry.Table + "\n";
  }
  return ReplaceWholeFile(RecordFile(winStaging), text);
}

// A record that is not there counts as removed. One that is there must be deleted and its folder
// flushed before the answer is true.
bool RemoveParadoxCommitRecord(const std::string& winStaging) {
  const std::string file = RecordFile(winStaging);
  return !ParadoxFileExists(file) || (WinDeleteFile(file) && FlushFolderOf(file));
}

bool CompleteRecordedParadoxCommit(const std::string& winFolder, const std::string& winStaging) {
  const std::optional<std::vector<ParadoxCommitEntry>> entries = ReadRecord(winStaging);
  if (!entries) return false;
  if (!ForceFolders(JoinWinPath(winStaging, "old")))
    RaiseParadoxError(kDbiWriteFailed, winStaging + ": the staging folder cannot be completed");
  for (const ParadoxCommitEntry& entry : *entries) CompleteEntry(entry, winFolder, winStaging);
  // Comes after all moves, because the record is what lets an interrupted run be repeated. A
  // record left behind would be replayed later, and a table it deletes that had been made again by
  // then would be moved out once more.
  if (!RemoveParadoxCommitRecord(winStaging))
    RaiseParadoxError(kDbiWriteFailed, winStaging + ": the commit's record cannot be removed");
  return true;
}

}  // namespace platform
