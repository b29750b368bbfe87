#pragma once
// Names for temporary tables and files: the folder, the first five digits of the
// current thread's number, a counter and the extension ("C:\tmp\12345" "0" ".IDX").
//
// Threads of two processes can share those five digits, so a name can be in use by
// another process: the counter moves on past every name the `taken` check reports.
// A caller that creates the file can close the gap between check and creation by
// passing a check that creates the file exclusively and reports a refused creation as
// "taken"; the name returned is then already its own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvel {

// True when the name (Windows form) cannot be used. `inMemory` is the caller's flag:
// the name is for an in-memory table, which has no file on disk.
using TempNameTaken = std::function<bool(const std::string& name, bool inMemory)>;

// The default check: the process file list holds the name (an in-memory table or an
// open file), or a file or folder of that name exists on disk.
bool TempNameInUse(const std::string& name, bool inMemory);

// The check for a file on disk that the caller creates next: taken when TempNameInUse
// says so or when the name cannot be created exclusively. A free name is claimed as an
// empty file, so that no other process takes it before the caller creates it over it.
// In-memory names are checked as by TempNameInUse.
bool TempNameTakenElseClaimed(const std::string& name, bool inMemory);

// The first five digits of the decimal number of the current thread.
std::string TempNamePrefix();

// AddPathDelimiter(folder) + TempNamePrefix() + counter + extension, with the first
// counter from 0 upwards whose name is not taken.
std::string NewTempFileName(std::string_view folder, std::string_view extension, bool inMemory,
                            const TempNameTaken& taken = TempNameInUse);

// The same with a given prefix; counters run from 0 to lastCounter at most. When every
// name is taken it raises KORVEL_TABLEEXISTS for the last name tried instead of
// wrapping around and searching forever.
std::string PickTempFileName(std::string_view folder, std::string_view prefix, std::string_view extension,
                             bool inMemory, const TempNameTaken& taken, uint32_t lastCounter = INT32_MAX);

}  // namespace korvel
