#pragma once
// FileSteps: the file calls the update makes inside the installation folder, on Linux
// paths. Each asks the failing-file seam (platform/files/FileFaultSeam.h) before its step: a
// create, each write, a flush (counted as a write: it is the write reaching the disk),
// a read, a rename and a delete. Failures return false (-1) with the reason in errno.

#include <string>
#include <string_view>

namespace updater {

// Creates a new file (never an existing name, never through a link) with exactly
// `mode`, whatever the umask; its descriptor, -1 on failure.
int CreateNewFile(const std::string& path, unsigned mode);
// Writes all the bytes in pieces, each one step.
bool WriteAllBytes(int fd, std::string_view bytes);
// Flushes the file's bytes to the disk.
bool FlushFileBytes(int fd);
// The whole contents of a plain file, without following a link.
bool ReadFileBytes(const std::string& path, std::string& bytes);
// Renames `from` to `to`; refuses an existing `to` (EEXIST). A link is renamed itself.
bool RenameToNewName(const std::string& from, const std::string& to);
// Deletes a file or a link whatever its mode (the update owns the folder's files).
bool DeleteEntry(const std::string& path);
// Whether the name exists, links included.
bool EntryExists(const std::string& path);
// Flushes the folder's entries, so that renames and deletes survive a power cut.
void FlushFolder(const std::string& folder);

}  // namespace updater
