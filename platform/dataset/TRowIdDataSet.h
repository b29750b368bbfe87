#pragma once
// A dataset whose records are rows of a list, each with a number of its own that never
// changes: the number is the record's bookmark, so a bookmark still finds its row after
// the list is sorted, filtered, or rows are inserted and deleted around it. The
// in-memory table and the Access query keep their rows so and share this handling.

#include <cstdint>
#include <vector>

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace platform {

class TRowIdDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;

  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  bool BookmarkValid(const TBookmark& bookmark) override;

 protected:
  // What a record buffer holds behind its field values: its row's number and its
  // bookmark flag.
  struct RecordInfo {
    int32_t id;
    uint8_t flag;
  };

  // The place of the row numbered `id` in the list, -1 when no row has that number.
  virtual int IndexOfId(int32_t id) const = 0;
  // Where a record buffer keeps its RecordInfo: at the next multiple of its alignment
  // after the image and the calculated fields (the buffer comes from calloc, aligned
  // for any type). Inline: a move to the next record and an edit's post ask it several times.
  int InfoOffset() const {
    constexpr int align = static_cast<int>(alignof(RecordInfo));
    return (imageSize_ + CalcFieldsSize() + align - 1) / align * align;
  }
  RecordInfo& Info(TRecordBuffer buffer) { return *reinterpret_cast<RecordInfo*>(buffer + InfoOffset()); }
  // The bytes of a whole record buffer: the image, the calculated fields, the RecordInfo.
  size_t RecordBufferSize() const { return static_cast<size_t>(InfoOffset()) + sizeof(RecordInfo); }
  // Where a field's null flag byte stands in a record buffer; its stored value follows.
  // Inline: every read of a field's value asks it.
  uint8_t* FieldAt(TRecordBuffer record, const TField& field) const {
    return field.FieldNo() > 0 ? record + offsets_[static_cast<size_t>(field.FieldNo() - 1)]
                               : record + imageSize_ + field.Offset();
  }

  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  int GetRecordSize() override { return imageSize_; }

  void InternalGotoBookmark(const uint8_t* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;

  // The record image a buffer starts with: per field (by field number), a null flag
  // byte and the stored value, at offsets_[fieldNo - 1]; imageSize_ bytes in all.
  std::vector<int> offsets_;
  int imageSize_ = 0;
  int position_ = -1;  // the cursor's place in the list: -1 before the first row, the count after the last
};

}  // namespace platform
