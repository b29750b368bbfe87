#pragma once
// Small files read and replaced as a whole (settings files, key stores). A replace
// never rewrites the file in place: the new contents go to a new file beside it, are
// flushed, and that file is renamed over the old one. A failure at any step leaves
// the old file exactly as it was, and the caller learns of it.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The whole contents of the file at the Windows-form path; false (reason in errno)
// when it does not exist or cannot be read.
bool ReadWholeFile(std::string_view winPath, std::string& bytes);

// Makes `bytes` the contents of the file, written aside and renamed over it. A
// read-only file (no write bit) is refused with EACCES, as the programs' own writes
// refuse it. False (reason in errno) on any failure; the old file is then untouched
// and no temporary file stays behind. The file aside is named <file>.new-<pid>-<n>
// after the process writing it: one that a killed writer left (its process is gone)
// is removed by the next replace of the same file.
bool ReplaceWholeFile(std::string_view winPath, std::string_view bytes);

// Puts the next piece of a file's contents into the file being written; false (reason
// in errno) when the write fails. Each piece is one write step of the failing-file seam.
using WholeFileSink = std::function<bool(std::string_view piece)>;

// ReplaceWholeFile for contents too big to hold in memory at once: `produce` hands
// them to the sink piece by piece, in order, and returns true when all are in. False
// from `produce` or from the sink, or an exception out of `produce` (passed on), gives
// up: the old file is then untouched and no temporary file stays behind.
bool ReplaceWholeFileFrom(std::string_view winPath, const std::function<bool(const WholeFileSink& write)>& produce);

// Creates the file holding `bytes`. The name must be new: an existing file, folder or
// link (even one pointing nowhere) is never written through. False (reason in errno)
// when it exists or cannot be written whole; what was created is then removed.
bool CreateWholeFile(std::string_view winPath, std::string_view bytes);

// Writes all of `bytes` to the open descriptor at its position, again after an
// interrupted or short write; false (reason in errno) when the system refuses. Asks
// no failing-file seam: callers that count steps ask it themselves.
bool WriteFully(int fd, std::string_view bytes);

// Reads the open descriptor to its end, again after an interrupted read; false
// (reason in errno) when the system refuses. The descriptor stays open.
bool ReadFully(int fd, std::string& bytes);

// Flushes the entries of the folder at the Linux path, so that a rename or delete in
// it survives a power cut; false when the folder cannot be opened or flushed.
bool FlushFolderEntries(const std::string& linuxFolder);

}  // namespace platform
