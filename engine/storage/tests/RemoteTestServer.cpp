/*
 * Runs a loopback server on a thread of its own and answers the client's framed requests by
 * driving real engine sessions. It serves one connection to its end before accepting the next; a
 * request is read, recorded, checked against the armed fault, run and answered with one frame.
 * Sessions live in a map by id, apart from connections, so a client that reconnects finds its
 * login and directories again until it logs out. The tests arm faults and callbacks and read
 * counts from their own thread under mutex_, and must arm them before the request is sent. Bodies
 * are compressed only once a connect or reconnect has succeeded, and only without LAN transport.
 */
#include "engine/storage/tests/RemoteTestServer.h"

#include "engine/storage/tests/RemoteServerHandlers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <cstring>
#include <functional>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineCompress.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "platform/files/WinPath.h"

namespace korvel::test {
namespace {

// Also bounds how long Stop waits for an idle thread, since the stop flag is looked at once per
// slice.
constexpr int kPollSliceMs = 20;

}  // namespace

namespace {

// True means that recv will not block, not that data came: a closed connection also wakes poll,
// and the caller's recv then returns 0. False means stop was requested or poll failed.
bool WaitReadable(int fd, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, kPollSliceMs);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

// A stream can deliver a message in pieces, so this collects until the length is reached. On
// false, from a close, an error or a stop, the buffer may be partly filled.
bool ReadAll(int fd, uint8_t* to, size_t length, const std::atomic<bool>& stop) {
  size_t got = 0;
  while (got < length) {
    if (!WaitReadable(fd, stop)) return false;
    ssize_t count = ::recv(fd, to + got, length - got, 0);
    if (count <= 0) return false;
    got += static_cast<size_t>(count);
  }
  return true;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would end the whole test
    // process with SIGPIPE. A failed send is dropped here, and the next read on the connection
    // notices it.
    ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

// Overwrites four bytes in place, low byte first, so 9 becomes 9, 0, 0, 0. The string must already
// reach to at + 4.
void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace {

// A callback the client must refuse: for a cursor or statement other than the one the
// request names (its first field), or for a request that serves none. Cursors'
// callback kinds are a byte wide, statements' 16 bits.
ReplyMessage BrokenCallback(TRemoteFrame& request, ServerFault fault) {
  ReplyMessage callback{.code = KORVEL_REMOTECALLBACK};
  if (fault == ServerFault::CallbackForOtherStatement) {
    callback.body.Number<uint16_t>(14);
  } else {
    callback.body.Number<uint8_t>(4);
  }
  uint32_t id = 1;
  // Eight bytes are a field's length plus its 4 byte number. Adding one to the id in the request
  // names another object: a request for 7 gets a callback for 8. Requests without such a field,
  // and the unasked kind, use 1.
  if (fault != ServerFault::CallbackUnasked && request.Remaining() >= 8) id = request.ReadNumber<uint32_t>() + 1;
  callback.body.Number<uint32_t>(id);
  callback.body.Number<int32_t>(50);
  return callback;
}

// A zlib stream that inflates to 1 GiB and 1 MiB of zeros, made without deflating them:
// after a full flush a block of zeros compresses to the same bytes each time, and
// stands for itself repeated.
const std::string& OversizedStream() {
  // Built on first use and then kept, since many repeats of the block are joined.
  static const std::string stream = [] {
    constexpr size_t kChunk = size_t{1} << 20;
    const std::string zeros(kChunk, '\0');
    std::string bytes(kChunk, '\0');
    z_stream deflater{};
    deflateInit(&deflater, 9);
    // Each call starts again at the front of the output buffer and returns what it produced. One
    // chunk of zeros shrinks far below the buffer's size, so a single deflate call is enough.
    auto flush = [&](int mode, size_t length) {
      deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      deflater.avail_in = static_cast<uInt>(length);
      deflater.next_out = reinterpret_cast<Bytef*>(bytes.data());
      deflater.avail_out = static_cast<uInt>(bytes.size());
      deflate(&deflater, mode);
      return bytes.substr(0, bytes.size() - deflater.avail_out);
    };
    std::string out = flush(Z_FULL_FLUSH, kChunk);
    // The first output also contains the zlib header, so only the second can be repeated. With a
    // limit of 1 GiB the loop adds 1024 blocks, which with the first makes 1025 MiB, one chunk
    // over.
    const std::string block = flush(Z_FULL_FLUSH, kChunk);
    for (size_t i = 0; i < kMaxInflatedBody / kChunk; ++i) out += block;
    out += flush(Z_FINISH, 0);
    deflateEnd(&deflater);
    return out;
  }();
  return stream;
}

}  // namespace

// Raised when the client went away while the server awaited its answer to a callback.
struct ConnectionGone {};

// Texts are told apart by position: the database is second, the table third and the message last.
// Empty fields must still be written to keep those places.
void ErrorTexts(ReplyBody& body, std::string_view database, std::string_view table, std::string_view message) {
  body.Field("");
  body.Field(database);
  body.Field(table);
  body.Field("");
  body.Field("");
  body.Field(message);
}

RemoteTestServer::RemoteTestServer(ServerOptions options) : options_(std::move(options)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back, so servers
  // running side by side do not collide.
  address.sin_port = 0;
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listenFd_, 8);
  socklen_t size = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses the listening socket. The socket already listens, so a
  // client may connect as soon as the constructor returns; it waits in the queue until the thread
  // accepts it.
  thread_ = std::thread([this] { Serve(); });
}

// Gives a port on which nothing listens any more: the number is read first, then the local server
// is destroyed and its socket closed.
int RemoteTestServer::StoppedPort() {
  RemoteTestServer server(ServerOptions{});
  return server.Port();
}

RemoteTestServer::~RemoteTestServer() { Stop(); }

// The thread is joined before the socket is closed, since it may still be polling the descriptor.
// The descriptor set to -1 makes a second call return at once, so the destructor can follow an
// explicit Stop.
void RemoteTestServer::Stop() {
  if (listenFd_ < 0) return;
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
}

void RemoteTestServer::InjectFault(uint16_t code, ServerFault fault, int occurrence, int times) {
  std::lock_guard<std::mutex> guard(mutex_);
  faultCode_ = code;
  fault_ = fault;
  // The occurrence counts from now and is stored as an absolute count. With two such requests
  // already received, occurrence 1 and times 2 hit the third and the fourth. There is one slot, so
  // a new fault replaces the one before.
  faultOccurrence_ = CountReceivedLocked(code) + occurrence;
  faultTimes_ = times;
}

// The caller must hold mutex_; taking it here would block the callers that already do.
int RemoteTestServer::CountReceivedLocked(uint16_t code) const {
  int count = 0;
  for (uint16_t received : received_) count += received == code ? 1 : 0;
  return count;
}

std::vector<uint16_t> RemoteTestServer::Received() {
  std::lock_guard<std::mutex> guard(mutex_);
  return received_;
}

int RemoteTestServer::CountReceived(uint16_t code) {
  std::lock_guard<std::mutex> guard(mutex_);
  return CountReceivedLocked(code);
}

// Counts requests that reached Answer, even those answered with an error. One cut off by
// CloseBeforeRunning is in Received but not here.
int RemoteTestServer::CountRun(uint16_t code) {
  std::lock_guard<std::mutex> guard(mutex_);
  return run_[code];
}

std::vector<std::string> RemoteTestServer::SessionParamFields() {
  std::lock_guard<std::mutex> guard(mutex_);
  return paramFields_;
}

// For requests without a reply, after which the client cannot know how far the server is. A
// thousand rounds of 5 ms give up after about five seconds.
bool RemoteTestServer::WaitRun(uint16_t code, int count) {
  for (int i = 0; i < 1000; ++i) {
    if (CountRun(code) >= count) return true;
    ::poll(nullptr, 0, 5);
  }
  return false;
}

void RemoteTestServer::Serve() {
  while (WaitReadable(listenFd_, stop_)) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    ServeConnection(fd);
    ::close(fd);
  }
  // Destroys the engine sessions on the thread that used them, before the join in Stop returns.
  sessions_.clear();
}

// Reads the 4 byte total first to learn how much follows; the total includes those four bytes.
// False ends the connection, whether the client left, the server is stopping or the frame is
// malformed.
bool RemoteTestServer::ReadRequest(int fd, TRemoteFrame& request, bool inflate) {
  uint8_t* buffer = request.Reserve(kFrameHeaderSize);
  if (!ReadAll(fd, buffer, 4, stop_)) return false;
  const uint32_t total = ReadFrameTotal(buffer);
  // Must come before the subtraction below, which would wrap for a total under 4, and before that
  // much memory is reserved.
  if (total < kFrameHeaderSize || total > kMaxFrameTotal) return false;
  // Reserving more may move the storage, so the pointer is taken again.
  buffer = request.Reserve(total);
  if (!ReadAll(fd, buffer + 4, total - 4, stop_)) return false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Recorded before decoding, so that LastMessage returns the bytes as sent, compressed or not.
    lastMessages_[ReadFrameHeader(buffer).code] = std::vector<uint8_t>(buffer, buffer + total);
  }
  return request.Decode(inflate);
}

