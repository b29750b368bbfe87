// The record-buffer ring of TDataSet and moving through the records.
//
// buffers_ holds bufferCount_ record buffers and a temporary one at the end. The first
// recordCount_ hold consecutive records of the cursor, activeRecord_ is the one fields
// read, and currentRecord_ the one the cursor stands on (-1: unknown).
#include <algorithm>
#include <utility>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

namespace platform {

void TDataSet::SetBufferListSize(int size) {
  // One more than asked for, to hold the temporary buffer: a size of 10 keeps 11 buffers, while 0
  // or less frees them all.
  const int wanted = size > 0 ? size + 1 : 0;
  while (static_cast<int>(buffers_.size()) > wanted) {
    FreeRecordBuffer(buffers_.back());
    buffers_.pop_back();
  }
  while (static_cast<int>(buffers_.size()) < wanted) buffers_.push_back(AllocRecordBuffer());
  if (wanted == 0) calcBuffer_ = nullptr;
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  // The most demanding data link decides, so links asking for 5 and 12 lead to a request for 12;
  // without links one record is still buffered.
  int wanted = 1;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->DataLinks()) wanted = std::max(wanted, link->BufferCount());
  SetBufferCount(wanted);
}

void TDataSet::SetBufferCount(int count) {
  count = std::clamp(count, 1, kMaxBufferCount);
  if (count == bufferCount_) return;
  int shifted = 0;
  if (count < bufferCount_ && recordCount_ > 0) {
    // Keep the active record: drop buffers before it when it would fall outside.
    shifted = std::max(0, activeRecord_ - (count - 1));
    // Each pass takes the first buffer to the very end, where shrinking the list frees it. Going
    // from 10 to 5 buffers with record 7 active takes 7 - 4 = 3 passes, after which that record
    // has index 4.
    for (int i = 0; i < shifted; ++i) MoveBuffer(0, bufferCount_);
    activeRecord_ -= shifted;
    recordCount_ = std::min(recordCount_ - shifted, count);
    if (currentRecord_ >= 0) currentRecord_ -= shifted;
    // The record the cursor stood on may have left the window at either end, and its index would
    // then name a wrong buffer.
    if (currentRecord_ < 0 || currentRecord_ >= recordCount_) CursorPosChanged();
  }
  // The temporary buffer sits at the end; SetBufferListSize keeps or frees from there.
  SetBufferListSize(count);
  bufferCount_ = count;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->DataLinks()) link->ShiftFirstRecord(-shifted);
  if (state_ != dsInactive || internalOpenComplete_) {
    // Rows below the window are fetched first; only what is still missing comes from above it.
    // Those rows push the others down, so the links are shifted by their number.
    GetNextRecords();
    const int added = GetPriorRecords();
    for (TDataSource* source : dataSources_)
      for (TDataLink* link : source->DataLinks()) link->ShiftFirstRecord(added);
  }
}

void TDataSet::MoveBufferFar(int from, int to) {
  // Only the buffer pointers move. With A B C D, moving 0 to 3 gives B C D A, and moving 3 to 0
  // gives D A B C.
  TRecordBuffer buffer = buffers_[from];
  if (from < to)
    std::move(buffers_.begin() + from + 1, buffers_.begin() + to + 1, buffers_.begin() + from);
  else
    std::move_backward(buffers_.begin() + to, buffers_.begin() + from, buffers_.begin() + from + 1);
  buffers_[to] = buffer;
}

