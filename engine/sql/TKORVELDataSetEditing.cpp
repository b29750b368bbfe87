// Editing through the cursor (edit, post, cancel, delete, new records) and block
// reading of TKORVELDataSet.
#include <climits>
#include <cstring>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/sql/EngineCallCode.h"
#include "engine/sql/TKORVELDataSet.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "platform/dataset/FieldKinds.h"

namespace korvel {

using namespace platform;

namespace {
// The first server version whose blobs live in the cursor's own buffers.
constexpr int64_t kRecordBlobsServerVersion = 31100;
}  // namespace

void TKORVELDataSet::InternalEdit() {
  TRecordBuffer buffer = ActiveBuffer();
  cursor_->CheckResult(cursor_->GetCurrentRecord(buffer, true));
  std::memcpy(oldValues_.data(), buffer, static_cast<size_t>(recordSize_));
}

void TKORVELDataSet::InternalPost() {
  TDataSet::InternalPost();
  if (State() == dsEdit)
    cursor_->ModifyRecord(ActiveBuffer(), true, true);
  else
    cursor_->AppendRecord(ActiveBuffer(), true);
}

void TKORVELDataSet::InternalAddRecord(TRecordBuffer buffer, bool) { cursor_->AppendRecord(buffer, true); }

void TKORVELDataSet::InternalDelete() { cursor_->DeleteRecord(ActiveBuffer(), true); }

void TKORVELDataSet::InternalCancel() {
  if (State() == dsEdit) cursor_->CancelRecord();
  // The changed blobs of the cancelled record go. A server from 31100 on leaves the
  // blobs to the cursor's own buffers, which know their record: the blobs other
  // records have open stay. Otherwise every changed open blob goes.
  if (cursor_->IsRemote() && cursor_->Directory().Session().ServerVersion() >= kRecordBlobsServerVersion) {
    cursor_->FreeRecordBlobs(ActiveBuffer());
  } else {
    cursor_->FreeAllBlobs(false);
  }
}

void TKORVELDataSet::InternalRefresh() { cursor_->Refresh(); }

void TKORVELDataSet::DoOnNewRecord() {
  TRecordBuffer buffer = GetActiveRecBuf();
  const TBookmark& origin = InsertOrigin();
  if (copyOnAppend_ && buffer != nullptr && !origin.empty()) {
    // The new record starts as a copy of the one that was current, blobs included.
    InternalGotoBookmark(origin.data());
    CursorPosChanged();
    cursor_->CheckResult(cursor_->CloneCurrentRecord(buffer));
    std::memcpy(oldValues_.data(), buffer, static_cast<size_t>(recordSize_));
    MarkCopiedBlobs();
  } else {
    cursor_->ClearRecordBuffer(oldValues_.data());
  }
  TDataSet::DoOnNewRecord();
}

// The copied blobs are open in the new record as if written there: the fields say so,
// so that posting or cancelling the record frees them.
void TKORVELDataSet::MarkCopiedBlobs() {
  for (int i = 0; i < FieldCount(); ++i) {
    auto* blob = dynamic_cast<TBlobField*>(Fields(i));
    if (blob != nullptr && blob->FieldNo() > 0 && !blob->IsNull()) blob->SetModified(true);
  }
}

void TKORVELDataSet::Post() {
  TDataSet::Post();
  if (State() == dsSetKey) EndKeyEdit(true);
}

void TKORVELDataSet::Cancel() {
  TDataSet::Cancel();
  if (State() == dsSetKey) EndKeyEdit(false);
}

// --- Block reading ---------------------------------------------------------------

TKORVELDataSet::TRecordBuffer TKORVELDataSet::BlockRecord() const {
  if (blockBuffer_.empty() || blockIndex_ >= blockCount_) return nullptr;
  return const_cast<uint8_t*>(blockBuffer_.data()) + static_cast<size_t>(blockIndex_) * recordSize_;
}

void TKORVELDataSet::FreeBlockBuffer() {
  blockBuffer_.clear();
  blockBuffer_.shrink_to_fit();
  blockCapacity_ = blockCount_ = blockIndex_ = 0;
}

void TKORVELDataSet::SetBlockReadSize(int size) {
  if (size == BlockReadSize()) return;
  if (size < 1) {
    TDataSet::SetBlockReadSize(size);
    FreeBlockBuffer();
    return;
  }
  if (Eof() || BufferedRecordCount() > 1) return;
  FreeBlockBuffer();
  // The first block starts with the active record.
  UpdateCursorPos();
  cursor_->GetPriorRecord(nullptr);
  const int64_t bytes = size == INT_MAX ? 65536 : static_cast<int64_t>(size) * recordSize_;
  blockCapacity_ = static_cast<int>(bytes / recordSize_);
  blockBuffer_.assign(static_cast<size_t>(blockCapacity_) * recordSize_, 0);
  blockCount_ = blockIndex_ = blockCapacity_;
  blockTotal_ = 0;
  TDataSet::SetBlockReadSize(size);
  BlockReadNext();
}

void TKORVELDataSet::BlockReadNext() {
  if (blockIndex_ < blockCount_ - 1) {
    ++blockIndex_;
  } else if (blockCount_ < blockCapacity_) {
    Last();
  } else {
    int32_t count = blockCapacity_;
    std::string message;
    const int32_t code = EngineCallCode([&] { return cursor_->ReadRecordBlock(count, blockBuffer_.data()); }, &message);
    if (code != 0 && code != KORVEL_EOF) count = 0;
    if (code != 0 && code != KORVEL_EOF) CheckCursorResult(code, message);
    blockCount_ = count;
    if (count == 0) {
      Last();
    } else {
      blockTotal_ += count;
      blockIndex_ = 0;
    }
  }
  if (CalcFieldsSize() > 0 && BlockRecord() != nullptr) {
    std::memcpy(TempBuffer(), BlockRecord(), static_cast<size_t>(recordSize_));
    GetCalcFields(TempBuffer());
  }
  DataEvent(deDataSetScroll, nullptr, 0);
}

}  // namespace korvel
