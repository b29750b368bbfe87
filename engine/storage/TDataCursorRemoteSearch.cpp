// A remote cursor's positioning, key search, ranges and index changes: each one
// request whose reply brings the server cursor's new state.

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TOpenTableDataFile.h"
#include <cstring>

namespace korvel {

// The edges and record numbers need only the cursor id; the other requests carry the
// whole state so that the server cursor starts where this one is.
void TDataCursor::RemotePositionRequest(uint16_t code) {
  BeginRemoteRequest(code);
  if (code == REQUEST_SETTOBEGIN || code == REQUEST_SETTOEND) {
    WriteRemoteId();
  } else {
    WriteRemoteState();
  }
  ReadStateReply(RunRemoteRequest());
}

bool TDataCursor::SetToRecNoRemote(int32_t n) {
  BeginRemoteRequest(REQUEST_SETTORECNO);
  WriteRemoteId();
  RemoteRequest().WriteNumber<int32_t>(n);
  ReadStateReply(RunRemoteRequest());
  return GetRecNo() == n;
}

// A key of the active index: given, or built from a record buffer.
void TDataCursor::WriteRemoteKey(bool keysGiven, const uint8_t* data) {
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  if (keysGiven) {
    std::memcpy(key.data(), data, GetKeySize());
  } else {
    BuildKey(data, key.data());
  }
  RemoteRequest().WriteField(key.data(), GetKeySize());
}

bool TDataCursor::FindRemote(bool keysGiven, const uint8_t* data, uint8_t* result, uint8_t partialLength,
                             bool nearest, int fieldCount) {
  BeginRemoteRequest(REQUEST_FIND);
  WriteRemoteState();
  WriteRemoteKey(keysGiven, data);
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<int32_t>(fieldCount);
  request.WriteNumber<uint8_t>(nearest ? 1 : 0);
  request.WriteNumber<uint8_t>(partialLength);
  request.WriteNumber<uint8_t>(result != nullptr ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const bool found = reply.ReadNumber<uint8_t>() != 0;
  ReadStateReply(reply);
  if (result != nullptr) reply.ReadFixed(result, recordBufferSize_);
  return found;
}

void TDataCursor::SetRangeRemote(bool keysGiven, const uint8_t* start, int startCount, const uint8_t* end,
                                 int endCount) {
  BeginRemoteRequest(REQUEST_SETRANGE);
  WriteRemoteState();
  TRemoteFrame& request = RemoteRequest();
  for (auto [data, count] : {std::pair{start, startCount}, std::pair{end, endCount}}) {
    if (data != nullptr) {
      WriteRemoteKey(keysGiven, data);
    } else {
      request.WriteField(nullptr, 0);
    }
    request.WriteNumber<int32_t>(count);
  }
  ReadStateReply(RunRemoteRequest());
  rangeActive_ = true;
}

void TDataCursor::ResetRangeRemote() {
  RemotePositionRequest(REQUEST_RESETRANGE);
  rangeActive_ = false;
}

void TDataCursor::SetIndexNameRemote(std::string_view name) {
  BeginRemoteRequest(REQUEST_SETINDEXNAME);
  WriteRemoteState();
  RemoteRequest().WriteText(name);
  TRemoteFrame& reply = RunRemoteRequest();
  SelectRemoteIndex(reply.ReadNumber<uint8_t>());
  ReadStateReply(reply);
}

// The descriptor is checked and registered in the table object as a local add does;
// the server builds the index.
void TDataCursor::AddIndexRemote(TIndexDescriptor& descriptor, uint8_t option) {
  IndexFile().Header.AddSecondaryIndex(descriptor, table_->DataFile().FieldCatalog());
  BeginRemoteRequest(REQUEST_ADDSECONDARYINDEX);
  WriteRemoteState();
  uint8_t image[kIndexDescriptorSize];
  WriteIndexDescriptor(descriptor, image);
  RemoteRequest().WriteField(image, sizeof image);
  RemoteRequest().WriteNumber<uint8_t>(option);
  ReadStateReply(RunRemoteRequest());
}

void TDataCursor::DeleteIndexRemote(uint8_t number, std::string_view name, bool removeDefinition) {
  BeginRemoteRequest(REQUEST_DELETEINDEX);
  WriteRemoteState();
  RemoteRequest().WriteText(name);
  RemoteRequest().WriteNumber<uint8_t>(removeDefinition ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  IndexFile().Header.RemoveIndexDescriptor(number, removeDefinition);
  active_ = nullptr;
  SelectRemoteIndex(reply.ReadNumber<uint8_t>());
  ReadStateReply(reply);
}

}  // namespace korvel
