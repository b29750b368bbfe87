#pragma once
// The names of a table's files. A table is "<name>.DAT" and "<name>.IDX", plus
// "<name>.BLB" when it has blob fields, in its database folder; a restructure keeps
// the old files as ".DBK", ".IBK" and ".BBK". While a write of the table runs, its
// rollback journal ".JNL" lies beside them (TTableJournal.h); a clean close leaves
// none, so a copy of a table is always its three files. A transaction that spills its
// changes out of memory keeps them in ".TXS" beside them until it ends (TTransactionSpill.h). A table name ending in ".DAT" (any case)
// has that extension replaced; any other name gets the extension appended. The name
// keeps its letter case and the extension is written in upper case; the file layer
// finds an existing file without regard to case.

#include <string>
#include <string_view>

namespace korvel {

inline constexpr std::string_view kDataFileExt = ".DAT";
inline constexpr std::string_view kIndexFileExt = ".IDX";
inline constexpr std::string_view kBlobFileExt = ".BLB";
inline constexpr std::string_view kDataBackupExt = ".DBK";
inline constexpr std::string_view kIndexBackupExt = ".IBK";
inline constexpr std::string_view kBlobBackupExt = ".BBK";
inline constexpr std::string_view kJournalFileExt = ".JNL";
inline constexpr std::string_view kSpillFileExt = ".TXS";

// folder (with its trailing "\", empty for the in-memory database) + the trimmed table
// name with its extension made `extension`.
std::string TableFileName(std::string_view folder, std::string_view tableName, std::string_view extension);

// True when the name holds a drive or a folder of its own.
bool TableNameHasFolder(std::string_view tableName);

}  // namespace korvel
