/*
 * Finds, reads, replaces and deletes the file family of a table, either in the folder itself or in
 * the staging folder of a transaction running on it. Reading goes through Location, which picks
 * the place from what the transaction has marked as staged or deleted. Writing and deleting change
 * the files first and mark the table afterwards, so the marks describe finished work. When
 * changing staged files fails, the transaction is marked as failed before the error goes on to the
 * caller.
 */
#include "platform/paradox/ParadoxFolder.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxReader.h"
#include "platform/paradox/ParadoxSql.h"
#include "platform/paradox/ParadoxTransaction.h"
#include "platform/paradox/ParadoxWriter.h"

namespace platform {

// A negative value stands for a path without attributes, and a directory of that name does not
// count as a file.
bool ParadoxFileExists(const std::string& winPath) {
  const int32_t attributes = WinGetFileAttributes(winPath);
  return attributes >= 0 && (attributes & kFileAttributeDirectory) == 0;
}

void WriteParadoxFamily(const std::string& winFolder, const std::string& table, const ParadoxFilePart (&parts)[3]) {
  // The blob file and the index first: a data file is never newer than its companions.
  for (int i : {2, 1, 0}) {
    const std::string path = JoinWinPath(winFolder, table + kParadoxExtensions[i]);
    // A missing part deletes the file of an earlier version, so that a table rewritten without
    // blobs does not keep its old .MB. An error leaves the files already replaced as they are.
    if (parts[i]) {
      if (!ReplaceWholeFileFrom(path, parts[i]))
        RaiseParadoxError(kDbiWriteFailed, path + ": cannot be written (" + std::strerror(errno) + ")");
    } else if (ParadoxFileExists(path) && !WinDeleteFile(path)) {
      RaiseParadoxError(kDbiWriteFailed, path + ": cannot be deleted (" + std::strerror(errno) + ")");
    }
  }
}

// Goes on after a failure, so as many files as possible are removed. A file that is not there
// counts as removed.
bool DeleteParadoxFamily(const std::string& winFolder, const std::string& table) {
  bool all = true;
  for (const char* extension : kParadoxExtensions) {
    const std::string path = JoinWinPath(winFolder, table + extension);
    if (ParadoxFileExists(path) && !WinDeleteFile(path)) all = false;
  }
  return all;
}

ParadoxFolder::ParadoxFolder(std::string winFolder) : folder_(ExcludeTrailingBackslash(winFolder)) {}

// Raises for a name CheckParadoxTableName refuses. The empty result matters because the files of a
// table deleted in a transaction still lie in the folder.
std::string ParadoxFolder::Location(const std::string& table) const {
  CheckParadoxTableName(table);
  if (ParadoxTransaction* transaction = FindParadoxTransaction(folder_)) {
    if (transaction->Deleted(table)) return std::string();
    if (transaction->Staged(table)) return transaction->StagingFolder();
  }
  return folder_;
}

bool ParadoxFolder::Exists(const std::string& table) const {
  const std::string location = Location(table);
  return !location.empty() && ParadoxFileExists(JoinWinPath(location, table + ".DB"));
}

// The layout arrives before the first row and replaces `data` whole; rows added earlier would be
// lost.
ParadoxTableData ParadoxFolder::Read(const std::string& table) const {
  ParadoxTableData data;
  ReadRows(
      table, [&](const ParadoxTableData& layout) { data = layout; },
      [&](ParadoxRow& row) { data.Rows.push_back(std::move(row)); });
  return data;
}

void ParadoxFolder::ReadRows(const std::string& table, const std::function<void(const ParadoxTableData&)>& layout,
                             const std::function<void(ParadoxRow&)>& each) const {
  const std::string location = Location(table);
  const std::string dbPath = JoinWinPath(location.empty() ? folder_ : location, table + ".DB");
  std::string db;
  // The empty location is tested again because dbPath then names the folder's own file, for the
  // message only. That file may still exist and must not be read.
  if (location.empty() || !ParadoxFileExists(dbPath) || !ReadWholeFile(dbPath, db))
    RaiseParadoxError(kDbiNoSuchTable, "Table does not exist: " + dbPath);
  const std::string mbPath = JoinWinPath(location, table + ".MB");
  std::string mb;
  // A missing or unreadable .MB is no error yet. The reader gets null and raises only when a
  // record points into the blob file.
  const bool hasMb = ParadoxFileExists(mbPath) && ReadWholeFile(mbPath, mb);
  const std::string_view mbView(mb);
  ReadParadoxRows(db, hasMb ? &mbView : nullptr, dbPath, mbPath, layout, each);
}

namespace {

// A file part that writes `bytes`; none (the file removed) when they are empty.
ParadoxFilePart PartOf(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  // The part refers to the string instead of copying it, so the string must live until the part
  // has been written.
  return [&bytes](const WholeFileSink& write) { return write(bytes); };
}

}  // namespace

void ParadoxFolder::Write(const std::string& table, const ParadoxTableData& data) const {
  CheckParadoxTableName(table);
  Write(EncodeParadoxRows(data, table));
}

void ParadoxFolder::Write(const ParadoxRecords& records) const {
  const std::string& table = records.TableName();
  CheckParadoxTableName(table);
  const ParadoxTableFiles files(records);
  // The order must be that of kParadoxExtensions, .DB, .PX, .MB, since WriteParadoxFamily pairs
  // the two by index.
  const ParadoxFilePart parts[3] = {
      [&files](const WholeFileSink& write) { return files.WriteDataFile(write); }, PartOf(files.PrimaryIndex()),
      PartOf(files.BlobFile())};
  if (ParadoxTransaction* transaction = FindParadoxTransaction(folder_)) {
    try {
      WriteParadoxFamily(transaction->StagingFolder(), table, parts);
    } catch (const std::exception& error) {
      // The staged family may be part old, part new: it must never be committed.
      transaction->MarkFailed(error.what());
      throw;
    }
    // Marked only when the whole family is written, because Location sends readers to the staging
    // folder from then on.
    transaction->MarkStaged(table);
    return;
  }
  WriteParadoxFamily(folder_, table, parts);
}

void ParadoxFolder::Delete(const std::string& table) const {
  // Exists sees the transaction's marks, so deleting a table twice in one transaction raises
  // kDbiNoSuchTable the second time.
  if (!Exists(table)) RaiseParadoxError(kDbiNoSuchTable, "Table does not exist: " + JoinWinPath(folder_, table + ".DB"));
  if (ParadoxTransaction* transaction = FindParadoxTransaction(folder_)) {
    // Only staged copies are removed here. The folder's own files stay, and the mark set below
    // hides them from Location.
    if (!DeleteParadoxFamily(transaction->StagingFolder(), table)) {
      const std::string reason = JoinWinPath(transaction->StagingFolder(), table) + ": cannot be deleted";
      transaction->MarkFailed(reason);
      RaiseParadoxError(kDbiWriteFailed, reason);
    }
    transaction->MarkDeleted(table);
    return;
  }
  if (!DeleteParadoxFamily(folder_, table))
    RaiseParadoxError(kDbiWriteFailed, JoinWinPath(folder_, table + ".DB") + ": cannot be deleted (" +
                                           std::strerror(errno) + ")");
}

}  // namespace platform
