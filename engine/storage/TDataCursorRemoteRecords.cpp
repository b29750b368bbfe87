// The remote branches of record access and editing: the current record (its edit lock
// noted locally), an editable copy with its blobs, the next and prior record served
// from the read-ahead store, blocks of records, append, modify, cancel and delete,
// bookmarks, positioning on another cursor, flushing and record unlocks.
//
// A record field travels with the record-buffer size; an empty field stands for "no
// buffer" where the caller may give none.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"

namespace korvel {
namespace {

// The first server version that knows REQUEST_CANCELRECORD.
constexpr int64_t kCancelRecordServerVersion = 30900;

// The bytes cut or zero-padded to the size.
std::vector<uint8_t> Sized(const std::vector<uint8_t>& bytes, size_t size) {
  std::vector<uint8_t> sized(size, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), size), sized.begin());
  return sized;
}

}  // namespace

bool TDataCursor::PessimisticLocking() const { return Session().LockProtocol() == 0; }

// A caller's record, or an empty field when it gave none.
void TDataCursor::WriteRemoteRecord(const uint8_t* buffer) {
  if (buffer == nullptr) {
    RemoteRequest().WriteField(nullptr, 0);
  } else {
    WritePostedRecord(buffer);
  }
}

// The record of a reply: into the caller's buffer when one is given, and into the
// cursor's current record.
void TDataCursor::ReadRemoteRecord(TRemoteFrame& reply, uint8_t* buffer) {
  record_.resize(std::max<size_t>(record_.size(), recordBufferSize_));
  reply.ReadFixed(record_.data(), recordBufferSize_);
  if (buffer != nullptr) std::memcpy(buffer, record_.data(), recordBufferSize_);
}

// --- Reading ---

