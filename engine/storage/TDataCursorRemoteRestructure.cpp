// A remote cursor's restructure: the new definition goes to the server, as a creation
// sends it (TDataCursorRemoteTables.cpp), and the server changes its table meanwhile
// calling back with its progress (kind 7) and with each value or record it cannot
// carry over (kind 8), answered from the cursor's hooks.

#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableRestructureParams.h"

namespace korvel {

void TDataCursor::SendRestructure(const TTableRestructureParams& params) {
  const TTableCreateParams& definition = params.Definition;
  BeginRemoteRequest(REQUEST_RESTRUCTURETABLE);
  WriteRemoteId();
  TRemoteFrame& request = RemoteRequest();
  request.WriteText(tableName_);
  request.WriteNumber<uint8_t>(inMemory_ ? 1 : 0);
  request.WriteNumber<uint16_t>(definition.LanguageId);
  request.WriteNumber<uint16_t>(definition.SortId);
  request.WriteNumber<uint16_t>(definition.UserMinor);
  request.WriteNumber<uint16_t>(definition.UserMajor);
  WriteRemoteDefinition(definition);
  request.WriteNumber<uint8_t>(definition.RecordOrderPrimary ? 1 : 0);
  request.WriteNumber<int32_t>(params.LastAutoInc);
  request.WriteNumber<uint8_t>(params.NoBackup ? 1 : 0);
  request.WriteNumber<uint8_t>(params.ServerOptions[0]);
  request.WriteNumber<uint8_t>(params.ServerOptions[1]);
  RunRemoteRequest();
}

}  // namespace korvel
