#pragma once
// TKORVELBlobStream: reads and writes the blob of one blob field in the record buffer
// its dataset works on (the buffer of the dataset's state), through the dataset's
// cursor. A write-mode stream empties the blob first. Closing a changed stream marks
// the field's blob modified, so the post writes it; an unchanged one frees the blob.

#include <cstdint>

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TStream.h"

namespace platform {
class TBlobField;
class TField;
}

namespace korvel {

class TKORVELDataSet;

class TKORVELBlobStream : public platform::TStream {
 public:
  // The field's dataset must be a TKORVELDataSet (std::bad_cast otherwise).
  TKORVELBlobStream(platform::TField* field, platform::TBlobStreamMode mode);
  // For a field of `dataSet`, which the caller knows: no cast of the field's dataset.
  TKORVELBlobStream(TKORVELDataSet& dataSet, platform::TField* field, platform::TBlobStreamMode mode);
  // A write stream over a blob field of `dataSet` (no cast at all) for one whole value
  // (WriteWhole), which empties the blob as it writes instead of on opening.
  struct TWholeValue {};
  TKORVELBlobStream(TKORVELDataSet& dataSet, platform::TBlobField& field, TWholeValue);
  ~TKORVELBlobStream() override;
  TKORVELBlobStream(const TKORVELBlobStream&) = delete;
  TKORVELBlobStream& operator=(const TKORVELBlobStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;
  // Cuts the blob at the position.
  void Truncate();
  // On a stream made for a whole value: what emptying the blob on opening and one
  // WriteBuffer of the bytes do, errors included, in one call of the cursor.
  void WriteWhole(const void* bytes, int64_t count);

 private:
  void Open(platform::TBlobStreamMode mode);
  void CheckWritable(platform::TBlobStreamMode mode) const;
  bool BlobMarkedModified() const;
  void Release();

  platform::TField* field_;
  // The field as a blob field (nullptr for any other kind), looked up once: a stream
  // asks it whether the blob was changed when it opens and again when it closes.
  platform::TBlobField* blobField_;
  TKORVELDataSet& dataSet_;
  int fieldNo_;
  uint8_t* buffer_ = nullptr;
  bool opened_ = false;
  bool modified_ = false;
  int32_t position_ = 0;
};

}  // namespace korvel
