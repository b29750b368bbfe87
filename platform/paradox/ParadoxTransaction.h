#pragma once
// The staging of one transaction on a folder of Paradox tables. Every table that the
// transaction makes, empties, fills or deletes is kept aside in the staging folder
// (a folder inside the database folder) until Commit moves the new files in, each
// family's old files first moved into the staging folder so that a failed step can
// move everything back: after Commit the folder holds either all the changes or, when
// Commit fails, exactly what it held before. Rollback discards the staging folder.
//
// A process killed in the middle of Commit can leave the staging folder and one table
// family half moved; the next transaction on the folder removes a staging folder it
// finds.

#include <string>
#include <vector>

namespace platform {

class ParadoxTransaction {
 public:
  // Removes a stale staging folder and makes a new one; kDbiWriteFailed when it
  // cannot.
  explicit ParadoxTransaction(std::string winFolder);
  ~ParadoxTransaction();
  ParadoxTransaction(const ParadoxTransaction&) = delete;
  ParadoxTransaction& operator=(const ParadoxTransaction&) = delete;

  const std::string& StagingFolder() const { return staging_; }
  bool Staged(const std::string& table) const;
  bool Deleted(const std::string& table) const;
  void MarkStaged(const std::string& table);
  void MarkDeleted(const std::string& table);

  // Moves the staged changes into the folder (see above); raises kDbiWriteFailed.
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
  const Change* Find(const std::string& table) const;

  std::string folder_;
  std::string staging_;
  std::string key_;
  std::vector<Change> changes_;
};

// The transaction running on the folder (Windows form), nullptr when none.
ParadoxTransaction* FindParadoxTransaction(const std::string& winFolder);

}  // namespace platform
