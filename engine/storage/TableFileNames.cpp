/*
 * Joins folder and file name as plain text, and tells whether a name brings its own folder.
 */
#include "engine/storage/TableFileNames.h"

#include "engine/base/EnginePaths.h"
#include "platform/text/Gbk.h"

namespace korvel {

std::string TableFileName(std::string_view folder, std::string_view tableName, std::string_view extension) {
  return std::string(folder) + ReplaceFileExt(tableName, kDataFileExt, extension);
}

bool TableNameHasFolder(std::string_view tableName) {
  std::string_view name = platform::TrimText(tableName);
  // A name empty after trimming counts as folderless.
  return !name.empty() && ContainsPath(name);
}

}  // namespace korvel
