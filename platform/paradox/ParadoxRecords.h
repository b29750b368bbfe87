#pragma once
// The rows of a table encoded as the data file holds its records, before the files are
// laid out: each record's bytes, except that a blob value longer than its field's
// leader waits beside the record, in the order it was put, and gets its place in the
// blob file (and its pointer in the record) when the files are built. A live query
// encodes each row as it is posted, so its values go from the fields to the record
// without passing through text; the text rows of ParadoxTableData are encoded the same
// way.
//
// A value that does not fit its field raises EDBEngineError kDbiInvalidRequest
// naming the table, the value and the field.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

class ParadoxRecords {
 public:
  ParadoxRecords(ParadoxSchema schema, std::string tableName);

  const ParadoxSchema& Schema() const { return schema_; }
  const std::string& TableName() const { return tableName_; }
  // The highest number the table has handed out (into the data file's header).
  uint32_t AutoIncCounter = 0;

  size_t Count() const { return records_.size(); }
  size_t RecordSize() const { return recordSize_; }
  // A new record at the end with every field null; its fields are then put.
  size_t Append();
  // Takes back the last record and its waiting blobs (a row refused after encoding).
  void DropLast();
  const char* Record(size_t n) const { return records_[n]; }
  // The bytes of the record's key fields, which order the records in the files.
  std::string_view Key(size_t n) const { return {Record(n), keySize_}; }

  // A row in its text form (ParadoxCell), every field.
  void AppendRow(const ParadoxRow& row);
  // One field of record `n` from its text form, or typed: an integer for Short,
  // Long and AutoInc; a currency value (ten-thousandths) for BCD, rounded half away
  // from zero to the field's places; the bytes of an Alpha text (cut to the field on a
  // character boundary) or of a blob.
  void PutText(size_t n, size_t field, const std::string& value);
  void PutInteger(size_t n, size_t field, int64_t value);
  void PutCurrency(size_t n, size_t field, int64_t tenThousandths);
  void PutAlpha(size_t n, size_t field, std::string_view text);
  void PutBlob(size_t n, size_t field, std::string_view bytes);

  // A blob value that waits for its place in the blob file; its leader and length
  // are in the record already.
  struct WaitingBlob {
    size_t Record = 0;
    size_t Field = 0;
    std::string_view Bytes;
  };
  const std::vector<WaitingBlob>& WaitingBlobs() const { return blobs_; }
  // Where field `field` begins in a record.
  size_t FieldOffset(size_t field) const { return offsets_[field]; }

 private:
  // Memory handed out in large pieces that never move, so that records and blobs
  // are not copied as the table grows, and are freed together.
  class Arena {
   public:
    char* Take(size_t bytes);
    // Gives back the last piece taken (`at`, `bytes`); other pieces stay taken.
    void GiveBack(const char* at, size_t bytes);

   private:
    std::vector<std::unique_ptr<char[]>> pieces_;
    char* free_ = nullptr;
    size_t left_ = 0;
  };

  char* At(size_t n, size_t field) { return records_[n] + offsets_[field]; }
  [[noreturn]] void Refuse(size_t field, const std::string& value) const;

  ParadoxSchema schema_;
  std::string tableName_;
  std::vector<size_t> offsets_;
  size_t recordSize_ = 0;
  size_t keySize_ = 0;
  Arena arena_;
  std::vector<char*> records_;
  std::vector<WaitingBlob> blobs_;
};

// The text of a BCD value with `places` decimal places as the writer places it: sign,
// digits, a decimal point (also for 0 places: the digits are placed by it) and
// exactly `places` digits, rounded half away from zero; false when `text` is no
// number or its whole part does not fit the 32 digits.
bool NormalizeParadoxBcd(const std::string& text, int places, std::string& normalized);

}  // namespace platform
