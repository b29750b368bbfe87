#pragma once
// What the backup list does with the rows of one backup kind in BackupRcd: the names
// it shows, the folder of the chosen name, and deleting a backup. The list's window
// holds the items and the selection.

#include <optional>
#include <string>
#include <vector>

namespace shell {

class BackupList {
 public:
  explicit BackupList(std::string kind) : kind_(std::move(kind)) {}

  const std::string& Kind() const { return kind_; }

  // The names (bckpDate) of the kind's rows, in the order they were added. A table that
  // cannot be read (no backup was named yet) is reported as the application reports an
  // error, and the list is empty.
  std::vector<std::string> Names();

  // The folder (bckpPath) of the row of that name; empty when there is none.
  std::string PathOf(const std::string& name);

  // OK with the selected name, if any: without one the message "请选择一备份日期！" and
  // nothing; otherwise the row's folder.
  std::optional<std::string> Ok(const std::optional<std::string>& selected);

  // Delete with the selected name, if any: without one the message; otherwise the
  // question, and on Yes the file TOVU_DAT.BAK of the row's folder (a missing or
  // undeletable file is passed over: it is only a subsystem backup's) and then the row.
  // True when the row went, so that its item goes too.
  bool Delete(const std::optional<std::string>& selected);

 private:
  bool HasSelection(const std::optional<std::string>& selected);

  std::string kind_;
};

}  // namespace shell