std::vector<uint8_t> RemoteTestServer::LastMessage(uint16_t code) {
  std::lock_guard<std::mutex> guard(mutex_);
  return lastMessages_[code];
}

// Called once for each request, since it also records the receipt. The request is added before the
// comparison, so the count includes it.
ServerFault RemoteTestServer::TakeFault(uint16_t code) {
  std::lock_guard<std::mutex> guard(mutex_);
  received_.push_back(code);
  if (fault_ == ServerFault::None || code != faultCode_ || CountReceivedLocked(code) != faultOccurrence_) {
    return ServerFault::None;
  }
  ServerFault fault = fault_;
  // While hits are left, the target moves on to the next request of the same code; after the last
  // the slot is emptied.
  if (--faultTimes_ > 0) ++faultOccurrence_;
  else fault_ = ServerFault::None;
  return fault;
}

void RemoteTestServer::ServeConnection(int fd) {
  try {
    ServeRequests(fd);
  } catch (const ConnectionGone&) {
    // The client closed the connection while a callback awaited its answer.
  }
}

void RemoteTestServer::ServeRequests(int fd) {
  ServerSession* session = nullptr;
  bool handshakeDone = false;
  for (;;) {
    TRemoteFrame request;
    // Settled before reading, because it decides how the bytes are decoded. The first request on a
    // connection is therefore read uncompressed, even when it takes up a session that compresses.
    const bool compressed = handshakeDone && session != nullptr && !session->lan;
    if (!ReadRequest(fd, request, compressed)) return;
    const uint16_t code = request.Code();
    const ServerFault fault = TakeFault(code);
    if (!SendInjectedCallbacks(fd, code, compressed)) return;
    // The broken callback goes out instead of a reply and the request is not run. The connection
    // stays open, so the client has to refuse it by itself.
    if (fault == ServerFault::CallbackForOtherCursor || fault == ServerFault::CallbackForOtherStatement ||
        fault == ServerFault::CallbackUnasked) {
      ReplyMessage callback = BrokenCallback(request, fault);
      SendReply(fd, callback, ServerFault::None, compressed);
      continue;
    }
    if (fault == ServerFault::CloseBeforeRunning) return;
    if (fault == ServerFault::NeverAnswer) {
      // Discards input until the client closes or the server stops, so the client sees neither a
      // reply nor a closed connection.
      uint8_t byte;
      while (WaitReadable(fd, stop_) && ::recv(fd, &byte, 1, 0) > 0) {
      }
      return;
    }
    ReplyMessage reply;
    reply.body.shortNumbers = fault == ServerFault::ShortFixedField;
    const bool answer = Answer(session, request, reply, fd);
    {
      // Counted before the reply is sent, so a client that has its reply also finds the count up
      // to date. A request whose reply is withheld afterwards is counted too.
      std::lock_guard<std::mutex> guard(mutex_);
      ++run_[code];
    }
    if (code == REQUEST_CONNECTPARAMS || code == REQUEST_RECONNECT) handshakeDone = reply.code == 0;
    if (fault == ServerFault::CloseAfterRunning || !answer) return;
    // The replies to connect and reconnect stay uncompressed, although a successful one has just
    // set handshakeDone.
    const bool compress = handshakeDone && session != nullptr && !session->lan && code != REQUEST_CONNECTPARAMS &&
                          code != REQUEST_RECONNECT;
    SendReply(fd, reply, fault, compress);
    // The faults named here leave the frame's own lengths intact, so the connection can carry
    // further requests. After the others it is closed.
    if (fault != ServerFault::None && fault != ServerFault::UnknownResult && fault != ServerFault::ShortFixedField &&
        fault != ServerFault::FieldPastEnd) {
      return;
    }
  }
}

