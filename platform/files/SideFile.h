#pragma once
// Writing a file that a library makes by name (a workbook, a zip package) so that a
// failure never leaves a half-written file at the target: the library writes a
// temporary file, whose bytes then replace the target as a whole (ReplaceWholeFile)
// or are handed back, as for a file kept inside a database.

#include <functional>
#include <string>

namespace platform {

// Calls `write` with the Linux path of a new temporary file, and when it succeeds
// makes that file's contents the file at `winPath`. The temporary file is removed in
// every case. False, with a reason in `error`, when any step failed.
bool WriteThroughTempFile(const std::string& winPath, const std::function<bool(const std::string& tempPath)>& write,
                          std::string* error = nullptr);

// Calls `write` with the Linux path of a new temporary file and, when it succeeds,
// gives that file's contents in `bytes`. The temporary file is removed in every case.
bool WriteToBytes(const std::function<bool(const std::string& tempPath)>& write, std::string& bytes,
                  std::string* error = nullptr);

}  // namespace platform
