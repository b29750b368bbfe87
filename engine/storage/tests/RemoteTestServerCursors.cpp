// The test server's cursor requests: each runs on a local cursor of the session,
// positioned from the client's state first, and answers with that cursor's state.

#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/tests/RemoteServerHandlers.h"

namespace korvel::test {
namespace {

void CreateCursor(ServerRequest& served) {
  TDataDirectory& directory = served.ReadDirectory();
  ServerSession& session = served.session;
  const uint32_t id = session.nextCursorId++;
  session.cursors[id] = std::make_unique<TDataCursor>(directory);
  served.Out().Number<uint32_t>(id);
}

void FreeCursor(ServerRequest& served) {
  const uint32_t id = served.request.ReadNumber<uint32_t>();
  served.session.cursors.erase(id);
}

const ServerHandlerRegistration registration{
    {REQUEST_CREATECURSOR, CreateCursor},
    {REQUEST_FREECURSOR, FreeCursor},
};

}  // namespace
}  // namespace korvel::test
