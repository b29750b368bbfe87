/*
 * A table filled by static registration objects maps each request code to its handler, and
 * FindServerHandler looks handlers up in it. A handler reads its request front to back, since each
 * read takes the next field, and resolves handles and ids against the maps of its ServerSession.
 * For a cursor request, the id, the key and the two edge flags are read in that order, and the
 * cursor moves only if it is not there already. WriteState then puts the resulting position and
 * counts into the reply.
 */
#include "engine/storage/tests/RemoteServerHandlers.h"

#include <algorithm>

#include "engine/base/EngineDates.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/IndexKeys.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataHeader.h"

namespace korvel::test {
namespace {

// The map is a function-local static, so it is built on first use and the registration objects of
// other files can fill it whatever the order of static initialization.
std::map<uint16_t, ServerHandler>& Handlers() {
  static std::map<uint16_t, ServerHandler> handlers;
  return handlers;
}

// Puts the server's cursor where the client's is: at an edge, or on the record of the
// client's current key (the slot number in record order).
void Position(TDataCursor& cursor, std::vector<uint8_t> key, bool atBeginning, bool atEnd) {
  if (atBeginning) {
    cursor.SetToBegin();
    return;
  }
  if (atEnd) {
    cursor.SetToEnd();
    return;
  }
  // The read preparation is undone on both ways out: the catch block unlocks and rethrows when the
  // record or key cannot be reached, so a failed request leaves no read lock behind.
  cursor.PrepareRead();
  try {
    if (cursor.IsRecordOrder()) {
      int32_t slot = 0;
      std::memcpy(&slot, key.data(), sizeof slot);
      cursor.GotoPhysicalRecordNo(slot);
    } else {
      // GotoKey gets a bare pointer without a length, so the key is padded with zeros to the full
      // buffer size first.
      key.resize(kKeyBufferSize, 0);
      cursor.GotoKey(key.data(), true, false);
    }
  } catch (...) {
    cursor.UnlockRead();
    throw;
  }
  cursor.UnlockRead();
}

// Whether the server's cursor is where the client's state block says: then it stays as
// it is, with the record it read last, as the client's cursor does.
bool AlreadyThere(TDataCursor& cursor, const std::vector<uint8_t>& key, bool atBeginning, bool atEnd) {
  if (cursor.AtBeginning() != atBeginning || cursor.AtEnd() != atEnd) return false;
  if (!cursor.IsRecordOrder()) return cursor.GetCurrentKey() == key;
  int32_t slot = 0;
  std::memcpy(&slot, key.data(), std::min(key.size(), sizeof slot));
  return cursor.GetPhysicalRecordNo() == slot;
}

}  // namespace

ServerSession::ServerSession() = default;

ServerSession::~ServerSession() {
  // Cursors and statements go before the directories they were opened on.
  cursors.clear();
  // These are plain pointers to cursors that the statements own, so they are dropped before the
  // statements are released.
  statementResults.clear();
  statements.reset();
}

ServerHandlerRegistration::ServerHandlerRegistration(
    std::initializer_list<std::pair<uint16_t, ServerHandler>> handlers) {
  // A code registered twice keeps the handler registered last.
  for (const auto& [code, handler] : handlers) Handlers()[code] = handler;
}

ServerHandler FindServerHandler(uint16_t code) {
  auto found = Handlers().find(code);
  return found == Handlers().end() ? nullptr : found->second;
}

void RaiseInvalidRequest() { RaiseErrorWithContext(KORVEL_REMOTEINVREQUEST, ErrorContext{}); }

TDataDirectory& ServerRequest::ReadDirectory() {
  auto found = session.directories.find(request.ReadNumber<uint32_t>());
  if (found == session.directories.end()) RaiseErrorWithContext(KORVEL_REMOTEINVDB, ErrorContext{});
  return *found->second;
}

TDataCursor& ServerRequest::ReadCursor() {
  const uint32_t id = request.ReadNumber<uint32_t>();
  auto found = session.cursors.find(id);
  if (found != session.cursors.end()) return *found->second;
  // Table cursors and statement results share one id space as the client sees it; the session's
  // own cursors are searched first.
  auto result = session.statementResults.find(id);
  if (result == session.statementResults.end()) RaiseErrorWithContext(KORVEL_REMOTEINVDB, ErrorContext{});
  return *result->second;
}

TDataCursor& ServerRequest::ReadPositionedCursor() {
  TDataCursor& cursor = ReadCursor();
  // The length of the key field comes from the cursor itself, so a closed cursor is refused before
  // the field is read.
  if (!cursor.IsOpen()) RaiseInvalidRequest();
  std::vector<uint8_t> key(cursor.GetKeySize(), 0);
  request.ReadFixed(key.data(), key.size());
  const bool atBeginning = request.ReadNumber<uint8_t>() != 0;
  const bool atEnd = request.ReadNumber<uint8_t>() != 0;
  if (!AlreadyThere(cursor, key, atBeginning, atEnd)) Position(cursor, std::move(key), atBeginning, atEnd);
  return cursor;
}

void ServerRequest::WriteState(TDataCursor& cursor) {
  ReplyBody& out = Out();
  out.Number<int32_t>(cursor.GetRecNo());
  out.Number<int32_t>(cursor.GetPhysicalRecordNo());
  out.Number<int32_t>(cursor.GetRecordCount());
  const TDataHeader header = cursor.GetDataHeader();
  out.Number<int32_t>(cursor.GetSlotCount());
  out.Number<uint32_t>(header.LastRecordId);
  out.Double(header.LastWriteTime + kDateDelta);
  out.Number<int32_t>(cursor.GetTableRecordCount());
  if (cursor.IsRecordOrder()) {
    out.Number<int32_t>(cursor.GetPhysicalRecordNo());
  } else {
    const std::vector<uint8_t> key = cursor.GetCurrentKey();
    out.Field(key.data(), key.size());
  }
  out.Number<uint8_t>(cursor.AtBeginning() ? 1 : 0);
  out.Number<uint8_t>(cursor.AtEnd() ? 1 : 0);
}

}  // namespace korvel::test