// The order of the steps decides what a fault breaks: fields are altered before compression, the
// compressed body after it, and the frame once its correct header is written.
void RemoteTestServer::SendReply(int fd, ReplyMessage& reply, ServerFault fault, bool compress) {
  if (fault == ServerFault::UnknownResult) {
    reply = ReplyMessage{.code = kUnknownResultCode};
    ErrorTexts(reply.body);
  }
  std::string body = reply.body.bytes;
  if (fault == ServerFault::FieldPastEnd) {
    if (body.size() < 4) body.assign(4, '\0');
    // The first field claims the length of the whole body, although its own 4 length bytes are
    // part of it, and so runs 4 bytes past the end. In a body of 20 it claims 20 where 16 are
    // left.
    PutU32(body, 0, static_cast<uint32_t>(body.size()));
  }
  if (compress) {
    ByteBuffer packed = CompressBuffer(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    body.assign(packed.begin(), packed.end());
  }
  if (fault == ServerFault::BadZlib) body = "not a zlib stream";
  if (fault == ServerFault::OversizedInflation) body = OversizedStream();
  std::string message(kFrameHeaderSize, '\0');
  WriteFrameHeader(reinterpret_cast<uint8_t*>(message.data()),
                   TFrameHeader{static_cast<uint32_t>(kFrameHeaderSize + body.size()), reply.code,
                                static_cast<uint32_t>(body.size())});
  message += body;
  // The header was written for the full body, so cutting the message here makes it promise more
  // than is sent. A total of 9 is one less than the header alone, and offset 6 is the body length.
  switch (fault) {
    case ServerFault::CloseAfterHeader: message.resize(kFrameHeaderSize); break;
    case ServerFault::TruncatedReply: message.pop_back(); break;
    case ServerFault::TotalNine: PutU32(message, 0, 9); break;
    case ServerFault::TotalHuge: PutU32(message, 0, 0xFFFFFFF0u); break;
    case ServerFault::BodyLengthOffByOne: PutU32(message, 6, static_cast<uint32_t>(body.size() + 1)); break;
    case ServerFault::StallMidFrame: message.resize(kFrameHeaderSize + 2); break;
    default: break;
  }
  SendAll(fd, message);
  // Holds the connection open after the partial frame; closing it would tell the client at once
  // that no more is coming.
  if (fault == ServerFault::StallMidFrame) {
    uint8_t byte;
    while (WaitReadable(fd, stop_) && ::recv(fd, &byte, 1, 0) > 0) {
    }
  }
}

// Returns false only for a logout, which closes the connection without a reply. The session
// pointer is passed by reference because a connect or reconnect sets it and a logout clears it.
// The checks run in order: connecting needs nothing, login and logout need a session, and
// everything after them needs a login.
bool RemoteTestServer::Answer(ServerSession*& session, TRemoteFrame& request, ReplyMessage& reply, int fd) {
  ReplyBody& out = reply.body;
  try {
    switch (request.Code()) {
      case REQUEST_CONNECTPARAMS: {
        const int64_t clientVersion = request.ReadNumber<int64_t>();
        const bool lan = request.ReadNumber<uint8_t>() != 0;
        request.ReadText();  // the client's computer name and process id
        // A refused client gets no session, so further requests on this connection are invalid
        // until a connect succeeds.
        if (clientVersion < options_.minimumClientVersion) {
          reply.code = KORVEL_REMOTEVERSION;
          ErrorTexts(out);
          return true;
        }
        auto created = std::make_unique<ServerSession>();
        created->id = nextSessionId_++;
        created->lan = lan;
        // Taken before the move; it stays valid because the map owns the object through its
        // pointer.
        session = created.get();
        sessions_[session->id] = std::move(created);
        out.Number<uint32_t>(session->id);
        // Leaving the field out stands for a server too old to report its version.
        if (options_.serverVersion != 0) out.Number<int64_t>(options_.serverVersion);
        return true;
      }
      case REQUEST_RECONNECT: {
        request.ReadNumber<int64_t>();
        const uint32_t id = request.ReadNumber<uint32_t>();
        const bool lan = request.ReadNumber<uint8_t>() != 0;
        auto found = sessions_.find(id);
        if (found == sessions_.end()) {
          reply.code = KORVEL_REMOTENOLOGIN;
          ErrorTexts(out);
          return true;
        }
        // The session keeps its login and its directories, so no new login is needed. The
        // transport may differ from the one used before.
        session = found->second.get();
        session->lan = lan;
        return true;
      }
      default: break;
    }
    if (session == nullptr) {
      reply.code = KORVEL_REMOTEINVREQUEST;
      ErrorTexts(out);
      return true;
    }
    if (request.Code() == REQUEST_LOGIN) {
      const std::string user = request.ReadText();
      const std::string password = request.ReadText();
      session->loggedIn = user == options_.user && password == options_.password;
      reply.code = session->loggedIn ? 0 : KORVEL_REMOTEINVLOGIN;
      if (!session->loggedIn) ErrorTexts(out, "", "", "login refused");
      return true;
    }
    if (request.Code() == REQUEST_LOGOUT) {
      sessions_.erase(session->id);
      // The erase has destroyed the session, so the caller's pointer must not keep pointing to it.
      session = nullptr;
      return false;
    }
    if (!session->loggedIn) {
      reply.code = KORVEL_REMOTENOLOGIN;
      ErrorTexts(out);
      return true;
    }
    if (AnswerSessionRequest(*session, request, reply)) return true;
    const ServerHandler handler = FindServerHandler(request.Code());
    if (handler == nullptr) RaiseInvalidRequest();
    ServerSession& current = *session;
    // A handler can send callbacks on the same connection while its request is still running; the
    // lambda gives it that way out.
    ServerRequest served(current, request, reply, options_,
                         [this, &current, fd](const ReplyBody& body, bool awaitAnswer) {
                           return CallBack(current, fd, body, awaitAnswer);
                         });
    handler(served);
  } catch (const EKORVELEngineError& e) {
    // Engine errors become ordinary error replies and the connection goes on. ConnectionGone is
    // not caught here and ends the connection in ServeConnection.
    reply.code = e.ErrorCode;
    // A handler may have written fields before it failed; left in, they would shift the error
    // texts from their places.
    out.bytes.clear();
    ErrorTexts(out, e.ErrorDatabase, e.ErrorTable, e.ErrorMessage);
  }
  return true;
}

void RemoteTestServer::InjectCallbacks(uint16_t code, std::vector<InjectedCallback> callbacks) {
  std::lock_guard<std::mutex> guard(mutex_);
  callbackCode_ = code;
  callbacks_ = std::move(callbacks);
}

std::vector<std::string> RemoteTestServer::CallbackAnswers() {
  std::lock_guard<std::mutex> guard(mutex_);
  return callbackAnswers_;
}

bool RemoteTestServer::SendInjectedCallbacks(int fd, uint16_t code, bool compressed) {
  std::vector<InjectedCallback> callbacks;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (code != callbackCode_ || callbacks_.empty()) return true;
    // Taken out under the lock and sent without it, because ReadRequest locks mutex_ itself. This
    // also makes the callbacks go out only once.
    callbacks.swap(callbacks_);
  }
  for (const InjectedCallback& callback : callbacks) {
    ReplyMessage message{.code = KORVEL_REMOTECALLBACK};
    message.body.bytes = callback.body;
    SendReply(fd, message, ServerFault::None, compressed);
    if (!callback.awaitAnswer) continue;
    TRemoteFrame answer;
    if (!ReadRequest(fd, answer, compressed) || answer.Code() != REQUEST_CALLBACKRESPONSE) return false;
    // The answer's fields are joined without their lengths, so "ab" and "c" are recorded as "abc".
    std::string body;
    while (answer.Remaining() > 0) body += std::string(answer.ReadBytes());
    std::lock_guard<std::mutex> guard(mutex_);
    callbackAnswers_.push_back(body);
  }
  return true;
}

