#pragma once
// Path and table-name routines of the engine on Windows-form paths ("\" separators,
// drive letters, GBK names), as paths are kept inside the programs. The "\" and ":"
// searched for are whole characters: a GBK trail byte 0x5C is never taken for "\".

#include <string>
#include <string_view>

namespace korvel {

constexpr char PathDelimiter = '\\';
constexpr char DriveDelimiter = ':';
constexpr char ExtensionDelimiter = '.';

// Trims blanks; appends "\" unless the folder is empty or already ends in "\".
std::string AddPathDelimiter(std::string_view folder);
// Trims blanks; removes one trailing "\".
std::string RemovePathDelimiter(std::string_view folder);
// Release 3.12: RemovePathDelimiter, then one leading "\" removed.
// Release 3.24: trims blanks and removes every leading and every trailing "\".
std::string StripPathDelimiters(std::string_view folder);
// Release 3.24's SQL parser and dataset components pass table and folder names
// through this: every "/" becomes "\".
std::string ForwardSlashesToBackslashes(std::string_view path);

// True for an empty name or one holding ":" or "\".
bool ContainsPath(std::string_view name);
// Cuts the extension off when it equals `extension` (case ignored; an empty
// extension matches any). Only a "." after the last "\" starts an extension.
std::string RemoveFileExt(std::string_view name, std::string_view extension);
// Trims the name; an extension equal to oldExtension (case ignored) is changed to
// newExtension, otherwise newExtension is appended.
std::string ReplaceFileExt(std::string_view name, std::string_view oldExtension, std::string_view newExtension);
// The file name part of the path without the given extension.
std::string ExtractTableName(std::string_view path, std::string_view extension);

}  // namespace korvel
