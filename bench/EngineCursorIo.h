#pragma once
// Reading and writing field values and blobs of the benchmark's engine tables through
// a bare TDataCursor, as the workloads of the engine side do it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchReport.h"
#include "engine/storage/TDataCursor.h"

namespace bench {

// Field values and blob data pass through the cursor as bytes.
template <typename T>
const uint8_t* Bytes(const T* value) {
  return reinterpret_cast<const uint8_t*>(value);
}
template <typename T>
uint8_t* Bytes(T* value) {
  return reinterpret_cast<uint8_t*>(value);
}

// A record buffer of the cursor's size.
using TRecordBuffer = std::vector<uint8_t>;

// A string field's value as the field-data operations take it: the text, zero-filled
// to the field's physical size.
class TTextValue {
 public:
  void Set(std::string_view text) {
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, text.data(), std::min(text.size(), sizeof bytes_ - 1));
  }
  const char* Data() const { return bytes_; }

 private:
  char bytes_[256] = {};
};

// A buffer of the cursor's record size, initialised as a new record.
TRecordBuffer NewBuffer(korvel::TDataCursor& cursor);

// A fixed-size field of the buffer as the value type it is stored as.
template <typename T>
T ReadValue(korvel::TDataCursor& cursor, uint16_t field, const TRecordBuffer& buffer) {
  bool isNull = false;
  // Room for the widest fixed-size field, whatever width the caller's type has.
  uint8_t bytes[8] = {};
  cursor.GetFieldData(field, buffer.data(), isNull, bytes);
  T value{};
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
inline int32_t ReadInteger(korvel::TDataCursor& cursor, uint16_t field, const TRecordBuffer& buffer) {
  return ReadValue<int32_t>(cursor, field, buffer);
}
inline uint16_t ReadWord(korvel::TDataCursor& cursor, uint16_t field, const TRecordBuffer& buffer) {
  return ReadValue<uint16_t>(cursor, field, buffer);
}
inline double ReadFloat(korvel::TDataCursor& cursor, uint16_t field, const TRecordBuffer& buffer) {
  return ReadValue<double>(cursor, field, buffer);
}
// A string field into `text` (at least the field's size plus one bytes).
std::string_view ReadText(korvel::TDataCursor& cursor, uint16_t field, const TRecordBuffer& buffer, char* text);

// Searches each key on the primary index, whose one field is the integer `keyField`,
// and folds what `hash` reads from each record found, in order.
template <typename Hash>
uint64_t SearchKeys(korvel::TDataCursor& cursor, uint16_t keyField, const std::vector<int32_t>& keys, Hash hash) {
  cursor.SetIndexNumber(korvel::kPrimaryIndex);
  TRecordBuffer key = NewBuffer(cursor);
  TRecordBuffer record(cursor.RecordBufferSize());
  uint64_t check = 0;
  for (int32_t wanted : keys) {
    cursor.SetFieldData(keyField, key.data(), false, false, Bytes(&wanted));
    if (cursor.Find(false, key.data(), record.data(), 0, false, 1)) {
      check = MixCheck(check, hash(cursor, record));
    }
  }
  return check;
}

// Puts a whole text into a blob field of the buffer, opened for this one post.
void WriteBlob(korvel::TDataCursor& cursor, uint16_t field, TRecordBuffer& buffer, std::string_view text);
// Reads a whole blob field of the buffer into `text`.
void ReadBlob(korvel::TDataCursor& cursor, uint16_t field, TRecordBuffer& buffer, std::string& text);

}  // namespace bench
