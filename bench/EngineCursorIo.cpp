/*
 * Moves field values and blobs between a cursor's record buffer and plain C++ values. A record is
 * built by taking a buffer from NewBuffer and writing its fields and blobs before it is posted;
 * for reading, the buffer must already hold a fetched record. Blob calls report through result
 * codes, which CheckBlobResult passes on to the cursor when they are not zero.
 */
#include "bench/EngineCursorIo.h"

namespace bench {

namespace {

// Blob open modes.
constexpr uint8_t kBlobRead = 1;
constexpr uint8_t kBlobWrite = 2;

void CheckBlobResult(korvel::TDataCursor& cursor, int32_t result) {
  if (result != 0) {
    cursor.CheckResult(result);
  }
}

}  // namespace

TRecordBuffer NewBuffer(korvel::TDataCursor& cursor) {
  TRecordBuffer buffer(cursor.RecordBufferSize());
  cursor.InitRecord(buffer.data());
  return buffer;
}

// The view points into the caller's `text` and ends at its first zero byte, so it holds only until
// that array is reused.
std::string_view ReadText(korvel::TDataCursor& cursor, uint16_t field, const TRecordBuffer& buffer, char* text) {
  bool isNull = false;
  cursor.GetFieldData(field, buffer.data(), isNull, Bytes(text));
  return std::string_view(text);
}

void WriteBlob(korvel::TDataCursor& cursor, uint16_t field, TRecordBuffer& buffer, std::string_view text) {
  int32_t size = 0;
  CheckBlobResult(cursor, cursor.OpenBlob(field, buffer.data(), false, &size, true, false, kBlobWrite));
  CheckBlobResult(cursor, cursor.PutBlob(field, buffer.data(), false, static_cast<int32_t>(text.size()),
                                         Bytes(text.data()), 0));
}

void ReadBlob(korvel::TDataCursor& cursor, uint16_t field, TRecordBuffer& buffer, std::string& text) {
  int32_t size = 0;
  CheckBlobResult(cursor, cursor.OpenBlob(field, buffer.data(), false, &size, false, false, kBlobRead));
  // OpenBlob has filled in the size, and GetBlob writes straight into the string's storage, so the
  // string must have its full length first.
  text.resize(static_cast<size_t>(size));
  int32_t read = 0;
  CheckBlobResult(cursor, cursor.GetBlob(field, buffer.data(), false, read, size, Bytes(text.data()), 0));
  CheckBlobResult(cursor, cursor.FreeBlob(field, buffer.data(), 0, false));
}

}  // namespace bench
