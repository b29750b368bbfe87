#pragma once
// A dataset whose records are rows of a list, each with a number of its own that never
// changes: the number is the record's bookmark, so a bookmark still finds its row after
// the list is sorted, filtered, or rows are inserted and deleted around it. The
// in-memory table and the Access query keep their rows so and share this handling.

#include <cstdint>

#include "platform/dataset/TDataSet.h"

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
  // Where a record buffer keeps its RecordInfo.
  virtual int InfoOffset() const = 0;
  RecordInfo& Info(TRecordBuffer buffer) { return *reinterpret_cast<RecordInfo*>(buffer + InfoOffset()); }

  void InternalGotoBookmark(const uint8_t* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;

  int position_ = -1;  // the cursor's place in the list: -1 before the first row, the count after the last
};

}  // namespace platform
