#pragma once
// DbaseReader: reads the dBase III data files of the program's older DOS version,
// record by record, every field as trimmed text (GBK). The receiving functions open
// a file, read records until a read fails and take each record's values by field
// name or all together.
//
// The file comes from another office and is trusted in nothing: at most 255 field
// descriptors are read, no descriptor beyond the header or the end of the file, and
// no record byte past the end of the file.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/WinFile.h"

namespace stats {

class DbaseReader {
 public:
  static constexpr int kMaxFields = 255;
  static constexpr size_t kNameBytes = 8;

  DbaseReader() = default;
  DbaseReader(const DbaseReader&) = delete;
  DbaseReader& operator=(const DbaseReader&) = delete;
  ~DbaseReader();

  // Opens the file for reading and reads its header and field descriptors; false when
  // it cannot be opened, has no whole file header or is not a dBase III file without
  // memos (first byte 3). A file open before is closed first.
  bool open_database(std::string_view winPath);
  // Reads the next record (deleted records too: callers count records by position).
  // False, and the file is closed, when the record is not there whole.
  bool read_database();
  // The current value of the first field whose stored name is `name`; a stored name
  // ends at its first NUL byte or after its 8 bytes, so a longer name is found by its
  // first 8 bytes. Empty when there is none.
  std::string fieldbyname(std::string_view name) const;
  // The current values of the second to the last field, joined by ",".
  std::string fieldall() const;
  // The record count the header declares.
  int64_t databse_recordcount() const { return recordCount; }

  bool isOpen() const { return fileHandle != platform::kInvalidWinHandle; }
  int fieldCount() const { return fieldTotal; }

 private:
  struct Field {
    std::array<char, kNameBytes> name{};  // exactly the stored bytes, NULs included
    uint8_t length = 0;
    std::string value;
  };

  void close();
  bool readDescriptors(int64_t headerLength, int64_t fileSize);

  platform::WinHandle fileHandle = platform::kInvalidWinHandle;
  int64_t nextRecordAt = 0;
  int64_t recordCount = 0;
  int fieldTotal = 0;
  std::array<Field, kMaxFields> fields;
};

// Every record the file's header declares, each made by `take` from the reader standing
// on it; nothing when the reader refuses the file or it ends before those records.
template <typename Record>
std::optional<std::vector<Record>> ReadDeclaredRecords(std::string_view winPath,
                                                       const std::function<Record(const DbaseReader&)>& take) {
  DbaseReader reader;
  if (!reader.open_database(winPath)) return std::nullopt;
  std::vector<Record> records;
  for (int64_t i = 0; i < reader.databse_recordcount(); ++i) {
    if (!reader.read_database()) return std::nullopt;
    records.push_back(take(reader));
  }
  return records;
}

}  // namespace stats
