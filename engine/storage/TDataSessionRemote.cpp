// TDataSession's remote client: connecting and reconnecting, login and logout, the
// session parameters, sending a request and receiving its reply with one retry, the
// error reply and the trace.

#include <unistd.h>

#include <chrono>
#include <string>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/OSCalls.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataSession.h"
#include "platform/errors/EAbort.h"
#include "platform/system/TcpSocket.h"

namespace korvel {
namespace {

// The version a server that names none is taken to have, and the first that knows the
// lock protocol.
constexpr int64_t kOldestServerVersion = 30300;
constexpr int64_t kLockProtocolServerVersion = 30400;
// Login rejections after which the client gives up: of the handler's data (release
// 3.12), of any data (release 3.24).
constexpr int kLoginRejections312 = 4;
constexpr int kLoginRejections324 = 3;

using Clock = std::chrono::steady_clock;

std::string MillisecondsSince(Clock::time_point start) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void WipeText(std::string& text) {
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

}  // namespace

std::string TDataSession::GetServerName() const { return !remoteHost_.empty() ? remoteHost_ : remoteAddress_; }

void TDataSession::SetLoginHandler(TRemoteLoginHandler handler, void* owner) {
  loginHandler_ = handler;
  loginOwner_ = owner;
}

void TDataSession::SetTraceHandler(TRemoteTraceHandler handler, void* owner) {
  traceHandler_ = handler;
  traceOwner_ = owner;
}

void TDataSession::Trace(const std::string& line) {
  if (!trace_ || traceHandler_ == nullptr) return;
  try {
    traceHandler_(traceOwner_, line);
  } catch (...) {
    // A failing trace handler must not break the request it reports on.
  }
}

void TDataSession::SetRemoteLogin(std::string_view user, std::string_view password) {
  if (connected_) return;
  WipeLoginData();
  remoteUser_ = user.substr(0, std::min(user.size(), kMaxShortString));
  remotePassword_ = password.substr(0, std::min(password.size(), kMaxShortString));
}

void TDataSession::WipeLoginData() {
  WipeText(remoteUser_);
  WipeText(remotePassword_);
}

// --- Connection -------------------------------------------------------------------------

void TDataSession::Connect() {
  if (connected_) return;
  sessionId_ = 0;
  OpenConnection(false);
}

void TDataSession::Reconnect() {
  if (connected_) return;
  // The reconnect exchange builds its own request: keep the one to be sent again.
  TRemoteFrame pending = request_;
  try {
    OpenConnection(true);
  } catch (...) {
    request_ = std::move(pending);
    throw;
  }
  request_ = std::move(pending);
}

void TDataSession::EnsureConnected() {
  if (!connected_) Reconnect();
}

void TDataSession::OpenConnection(bool reconnecting) {
  const Clock::time_point start = Clock::now();
  try {
    socket_ = std::make_unique<platform::TcpSocket>();
    const std::string port = std::to_string(remotePort_);
    if (!socket_->Connect(GetServerName(), remoteService_.empty() ? port : remoteService_, timeoutMs_)) {
      SetLastSocketError(socket_->LastError());
      RaiseConnectionLost();
    }
    connected_ = true;
    std::string line = reconnecting ? "Re-connection to " : "Connection to ";
    line += remoteService_.empty() ? "port " + port : "service " + remoteService_;
    Trace(line + " at host " + GetServerName() + " completed in " + MillisecondsSince(start) + " msecs");
    ExchangeConnectParams(reconnecting);
  } catch (...) {
    connecting_ = false;
    Disconnect();
    RaiseErrorWithContext(KORVEL_REMOTECONNECT, ErrorContext{.server = GetServerName()});
  }
}

void TDataSession::ExchangeConnectParams(bool reconnecting) {
  // Both ways uncompressed while connecting.
  connecting_ = true;
  request_.Begin(reconnecting ? REQUEST_RECONNECT : REQUEST_CONNECTPARAMS);
  request_.WriteNumber<int64_t>(EngineVersionNumber());
  if (reconnecting) {
    request_.WriteNumber<uint32_t>(sessionId_);
    request_.WriteNumber<uint8_t>(lan_ ? 1 : 0);
  } else {
    request_.WriteNumber<uint8_t>(lan_ ? 1 : 0);
    request_.WriteText(LocalComputerName() + std::to_string(::getpid()));
  }
  request_.Finish(false);
  SendRequest();
  ReceiveReply();
  connecting_ = false;
  if (reply_.Code() != KORVEL_NONE) RaiseReplyError();
  if (reconnecting) return;
  sessionId_ = reply_.ReadNumber<uint32_t>();
  serverVersion_ = reply_.Remaining() >= 4 ? reply_.ReadNumber<int64_t>() : kOldestServerVersion;
}

void TDataSession::Disconnect() {
  if (socket_) socket_->Close();
  socket_.reset();
  connected_ = false;
}

// --- Login and logout -------------------------------------------------------------------

bool TDataSession::AskLoginData() {
  return loginHandler_ != nullptr &&
         loginHandler_(loginOwner_, remoteUser_, kMaxShortString, kMaxShortString, remotePassword_);
}

void TDataSession::Login() {
  EnsureConnected();
  bool given = !remoteUser_.empty() && !remotePassword_.empty();
  int rejections = 0;
  for (;;) {
    if (!given && !AskLoginData()) {
      Disconnect();
      if (IsRelease324()) platform::Abort();
      RaiseErrorWithContext(KORVEL_REMOTECONNECT, ErrorContext{.server = GetServerName(), .user = remoteUser_});
    }
    request_.Begin(REQUEST_LOGIN);
    request_.WriteText(remoteUser_);
    request_.WriteText(remotePassword_);
    request_.Finish(Compressing());
    try {
      SendRequest();
      request_.Wipe();
    } catch (...) {
      request_.Wipe();
      throw;
    }
    ReceiveReplyServingNone();
    if (reply_.Code() == KORVEL_NONE) {
      loggedIn_ = true;
      return;
    }
    if (reply_.Code() != KORVEL_REMOTEINVLOGIN) {
      Disconnect();
      RaiseReplyError();
    }
    // Rejected login data are cleared and the handler is asked; release 3.12 counts
    // only the handler's rejections.
    if (IsRelease324() || !given) ++rejections;
    WipeLoginData();
    given = false;
    if (rejections >= (IsRelease324() ? kLoginRejections324 : kLoginRejections312)) {
      Disconnect();
      RaiseReplyError();
    }
  }
}

void TDataSession::Logout() {
  if (connected_) {
    request_.Begin(REQUEST_LOGOUT);
    request_.Finish(Compressing());
    try {
      SendRequest();
    } catch (...) {
      try {
        Reconnect();
        SendRequest();
      } catch (...) {
        // The server forgets a session that went away; nothing is left to undo here.
      }
    }
    Disconnect();
  }
  loggedIn_ = false;
}

void TDataSession::SendSessionParams() {
  BeginRequest(REQUEST_SESSIONPARAMS);
  request_.WriteNumber<uint8_t>(forceBufferFlush_ ? 1 : 0);
  request_.WriteNumber<uint8_t>(strictChangeDetection_ ? 1 : 0);
  request_.WriteNumber<uint8_t>(lockRetryCount_);
  request_.WriteNumber<uint16_t>(lockWaitTime_);
  if (serverVersion_ >= kLockProtocolServerVersion) request_.WriteNumber<uint8_t>(lockProtocol_);
  request_.WriteNumber<uint16_t>(progressSteps_);
  RunRequest();
}

void TDataSession::SendParamsIfLoggedIn() {
  if (remote_ && loggedIn_) SendSessionParams();
}

// --- One request ------------------------------------------------------------------------

void TDataSession::BeginRequest(uint16_t code) {
  EnsureConnected();
  request_.Begin(code);
  requestRepeatable_ = RemoteRequestRepeatable(code);
}

void TDataSession::FinishRequest() { request_.Finish(Compressing()); }

void TDataSession::RunRequest() {
  FinishRequest();
  Exchange();
  CheckReply();
}

void TDataSession::SendRequest() {
  const Clock::time_point start = Clock::now();
  const size_t total = request_.Total();
  const size_t sent = socket_ ? socket_->Send(request_.Data(), total, kFramePieceSize) : 0;
  if (sent != total) {
    if (socket_) SetLastSocketError(socket_->LastError());
    Disconnect();
    RaiseConnectionLost();
  }
  Trace("Send request - Code: " + RemoteRequestName(request_.Code()) + " Size: " + std::to_string(total) +
        " Total Time: " + MillisecondsSince(start) + " msecs");
}

void TDataSession::ReadExactly(uint8_t* to, size_t length, bool endlessFirstWait) {
  size_t got = 0;
  bool first = true;
  while (got < length) {
    if (!connected_ || !socket_) RaiseConnectionLost();
    platform::TcpSocket::WaitResult wait = socket_->WaitReadable(timeoutMs_);
    // A server may work long on a statement before it answers: while connected, the
    // start of a reply is waited for without end. Within a reply, and for the connect
    // exchange, a silent slice means the connection is gone.
    if (wait == platform::TcpSocket::WaitResult::TimedOut && first && endlessFirstWait && !connecting_) continue;
    if (wait != platform::TcpSocket::WaitResult::Readable) RaiseConnectionLost();
    size_t piece = std::min(length - got, kFramePieceSize);
    long count = socket_->Receive(to + got, piece);
    if (count <= 0) RaiseConnectionLost();
    got += static_cast<size_t>(count);
    first = false;
  }
}

void TDataSession::ReceiveReply() {
  const Clock::time_point start = Clock::now();
  try {
    uint8_t* buffer = reply_.Reserve(kFrameHeaderSize);
    ReadExactly(buffer, 4, true);
    const uint32_t total = ReadFrameTotal(buffer);
    if (total < kFrameHeaderSize || total > kMaxFrameTotal) RaiseConnectionLost();
    // The buffer grows as the bytes arrive, never ahead of them on a claimed length.
    size_t got = 4;
    while (got < total) {
      const size_t piece = std::min<size_t>(total - got, kFramePieceSize);
      buffer = reply_.Reserve(got + piece);
      ReadExactly(buffer + got, piece, false);
      got += piece;
    }
    if (!reply_.Decode(Compressing())) RaiseConnectionLost();
  } catch (...) {
    Disconnect();
    throw;
  }
  Trace("Receive reply - Code: " + (reply_.Code() == 0 ? std::string("KORVEL_NONE") : GetErrorCodeName(reply_.Code())) +
        " Size: " + std::to_string(reply_.Total()) + " Total Time: " + MillisecondsSince(start) + " msecs");
}

void TDataSession::Exchange() { Exchange(nullptr); }

void TDataSession::Exchange(const std::function<void()>& serveCallback) {
  // Callback answers and the requests of the handlers they call reuse the request
  // buffer: a second sending needs its own copy of the request and of its kind.
  const bool repeatable = requestRepeatable_;
  const TRemoteFrame saved = serveCallback ? request_ : TRemoteFrame();
  bool sentWhole = false;
  try {
    SendRequest();
    sentWhole = true;
    ReceiveServingCallbacks(serveCallback);
    return;
  } catch (const EKORVELEngineError& e) {
    // Only a lost connection is worth a second try, and only for a request whose
    // second run cannot do anything twice.
    if (e.ErrorCode != KORVEL_REMOTECOMMLOST || (sentWhole && !repeatable)) throw;
  }
  if (serveCallback) request_ = saved;
  Reconnect();
  SendRequest();
  ReceiveServingCallbacks(serveCallback);
}

void TDataSession::ReceiveReplyServingNone() {
  ReceiveReply();
  if (reply_.Code() != KORVEL_REMOTECALLBACK) return;
  Disconnect();
  RaiseErrorWithContext(KORVEL_REMOTECALLBACKERR, ErrorContext{.server = GetServerName()});
}

void TDataSession::ReceiveServingCallbacks(const std::function<void()>& serveCallback) {
  if (!serveCallback) {
    ReceiveReplyServingNone();
    return;
  }
  ReceiveReply();
  while (reply_.Code() == KORVEL_REMOTECALLBACK) {
    try {
      serveCallback();
    } catch (...) {
      Disconnect();
      throw;
    }
    ReceiveReply();
  }
}

void TDataSession::BeginCallbackAnswer() { request_.Begin(REQUEST_CALLBACKRESPONSE); }

void TDataSession::AnswerCallback(bool yes) {
  BeginCallbackAnswer();
  request_.WriteNumber<uint8_t>(yes ? 1 : 0);
  SendCallbackAnswer();
}

void TDataSession::SendCallbackAnswer() {
  request_.Finish(Compressing());
  SendRequest();
}

void TDataSession::CheckReply() {
  if (reply_.Code() != KORVEL_NONE) RaiseReplyError();
}

void TDataSession::RaiseReplyError() {
  const uint16_t code = reply_.Code();
  std::string texts[6];
  for (std::string& text : texts) text = reply_.ReadText();
  RaiseErrorWithContext(code, ErrorContext{.server = GetServerName(),
                                           .user = texts[0],
                                           .database = texts[1],
                                           .table = texts[2],
                                           .field = texts[3],
                                           .index = texts[4],
                                           .message = texts[5]});
}

void TDataSession::RaiseConnectionLost() {
  RaiseErrorWithContext(KORVEL_REMOTECOMMLOST, ErrorContext{.server = GetServerName()});
}

}  // namespace korvel
