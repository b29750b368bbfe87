// A remote cursor's life on the server: making and freeing the server cursor.

#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"

namespace korvel {

void TDataCursor::CreateRemote() {
  BeginRemoteRequest(REQUEST_CREATECURSOR);
  RemoteRequest().WriteNumber<uint32_t>(directory_.ServerHandle());
  remoteId_ = RunRemoteRequest().ReadNumber<uint32_t>();
}

// A statement's result cursor belongs to its statement on the server.
void TDataCursor::FreeRemote() noexcept {
  if (statementResult_) return;
  try {
    BeginRemoteRequest(REQUEST_FREECURSOR);
    WriteRemoteId();
    RunRemoteRequest();
  } catch (...) {
    // The server frees what a session leaves behind when it ends.
  }
}

}  // namespace korvel