// Sends a callback in the middle of a request and, if asked to, waits for the client's answer.
// Requests arriving before it are answered in the loop, since the client would otherwise wait for
// the server while the server waits for it.
TRemoteFrame RemoteTestServer::CallBack(ServerSession& session, int fd, const ReplyBody& body, bool awaitAnswer) {
  ReplyMessage callback{.code = KORVEL_REMOTECALLBACK, .body = body};
  SendReply(fd, callback, ServerFault::None, !session.lan);
  if (!awaitAnswer) return TRemoteFrame();
  for (;;) {
    TRemoteFrame answer;
    if (!ReadRequest(fd, answer, !session.lan)) throw ConnectionGone{};
    const uint16_t code = answer.Code();
    // Called for its record of the request; the fault it returns is not applied here.
    TakeFault(code);
    if (code == REQUEST_CALLBACKRESPONSE) {
      std::lock_guard<std::mutex> guard(mutex_);
      ++run_[code];
      return answer;
    }
    // The client's handler asks something of the session meanwhile (a password).
    ReplyMessage reply;
    // Answer may change the pointer it is given, so it gets a local one.
    ServerSession* current = &session;
    Answer(current, answer, reply, fd);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++run_[code];
    }
    SendReply(fd, reply, ServerFault::None, !session.lan);
  }
}

