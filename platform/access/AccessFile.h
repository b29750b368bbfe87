#pragma once
// The Access files of the suite: an Access database is an SQLite database at the path
// the programs give. Opening checks the file first and never creates one: a missing,
// empty, foreign or cut file, and a Windows Access (Jet) database, fail at once with a
// message naming the file, and the file's bytes stay as they were. An open database
// keeps a rollback journal (never a write-ahead log, so an idle file can be copied
// whole), waits for another program's lock up to the busy time-out, and knows the
// collation and the functions of the Jet translation.

#include <string>
#include <string_view>

struct sqlite3;

namespace platform::access {

constexpr int kBusyTimeoutMs = 5000;

// Raises EDatabaseError naming `shownName` unless the file at `linuxPath` looks like
// an SQLite database whose size agrees with its header.
void CheckAccessFile(const std::string& linuxPath, std::string_view shownName);

// Opens a checked file for reading and writing; the caller closes the handle.
sqlite3* OpenAccessFile(const std::string& linuxPath, std::string_view shownName, int busyTimeoutMs);

// Opens a checked file that came from elsewhere for reading only: nothing in it can
// write, its schema runs no functions with side effects (trusted_schema off, defensive
// mode), and its pages are checked (quick_check) before any statement reads it.
sqlite3* OpenForeignAccessFile(const std::string& linuxPath, std::string_view shownName, int busyTimeoutMs);

// Creates an empty Access database at a Windows-form path (for the set-up step and
// tests); raises when the file exists already.
void CreateAccessDatabase(std::string_view winPath);

}  // namespace platform::access
