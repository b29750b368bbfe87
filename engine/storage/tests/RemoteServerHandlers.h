#pragma once
// The request handlers of the test engine server. The server answers the connection
// requests (connect, reconnect, login, logout) itself; every other request code goes
// to the handler that a file of handlers registered for it (session and directory
// requests, cursor requests, record requests, statements), so that each file adds its
// own codes. A handler runs the request on the session's local objects and writes the
// reply; an engine error it raises becomes the error reply.

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/storage/RemoteFrame.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/RemoteTestServer.h"

namespace korvel {
class TDataCursor;
class TDataDirectory;
}  // namespace korvel

namespace korvel::test {

// A reply body written field by field, as the server's own code would: independent of
// the client's frame builder, so the tests check the client against a second writer.
struct ReplyBody {
  std::string bytes;
  bool shortNumbers = false;

  void Field(std::string_view data) {
    uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(length >> (8 * i)));
    bytes.append(data);
  }
  void Field(const void* data, size_t length) { Field(std::string_view(static_cast<const char*>(data), length)); }
  template <typename T>
  void Number(T value) {
    std::string data;
    for (size_t i = 0; i < sizeof(T); ++i) data.push_back(static_cast<char>(static_cast<uint64_t>(value) >> (8 * i)));
    if (shortNumbers) data.pop_back();
    Field(data);
  }
  void Double(double value) {
    char data[sizeof value];
    std::memcpy(data, &value, sizeof value);
    Field(data, shortNumbers ? sizeof value - 1 : sizeof value);
  }
};

struct ReplyMessage {
  uint16_t code = 0;
  ReplyBody body;
};

// The six context texts of an error reply.
void ErrorTexts(ReplyBody& body, std::string_view database = "", std::string_view table = "",
                std::string_view message = "");

class ServerRequest;

// One client session of the server: a local session over the data folder, its
// databases by handle and its cursors by id.
struct ServerSession {
  ServerSession();
  ~ServerSession();

  uint32_t id = 0;
  bool lan = true;
  bool loggedIn = false;
  TDataSession local;
  std::map<uint32_t, TDataDirectory*> directories;
  uint32_t nextHandle = 1;
  std::map<uint32_t, std::unique_ptr<TDataCursor>> cursors;
  uint32_t nextCursorId = 1;
  // The session's statements, kept by the statement handlers (which the storage tests
  // do not build), and their result cursors by cursor id, which the statements own.
  std::shared_ptr<void> statements;
  std::map<uint32_t, TDataCursor*> statementResults;
  // The request being run, through which the local cursors' handlers and hooks call
  // the client back.
  ServerRequest* current = nullptr;
};

// One request as a handler sees it.
class ServerRequest {
 public:
  // Sends a callback; when `awaitAnswer`, returns the client's answer.
  using CallBackSender = std::function<TRemoteFrame(const ReplyBody& body, bool awaitAnswer)>;

  ServerRequest(ServerSession& session, TRemoteFrame& request, ReplyMessage& reply, const ServerOptions& options,
                CallBackSender callBack)
      : session(session), request(request), reply(reply), options(options), callBack_(std::move(callBack)) {
    previous_ = session.current;
    session.current = this;
  }
  ~ServerRequest() { session.current = previous_; }
  ServerRequest(const ServerRequest&) = delete;
  ServerRequest& operator=(const ServerRequest&) = delete;

  ServerSession& session;
  TRemoteFrame& request;
  ReplyMessage& reply;
  const ServerOptions& options;

  ReplyBody& Out() { return reply.body; }
  // The directory whose handle is the next field (11293 when unknown).
  TDataDirectory& ReadDirectory();
  // The cursor whose id is the next field (11293 when unknown).
  TDataCursor& ReadCursor();
  // The cursor of a request-side state block, positioned where the client's cursor is.
  TDataCursor& ReadPositionedCursor();
  // The reply-side state of the cursor.
  void WriteState(TDataCursor& cursor);
  // Calls the client back with this body (result 11284) and returns its answer,
  // serving the session's other requests meanwhile.
  TRemoteFrame CallBack(const ReplyBody& body) { return callBack_(body, true); }
  // A callback that gets no answer (a hook).
  void Notify(const ReplyBody& body) { callBack_(body, false); }

 private:
  CallBackSender callBack_;
  ServerRequest* previous_ = nullptr;
};

using ServerHandler = void (*)(ServerRequest& request);

// Registers a file's handlers at start-up: one static object per file of handlers.
struct ServerHandlerRegistration {
  ServerHandlerRegistration(std::initializer_list<std::pair<uint16_t, ServerHandler>> handlers);
};

// The handler registered for the code, or nullptr.
ServerHandler FindServerHandler(uint16_t code);

// The fields of an open done on the server that follow a cursor's open or clone reply:
// the table block when the client's table object has none, the state, the index.
void WriteOpenFields(ServerRequest& served, TDataCursor& cursor);

// The engine error codes the handlers raise for what the client got wrong.
[[noreturn]] void RaiseInvalidRequest();

}  // namespace korvel::test
