#pragma once
// The staging of one transaction on a folder of Paradox tables. Every table that the
// transaction makes, empties, fills or deletes is kept aside in the staging folder
// (a folder inside the database folder) until Commit moves the new files in, each
// family's old files first moved into the staging folder so that a failed step can
// move everything back: after Commit the folder holds either all the changes or, when
// Commit fails, exactly what it held before. Rollback discards the staging folder.
//
// A live query's appended rows that wait for its Close are handed to the transaction
// too: Commit has them written first, so that they are part of it, and a transaction
// ending without Commit drops them, so that they never reach the folder afterwards. A
// staged change that could not be written whole marks the transaction failed: its
// Commit then raises and moves nothing in, even when the caller went on after the
// first error (or never saw it, as when a query destroyed open fails to write).
//
// Commit records its moves before the first one (ParadoxCommitRecord.h): a process
// killed in the middle of Commit leaves a commit that the folder's next user completes
// (SettleParadoxFolder; every transaction on the folder does so first), so the folder
// holds all the changes or none of them. A staging folder without a record, of a
// transaction that never reached its moves, is removed.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class ParadoxTransaction {
 public:
  // Settles the folder (SettleParadoxFolder) and makes a new staging folder;
  // kDbiWriteFailed when it cannot.
  explicit ParadoxTransaction(std::string winFolder);
  ~ParadoxTransaction();
  ParadoxTransaction(const ParadoxTransaction&) = delete;
  ParadoxTransaction& operator=(const ParadoxTransaction&) = delete;

  const std::string& StagingFolder() const { return staging_; }
  bool Staged(const std::string& table) const;
  bool Deleted(const std::string& table) const;
  void MarkStaged(const std::string& table);
  void MarkDeleted(const std::string& table);

  // Rows a dataset (`owner`) holds for the transaction, not yet written: Write stages
  // them (raising on failure), Drop forgets them. One entry per owner; the owner removes
  // it when it writes them itself, and it must do so before it is destroyed.
  struct PendingRows {
    std::function<void()> Write;
    std::function<void()> Drop;
  };
  void AddPendingRows(const void* owner, PendingRows rows);
  void RemovePendingRows(const void* owner);
  // A staged change that failed part way: Commit raises with `reason`.
  void MarkFailed(const std::string& reason);

  // Writes the pending rows, then moves the staged changes into the folder (see
  // above); raises kDbiWriteFailed.
  void Commit();
  void Rollback();

  // The name of the staging folder inside a database folder.
  static constexpr const char* kStagingName = "~paradox-staging";

 private:
  struct Change {
    std::string Table;
    bool Deleted = false;
  };
  Change* Find(const std::string& table);
  void DropPendingRows();
  const Change* Find(const std::string& table) const;

  std::string folder_;
  std::string staging_;
  std::string key_;
  std::vector<Change> changes_;
  std::vector<std::pair<const void*, PendingRows>> pending_;
  std::string failure_;  // why the transaction cannot be committed; empty while it can
  bool keepStaging_ = false;  // a commit neither done nor undone waits to be completed
};

// Completes a commit that a killed process left on the folder and removes its staging
// folder; nothing while a transaction of this process runs on it. Raises
// kDbiWriteFailed when a move fails (the staging folder then stays for the next try).
// Readers of a folder that a killed program may have written call it first.
void SettleParadoxFolder(const std::string& winFolder);

// The transaction running on the folder (Windows form), nullptr when none.
ParadoxTransaction* FindParadoxTransaction(const std::string& winFolder);

}  // namespace platform