void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  currentRecord_ = 0;
  activeRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::MoveCursorTo(int index) {
  TRecordBuffer buffer = buffers_[index];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (recordCount_ > 0) {
    SetCurrentRecord(recordCount_ - 1);
    // An inserted record the cursor does not hold: the record it stands on comes next.
    if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // The slot after the last record takes the read, so a failed one overwrites no buffered record.
  if (GetRecord(buffers_[recordCount_], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  // With A B C filling the window and D just read, the rotation gives B C D and makes A the
  // temporary buffer. activeRecord_ is not adjusted, so the caller has to set it, as MoveBy does.
  if (recordCount_ == 0)
    ActivateBuffers();
  else if (recordCount_ < bufferCount_)
    ++recordCount_;
  else
    MoveBuffer(0, recordCount_);
  currentRecord_ = recordCount_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0) SetCurrentRecord(0);
  if (GetRecord(buffers_[recordCount_], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(recordCount_, 0);
    // With room left, the active index rises by one to keep naming the same record. In a full
    // window the last record drops into the temporary slot and the index stays as it was.
    if (recordCount_ < bufferCount_) {
      ++recordCount_;
      ++activeRecord_;
    }
  }
  currentRecord_ = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int fetched = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++fetched;
  return fetched;
}

int TDataSet::GetPriorRecords() {
  int fetched = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++fetched;
  return fetched;
}

void TDataSet::Resync(bool exact, bool centre) {
  TRecordBuffer spare = buffers_[recordCount_];
  // An exact resync treats a vanished record as an error; otherwise the next record replaces it,
  // or failing that the prior one.
  if (exact) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError(dbtext::kRecordNotFound, this);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    TellSources(deDataSetChange);
    return;
  }
  // Worked out before ActivateBuffers resets activeRecord_. Centring in 10 buffers asks for (10 -
  // 1) / 2 = 4 records ahead of the current one; otherwise it keeps its row if enough records
  // precede it.
  int before = centre ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  try {
    while (before > 0 && GetPriorRecord()) --before;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    TellSources(deDataSetChange);
    throw;
  }
  TellSources(deDataSetChange);
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    // With the buffers emptied, GetNextRecord does not reposition the cursor but reads on from
    // where InternalFirst left it.
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(deDataSetChange);
    throw;
  }
  // ActivateBuffers cleared this flag when the first record arrived.
  bof_ = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    // Each prior record goes in front and raises activeRecord_, so the last record stays active,
    // at index 2 when 3 buffers are filled.
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(deDataSetChange);
    throw;
  }
  eof_ = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Next() {
  if (blockReadSize_ > 0)
    BlockReadNext();
  else
    MoveBy(1);
}

void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
  // Standing on the last record does not set eof_, only a failed step beyond it does: with 3
  // records, MoveBy(5) from the first returns 2 and sets eof_.
  bof_ = false;
  eof_ = false;
  // How far the buffered window moved: the data links keep their rows in view by it.
  int scrolled = 0;
  try {
    while (distance > 0) {
      if (activeRecord_ < recordCount_ - 1) {
        ++activeRecord_;
      } else {
        const bool full = recordCount_ == bufferCount_;
        if (!GetNextRecord()) {
          eof_ = true;
          break;
        }
        // A window with room grows instead of scrolling, so this counts only when a record was
        // dropped at the top.
        if (full) --scrolled;
        activeRecord_ = recordCount_ - 1;
      }
      --distance;
      ++moved;
    }
    while (distance < 0) {
      if (activeRecord_ > 0) {
        --activeRecord_;
      } else {
        const bool full = recordCount_ == bufferCount_;
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        if (full) ++scrolled;
        activeRecord_ = 0;
      }
      ++distance;
      --moved;
    }
  } catch (...) {
    TellSources(deDataSetScroll, scrolled);
    throw;
  }
  TellSources(deDataSetScroll, scrolled);
  DoAfterScroll();
  return moved;
}

// --- Bookmarks ------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() {
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  if (!BookmarkAvailable()) return {};
  TBookmark bookmark(static_cast<size_t>(bookmarkSize_));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  // A bookmark taken in another order (its size differs) names no record here.
  if (static_cast<int>(bookmark.size()) != bookmarkSize_) DatabaseError(dbtext::kRecordNotFound, this);
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  // The buffers still hold the old surroundings and are rebuilt around the bookmarked record; if
  // it is gone, the exact mode raises an error instead of settling on a neighbour.
  Resync(true, true);
  DoAfterScroll();
}

}  // namespace platform
