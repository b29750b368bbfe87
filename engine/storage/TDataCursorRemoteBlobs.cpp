// The blobs of a remote cursor. Servers before 31100 keep every open blob: each blob
// operation is a request naming the field of the record buffer, whose blob fields
// hold the server's references. Later servers send a blob's data when it is opened;
// the cursor works on its own buffers and sends the changed ones with the append or
// modify that posts them (the blob post block), each under the server's handle.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TBlobBuffer.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataSession.h"

namespace korvel {
namespace {

constexpr int64_t kLocalBlobServerVersion = 31100;

[[noreturn]] void RaiseShortReply() { RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{}); }

}  // namespace

bool TDataCursor::LocalBlobBuffers() const { return Session().ServerVersion() >= kLocalBlobServerVersion; }

// The record as the server knows it: each blob field that refers to a blob open in
// this cursor names the server's handle of that blob instead.
std::vector<uint8_t> TDataCursor::RemoteRecordImage(const uint8_t* buffer) const {
  std::vector<uint8_t> image(buffer, buffer + recordBufferSize_);
  for (const TFieldDescriptor& field : fields_) {
    if (field.FieldType != edtBlob || field.Offset + 5 > recordBufferSize_) continue;
    const int32_t reference = BlobReference(field, image.data());
    const TBlobBuffer* blob = reference < 0 ? openBlobs_.Find(-reference) : nullptr;
    if (blob != nullptr) PutI32(image.data() + field.Offset + 1, -blob->RemoteHandle());
  }
  return image;
}

void TDataCursor::WritePostedRecord(const uint8_t* buffer) {
  const std::vector<uint8_t> image = RemoteRecordImage(buffer);
  RemoteRequest().WriteField(image.data(), image.size());
}

// The fields every blob request starts with after the cursor id.
void TDataCursor::WriteBlobAddress(int field, const uint8_t* buffer) {
  RemoteRequest().WriteNumber<uint16_t>(static_cast<uint16_t>(field));
  WritePostedRecord(buffer);
}

// --- Servers before 31100: every operation a request ---

int32_t TDataCursor::SendOpenBlob(int field, uint8_t* buffer, int32_t* size, bool freeAfterPost, bool tableNumbering,
                                  uint8_t openMode) {
  BeginRemoteRequest(REQUEST_OPENBLOB);
  WriteRemoteState();
  WriteBlobAddress(field, buffer);
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint8_t>(openMode);
  request.WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  request.WriteNumber<uint8_t>(freeAfterPost ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  reply.ReadFixed(buffer, recordBufferSize_);
  ReadStateReply(reply);
  // The reply has no size: callers that want it get it from the server.
  if (result == 0 && size != nullptr) return SendGetBlobSize(field, buffer, tableNumbering, *size);
  return result;
}

int32_t TDataCursor::SendFreeBlob(int field, uint8_t* buffer, uint8_t serverOption, bool tableNumbering) {
  BeginRemoteRequest(REQUEST_FREEBLOB);
  WriteRemoteId();
  WriteBlobAddress(field, buffer);
  RemoteRequest().WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  RemoteRequest().WriteNumber<uint8_t>(serverOption);
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  reply.ReadFixed(buffer, recordBufferSize_);
  return result;
}

int32_t TDataCursor::SendGetBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t& countRead, int32_t count,
                                 uint8_t* destination, int32_t offset) {
  BeginRemoteRequest(REQUEST_GETBLOB);
  WriteRemoteId();
  WriteBlobAddress(field, buffer);
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint32_t>(static_cast<uint32_t>(std::max(offset, 0)));
  request.WriteNumber<uint32_t>(static_cast<uint32_t>(std::max(count, 0)));
  request.WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  const uint32_t read = reply.ReadNumber<uint32_t>();
  // More bytes than asked for would run past the caller's destination.
  if (read > static_cast<uint32_t>(std::max(count, 0))) RaiseShortReply();
  if (read > 0) {
    reply.ReadFixed(destination, read);
  } else if (!reply.ReadBytes().empty()) {
    RaiseShortReply();
  }
  countRead = static_cast<int32_t>(read);
  return result;
}

int32_t TDataCursor::SendPutBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t count, const uint8_t* source,
                                 int32_t offset) {
  count = std::max(count, 0);
  BeginRemoteRequest(REQUEST_PUTBLOB);
  WriteRemoteId();
  WriteBlobAddress(field, buffer);
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint32_t>(static_cast<uint32_t>(std::max(offset, 0)));
  request.WriteNumber<uint32_t>(static_cast<uint32_t>(count));
  request.WriteField(source, static_cast<size_t>(count));
  request.WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  return ReadBlobRecordReply(buffer);
}

int32_t TDataCursor::SendTruncateBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t newSize) {
  BeginRemoteRequest(REQUEST_TRUNCATEBLOB);
  WriteRemoteId();
  WriteBlobAddress(field, buffer);
  RemoteRequest().WriteNumber<uint32_t>(static_cast<uint32_t>(std::max(newSize, 0)));
  RemoteRequest().WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  return ReadBlobRecordReply(buffer);
}

// A result and the record whose blob field the server changed.
int32_t TDataCursor::ReadBlobRecordReply(uint8_t* buffer) {
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  reply.ReadFixed(buffer, recordBufferSize_);
  return result;
}

int32_t TDataCursor::SendGetBlobSize(int field, uint8_t* buffer, bool tableNumbering, int32_t& size) {
  BeginRemoteRequest(REQUEST_GETBLOBSIZE);
  WriteRemoteId();
  WriteBlobAddress(field, buffer);
  RemoteRequest().WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  size = reply.ReadNumber<int32_t>();
  return result;
}