// False means that the code is not handled here. Nothing has been read from the request then, so
// the handler looked up next starts at its first field.
bool RemoteTestServer::AnswerSessionRequest(ServerSession& session, TRemoteFrame& request, ReplyMessage& reply) {
  ReplyBody& out = reply.body;
  TDataSession& local = session.local;
  uint32_t handle = 0;
  // Reads the handle as the request's first field, so it must be called before other fields are
  // read. An unknown handle raises, which Answer turns into an error reply.
  auto directory = [&]() -> TDataDirectory& {
    handle = request.ReadNumber<uint32_t>();
    auto found = session.directories.find(handle);
    if (found == session.directories.end()) RaiseErrorWithContext(KORVEL_REMOTEINVDB, ErrorContext{});
    return *found->second;
  };
  switch (request.Code()) {
    case REQUEST_SESSIONPARAMS: {
      std::vector<std::string> fields;
      while (request.Remaining() > 0) fields.emplace_back(request.ReadBytes());
      // The count must fit the version this server reports: 32400 expects six fields, while 0
      // expects five.
      const bool withProtocol = options_.serverVersion >= 30400;
      if (fields.size() != (withProtocol ? 6u : 5u)) RaiseErrorWithContext(KORVEL_REMOTEINVREQUEST, ErrorContext{});
      // An empty field reads as 0, because indexing a string at its end gives a null character.
      // Three of the parameters are applied; the others are only recorded for the test to inspect.
      local.SetForceBufferFlush(fields[0][0] != 0);
      local.SetStrictChangeDetection(fields[1][0] != 0);
      local.SetLockRetryCount(static_cast<uint8_t>(fields[2][0]));
      std::lock_guard<std::mutex> guard(mutex_);
      paramFields_ = fields;
      return true;
    }
    case REQUEST_ADDPASSWORD: local.AddPassword(request.ReadText()); return true;
    case REQUEST_DELPASSWORD: local.RemovePassword(request.ReadText()); return true;
    case REQUEST_DELALLPASSWORDS: local.RemoveAllPasswords(); return true;
    case REQUEST_OPENDATADIR: {
      const std::string name = request.ReadText();
      const std::string folder = options_.dataFolder + "/" + name;
      // An empty name or one with a slash gets the same answer as a folder that does not exist.
      // The name goes back in the texts, so the client's error can quote it.
      if (name.empty() || name.find('/') != std::string::npos || !FolderExists(folder)) {
        reply.code = KORVEL_REMOTENODB;
        ErrorTexts(out, name);
        return true;
      }
      // Each open gets a new handle, even for a folder that is already open.
      handle = session.nextHandle++;
      session.directories[handle] = local.OpenDirectory(name, platform::LinuxPathToWin(folder), false);
      out.Number<uint32_t>(handle);
      return true;
    }
    case REQUEST_CLOSEDATADIR: {
      TDataDirectory& dir = directory();
      // The map holds only a pointer, so the reference stays valid after the erase until the
      // session closes the directory.
      session.directories.erase(handle);
      local.CloseDirectory(&dir, false);
      return true;
    }
    case REQUEST_TABLEEXISTS: {
      TDataDirectory& dir = directory();
      const std::string name = request.ReadText();
      const bool inMemory = request.ReadNumber<uint8_t>() != 0;
      out.Number<uint8_t>(dir.TableExists(name, inMemory) ? 1 : 0);
      return true;
    }
    // False runs the transaction for real on this side, whereas true would mean that it has
    // already been run.
    case REQUEST_STARTTXN: directory().StartTransaction(false); return true;
    case REQUEST_COMMITTXN: {
      TDataDirectory& dir = directory();
      // The two flags must be read in the order they were sent; Commit(true, false, false) on the
      // client arrives as 1 and then 0.
      const bool end = request.ReadNumber<uint8_t>() != 0;
      const bool flush = request.ReadNumber<uint8_t>() != 0;
      dir.Commit(end, flush, false);
      return true;
    }
    case REQUEST_ROLLBACKTXN: directory().Rollback(false); return true;
    default:
      return false;
  }
}

}  // namespace korvel::test
