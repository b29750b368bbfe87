#pragma once
// TTableFileSwap: puts a table made elsewhere (the work table of a restructure, maybe
// on another file system) in the place of a table, so that a failure at any step
// leaves the old table whole under its own name. First the new files come beside the
// table under a temporary name (a move across file systems is a copy, which may fail
// halfway without touching the table); then the old files go to their backup names
// (".DBK", ".IBK", ".BBK"), or to a temporary name when no backup is kept; then the
// new files take the table's name. A failure moves back what has moved and deletes
// the new files. Only when all is in place are the old files (without backup) and
// the backups they replaced deleted.

#include <string>
#include <utility>
#include <vector>

namespace korvel {

class TDataDirectory;

class TTableFileSwap {
 public:
  // The table `tableName` of `tableDirectory` is replaced by the table `workName` of
  // `workDirectory`; both closed.
  TTableFileSwap(TDataDirectory& tableDirectory, std::string tableName, TDataDirectory& workDirectory,
                 std::string workName, bool inMemory, bool keepBackups);

  // Raises the failing step's error after undoing what was done.
  void Run();

 private:
  // The table's folder (a name with a folder of its own keeps it).
  std::string TableFolder() const;
  std::string FreeTempName();
  void Move(const std::string& from, const std::string& to);
  void Delete(const std::string& path);
  bool Exists(const std::string& path);
  void Undo();

  TDataDirectory& tableDirectory_;
  std::string tableName_;
  TDataDirectory& workDirectory_;
  std::string workName_;
  bool inMemory_;
  bool keepBackups_;
  std::vector<std::pair<std::string, std::string>> moved_;
  std::vector<std::string> newFiles_;
  std::vector<std::string> deleteAtEnd_;
};

}  // namespace korvel
