/*
 * Handles record buffers and bookmarks for datasets that keep numbered rows in a list. A row's
 * number travels in the RecordInfo behind the buffer's values and doubles as the bookmark's four
 * bytes; IndexOfId, supplied by the derived class, turns it back into a place in the list whenever
 * the cursor moves to it or two bookmarks are compared.
 */
#include "platform/dataset/TRowIdDataSet.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TField.h"

namespace platform {

TRecordBuffer TRowIdDataSet::AllocRecordBuffer() {
  auto* buffer = static_cast<TRecordBuffer>(std::calloc(RecordBufferSize(), 1));
  // A record too large for the memory left is an error, never a write through null.
  if (buffer == nullptr) throw std::bad_alloc();
  return buffer;
}

void TRowIdDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

// Clears the image alone; the calculated fields and the RecordInfo behind it keep their bytes.
void TRowIdDataSet::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<size_t>(imageSize_));
}

void TRowIdDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + imageSize_, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TRowIdDataSet::InternalGotoBookmark(const uint8_t* bookmark) {
  int32_t id;
  std::memcpy(&id, bookmark, 4);
  const int index = IndexOfId(id);
  // The error leaves before position_ changes, so the cursor stays where it was.
  if (index < 0) DatabaseError(dbtext::kRecordNotFound, this);
  position_ = index;
}

void TRowIdDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  InternalGotoBookmark(reinterpret_cast<const uint8_t*>(&Info(buffer).id));
}

void TRowIdDataSet::GetBookmarkData(TRecordBuffer buffer, uint8_t* data) { std::memcpy(data, &Info(buffer).id, 4); }

void TRowIdDataSet::SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) {
  if (data) std::memcpy(&Info(buffer).id, data, 4);
}

TBookmarkFlag TRowIdDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(Info(buffer).flag);
}

void TRowIdDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) { Info(buffer).flag = flag; }

int TRowIdDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // An empty bookmark sorts after a filled one, and two empty ones are equal.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
  int32_t ia, ib;
  std::memcpy(&ia, a.data(), 4);
  std::memcpy(&ib, b.data(), 4);
  const int pa = IndexOfId(ia), pb = IndexOfId(ib);
  // Places are compared, not numbers: after a sort, row 7 may come before row 2.
  return pa < pb ? -1 : pa > pb ? 1 : 0;
}

bool TRowIdDataSet::BookmarkValid(const TBookmark& bookmark) {
  int32_t id;
  return bookmark.size() == 4 && (std::memcpy(&id, bookmark.data(), 4), IndexOfId(id) >= 0);
}

}  // namespace platform
