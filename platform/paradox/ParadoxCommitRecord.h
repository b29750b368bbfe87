#pragma once
// The record of one Commit on a folder of Paradox tables, so that a process killed in
// the middle of Commit's moves leaves a folder that the next user completes instead of
// one with a table family half moved. Commit writes the record whole into the staging
// folder before its first move: each table it changes, whether it deletes it, and the
// extensions of the staged files that replace the folder's. Completing a recorded
// commit takes every move that has not happened yet, in Commit's order (for each
// table: the folder's files to the staging folder's "old" folder, then the staged
// files in), judging from which files are where; a move that happened is never taken
// twice. Commit's own undo after a failed move leaves the record until it is done, so
// a folder is never left between the two.

#include <string>
#include <vector>

namespace platform {

struct ParadoxCommitEntry {
  std::string Table;
  bool Deleted = false;
  std::vector<std::string> StagedExtensions;  // of kParadoxExtensions, for a table not deleted
};

// Writes the record whole into the staging folder; false when it cannot.
bool WriteParadoxCommitRecord(const std::string& winStaging, const std::vector<ParadoxCommitEntry>& entries);

// Deletes the record; false when it stays.
bool RemoveParadoxCommitRecord(const std::string& winStaging);

// Completes the commit recorded in the staging folder of `winFolder`; false when there
// is no record (or none written here). Raises kDbiWriteFailed when a move fails.
bool CompleteRecordedParadoxCommit(const std::string& winFolder, const std::string& winStaging);

}  // namespace platform
