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
  DbaseReader reader;
  if (!reader.open_database(winPath)) return std::nullopt;
  const int64_t count = reader.databse_recordcount();
  std::vector<std::string> records;
  for (int64_t i = 0; i < count; ++i) {
    if (!reader.read_database()) return std::nullopt;
    records.push_back(reader.fieldall());
  }
  return DosCellText(records, recordEnd);
}

}  // namespace stats