void TDataCursor::SendFreeAllBlobs(bool all) {
  BeginRemoteRequest(REQUEST_FREEALLBLOBS);
  WriteRemoteId();
  RemoteRequest().WriteNumber<uint8_t>(all ? 1 : 0);
  RunRemoteRequest();
}

// --- Servers from 31100: the cursor's own buffers ---

int32_t TDataCursor::SendOpenBlobBuffer(int field, const uint8_t* buffer, bool tableNumbering, TBlobBuffer& blob) {
  BeginRemoteRequest(REQUEST_OPENBLOB);
  WriteRemoteId();
  WriteBlobAddress(field, buffer);
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint8_t>(blob.OpenMode());
  request.WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  request.WriteNumber<uint8_t>(blob.FreeAfterPost() ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const int32_t result = reply.ReadNumber<uint16_t>();
  if (result != 0) return result;
  std::vector<uint8_t> returned(recordBufferSize_);
  reply.ReadFixed(returned.data(), returned.size());
  std::optional<TFieldDescriptor> scratch;
  blob.SetRemoteHandle(-BlobReference(*BlobFieldDesc(field, tableNumbering, scratch), returned.data()));
  // The data comes only for a field that held a blob.
  if (blob.FirstBlock() != 0) TakeServerBlobData(blob, ReadServerBlobData(reply));
  return 0;
}

// A blob's size and, when it is at least 1, its data, as the server sends them.
std::string_view TDataCursor::ReadServerBlobData(TRemoteFrame& reply) {
  const uint32_t size = reply.ReadNumber<uint32_t>();
  if (size == 0) return {};
  const std::string_view data = reply.ReadBytes();
  if (data.size() != size) RaiseShortReply();
  return data;
}

void TDataCursor::TakeServerBlobData(TBlobBuffer& blob, std::string_view data) {
  blob.SetSize(static_cast<int32_t>(data.size()));
  if (!data.empty()) std::memcpy(blob.Data(), data.data(), data.size());
  blob.SetModified(false);
}

int32_t TDataCursor::SendFreeBlobBuffer(int field, const uint8_t* buffer, uint8_t serverOption, bool tableNumbering) {
  BeginRemoteRequest(REQUEST_FREEBLOB);
  WriteRemoteId();
  WriteBlobAddress(field, buffer);
  RemoteRequest().WriteNumber<uint8_t>(tableNumbering ? 1 : 0);
  RemoteRequest().WriteNumber<uint8_t>(serverOption);
  return RunRemoteRequest().ReadNumber<uint16_t>();
}

// A cloned record's blobs, opened on the server: each blob field that is not null
// comes with its data, in field order, and becomes an open blob of the cursor.
void TDataCursor::TakeClonedBlobs(TRemoteFrame& reply, uint8_t* buffer) {
  for (int n = 1; n <= fieldCount_; ++n) {
    const TFieldDescriptor& field = GetFieldDesc(n);
    if (field.FieldType != edtBlob || buffer[field.Offset] == 0) continue;
    const std::string_view data = ReadServerBlobData(reply);
    CheckResult(OpenBlobBuffer(n, buffer, true, nullptr, false, false, 2, data));
  }
}

// The blob post block of an append or modify: the number of changed blobs, then
// each one's server handle, size and data (TBlobSide below). Returns the handles of
// the blobs it carries, whose changes are to be put back when the post fails.
std::vector<int32_t> TDataCursor::WriteBlobPostBlock() {
  if (!LocalBlobBuffers()) return {};
  std::vector<int32_t> handles;
  for (size_t i = 0; i < openBlobs_.Count(); ++i) {
    if (openBlobs_.At(i).Modified()) handles.push_back(openBlobs_.HandleAt(i));
  }
  for (int32_t handle : handles) {
    if (openBlobs_.Find(handle)->RecordSlot() != openBlobs_.Find(handles.front())->RecordSlot()) {
      Raise(KORVEL_MEMOCORRUPT);
    }
  }
  RemoteRequest().WriteNumber<uint32_t>(static_cast<uint32_t>(handles.size()));
  for (int32_t handle : handles) {
    TBlobBuffer& blob = *openBlobs_.Find(handle);
    if (blob.Size() == 0) {
      blob.FreeBlocks();
      blob.SetModified(false);
    } else {
      blob.Save();
    }
  }
  return handles;
}

void TDataCursor::TBlobSide::SendBlobValue(int32_t remoteHandle, const uint8_t* data, int32_t size) {
  TRemoteFrame& request = cursor_.RemoteRequest();
  request.WriteNumber<int32_t>(remoteHandle);
  request.WriteNumber<uint32_t>(static_cast<uint32_t>(size));
  request.WriteField(data, static_cast<size_t>(size));
}

void TDataCursor::TBlobSide::SendBlobFree(int32_t remoteHandle, int32_t size) {
  TRemoteFrame& request = cursor_.RemoteRequest();
  request.WriteNumber<int32_t>(remoteHandle);
  request.WriteNumber<uint32_t>(static_cast<uint32_t>(size));
}

// Runs an append or modify that carries the blob post block. Once the server took
// it, the blobs opened for one use are freed here as the server freed its own; a
// post that failed leaves the changes to be posted again.
void TDataCursor::RunPostRequest(const std::vector<int32_t>& posted) {
  try {
    ReadStateReply(RunRemoteRequest());
  } catch (...) {
    RestoreBlobChanges(posted);
    throw;
  }
  if (LocalBlobBuffers()) FreeAllBlobs(false, true);
}

}  // namespace korvel