int32_t TDataCursor::RemoteGetCurrentRecord(uint8_t* buffer, bool lockForEdit) {
  BeginRemoteRequest(REQUEST_GETCURRECORD);
  // The lock for edit is the server's change: such a read is not sent twice.
  Session().SetRequestRepeatable(!lockForEdit);
  WriteRemoteState();
  WriteRemoteRecord(buffer);
  RemoteRequest().WriteNumber<uint8_t>(lockForEdit ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  ReadStateReply(reply);
  if (buffer != nullptr) ReadRemoteRecord(reply, buffer);
  if (result == 0 && lockForEdit && PessimisticLocking()) LockRecord(physicalRecordNo_);
  return result;
}

int32_t TDataCursor::RemoteCloneCurrentRecord(uint8_t* buffer) {
  BeginRemoteRequest(REQUEST_CLONECURRECORD);
  WriteRemoteState();
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  ReadStateReply(reply);
  if (buffer == nullptr || reply.Remaining() == 0) return result;
  ReadRemoteRecord(reply, buffer);
  if (LocalBlobBuffers()) TakeClonedBlobs(reply, buffer);
  return result;
}

// The read-ahead store: a reply of GETNEXTRECORD or GETPRIORRECORD holds up to the
// read-ahead count of records, each with its result and state, and is served from the
// reply copy until it is used up or another request has been sent.
bool TDataCursor::NeedsRemoteFetch(uint16_t code) const {
  return replyCopy_.Remaining() == 0 || lastRequestHeader_.code != code;
}

int32_t TDataCursor::RemoteReadNeighbour(uint8_t* buffer, bool forward) {
  const uint16_t code = forward ? REQUEST_GETNEXTRECORD : REQUEST_GETPRIORRECORD;
  if (NeedsRemoteFetch(code)) {
    BeginRemoteRequest(code);
    WriteRemoteState();
    RemoteRequest().WriteNumber<uint32_t>(static_cast<uint32_t>(remoteReadAhead_));
    RunRemoteRequest();
    KeepReplyCopy();
  }
  TRemoteFrame& store = replyCopy_;
  const int32_t result = store.ReadNumber<uint16_t>();
  ReadStateReply(store);
  if (result != 0) {
    store.SkipField();
    if (buffer != nullptr) std::memset(buffer, 0, recordBufferSize_);
    return result;
  }
  ReadRemoteRecord(store, buffer);
  return result;
}

int32_t TDataCursor::RemoteReadRecordBlock(int32_t& count, uint8_t* buffers) {
  BeginRemoteRequest(REQUEST_READRECORDBLOCK);
  WriteRemoteState();
  RemoteRequest().WriteNumber<uint32_t>(static_cast<uint32_t>(std::max(count, 0)));
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  ReadStateReply(reply);
  const uint32_t read = reply.ReadNumber<uint32_t>();
  // More records than were asked for would not fit the caller's buffers.
  if (read > static_cast<uint32_t>(std::max(count, 0))) RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
  if (buffers != nullptr) reply.ReadFixed(buffers, size_t{read} * recordBufferSize_);
  count = static_cast<int32_t>(read);
  return result;
}

// --- Editing ---

// An append or modify: the client's checks, then the state and the record as the
// server knows it.
void TDataCursor::BeginRemotePost(uint16_t code, const uint8_t* buffer) {
  if (readOnly_) Raise(KORVEL_OSEACCES);
  ValidateRecord(buffer);
  BeginRemoteRequest(code);
  WriteRemoteState();
  WritePostedRecord(buffer);
}

void TDataCursor::RemoteAppendRecord(uint8_t* buffer, bool reposition) {
  BeginRemotePost(REQUEST_APPENDRECORD, buffer);
  RemoteRequest().WriteNumber<uint8_t>(reposition ? 1 : 0);
  RunPostRequest(WriteBlobPostBlock());
}

void TDataCursor::RemoteModifyRecord(uint8_t* buffer, bool releaseLock, bool reposition) {
  BeginRemotePost(REQUEST_MODIFYRECORD, buffer);
  RemoteRequest().WriteNumber<uint8_t>(releaseLock ? 1 : 0);
  RemoteRequest().WriteNumber<uint8_t>(reposition ? 1 : 0);
  RunPostRequest(WriteBlobPostBlock());
  if (releaseLock && PessimisticLocking() && lockedRecord_ != 0) UnlockRecord(lockedRecord_, true);
}

void TDataCursor::RemoteCancelRecord() {
  if (Session().ServerVersion() < kCancelRecordServerVersion) {
    CancelRecordLocally();
    return;
  }
  BeginRemoteRequest(REQUEST_CANCELRECORD);
  WriteRemoteId();
  RunRemoteRequest();
  if (PessimisticLocking() && lockedRecord_ != 0) UnlockRecord(lockedRecord_, true);
}

void TDataCursor::RemoteDeleteRecord(const uint8_t* callersCopy, bool reposition) {
  if (readOnly_) Raise(KORVEL_OSEACCES);
  const int32_t slot = physicalRecordNo_;
  BeginRemoteRequest(REQUEST_DELETERECORD);
  WriteRemoteState();
  WriteRemoteRecord(callersCopy);
  RemoteRequest().WriteNumber<uint8_t>(reposition ? 1 : 0);
  ReadStateReply(RunRemoteRequest());
  // The server freed the record's blobs with it.
  if (LocalBlobBuffers() && GetBlobFieldCount() > 0) FreeAllBlobs(true, true);
  if (slot != 0 && lockedRecord_ == slot) UnlockRecord(slot, true);
}

// --- Bookmarks, other cursors, flushing and unlocking ---

// In record order the server's current key is the record number, as the bookmark is.
std::vector<uint8_t> TDataCursor::RemoteBookmark() const { return Sized(remoteKey_, GetKeySize()); }

bool TDataCursor::RemoteSetToBookmark(const std::vector<uint8_t>& bookmark, bool acceptNearest, bool alreadyReading) {
  const std::vector<uint8_t> key = Sized(bookmark, GetKeySize());
  BeginRemoteRequest(REQUEST_SETTOBOOKMARK);
  WriteRemoteId();
  RemoteRequest().WriteField(key.data(), key.size());
  RemoteRequest().WriteNumber<uint8_t>(acceptNearest ? 1 : 0);
  RemoteRequest().WriteNumber<uint8_t>(alreadyReading ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const bool found = reply.ReadNumber<uint8_t>() != 0;
  ReadStateReply(reply);
  return found;
}

int32_t TDataCursor::RemoteSetToCursor(TDataCursor& other) {
  BeginRemoteRequest(REQUEST_SETTOCURSOR);
  WriteRemoteState();
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint32_t>(other.remoteId_);
  const std::vector<uint8_t> key = other.RemoteBookmark();
  request.WriteField(key.data(), key.size());
  request.WriteNumber<uint8_t>(other.atBeginning_ ? 1 : 0);
  request.WriteNumber<uint8_t>(other.atEnd_ ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  ReadStateReply(reply);
  return result;
}

void TDataCursor::RemoteFlushBuffers(const TWriteFlush& flush) {
  BeginRemoteRequest(REQUEST_FLUSHBUFFERS);
  WriteRemoteId();
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint8_t>(flush.SharedPath ? 1 : 0);
  request.WriteNumber<uint8_t>(flush.ToDisk ? 1 : 0);
  request.WriteNumber<uint8_t>(flush.DataChanged ? 1 : 0);
  request.WriteNumber<uint8_t>(flush.IndexChanged ? 1 : 0);
  request.WriteNumber<uint8_t>(flush.BlobChanged ? 1 : 0);
  RunRemoteRequest();
}

void TDataCursor::SendUnlockRecord(int32_t record) {
  BeginRemoteRequest(REQUEST_WRITEUNLOCKRECORD);
  WriteRemoteState();
  RemoteRequest().WriteNumber<uint32_t>(static_cast<uint32_t>(record));
  RunRemoteRequest();
}

}  // namespace korvel
