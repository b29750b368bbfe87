/*
 * Turns a dBase file into one text: the cells of each record as fieldall joins them, followed by
 * `recordEnd`, the last record included.
 */
#include "stats/DosCellText.h"

#include "stats/DbaseReader.h"

namespace stats {

std::string DosCellText(const std::vector<std::string>& recordCells, char recordEnd) {
  std::string text;
  for (const std::string& cells : recordCells) {
    text += cells;
    text += recordEnd;
  }
  return text;
}

std::optional<std::string> ReadDosCellText(const std::string& winPath, char recordEnd) {
  const std::optional<std::vector<std::string>> records =
      ReadDeclaredRecords<std::string>(winPath, [](const DbaseReader& reader) { return reader.fieldall(); });
  // A refused or short file gives no value, whereas a file that declares 0 records gives an empty
  // text.
  if (!records) return std::nullopt;
  return DosCellText(*records, recordEnd);
}

}  // namespace stats
