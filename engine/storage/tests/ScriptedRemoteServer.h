#pragma once
// Test helper: an engine server that answers from a script of hand-written replies, to
// check how the client decodes them. It accepts one connection on 127.0.0.1, answers
// the connect request (session id 7 and the given server version; a version of 0 is
// left out, as the oldest servers do) and the login itself; the transport is the one
// the connect request names (after it, an Internet session's bodies travel
// compressed both ways), and then sends, for the n-th request after the login, the n-th entry of the
// script: the messages in order, each a result code and the body's fields (callbacks
// first, then the reply; an empty entry answers nothing, as for a callback's answer).
// It keeps every request it received after the login. A client that reconnects is
// refused: the server listens only until its one connection arrives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/EngineCompress.h"
#include "engine/storage/TDataSession.h"

namespace korvel::test {

// A remote session connected and logged in ("admin", "secret") to the server listening
// on that loopback port.
inline TDataSession* LoggedInSession(int port, bool lan = true) {
  TDataSession* session = CreateSession();
  session->SetRemote(true);
  session->SetRemotePort(port);
  session->SetRemoteTimeoutMilliseconds(2000);
  session->SetLANTransport(lan);
  session->SetRemoteLogin("admin", "secret");
  session->Connect();
  session->Login();
  return session;
}

// One message of the script: a result code and the body's fields, each written as a
// u32 length and its bytes.
struct ScriptedMessage {
  uint16_t code = 0;
  std::vector<std::string> fields;
};

// A field of the given little-endian number.
template <typename Number>
std::string NumberField(Number value) {
  std::string bytes;
  for (size_t i = 0; i < sizeof(Number); ++i) bytes.push_back(static_cast<char>(static_cast<uint64_t>(value) >> (8 * i)));
  return bytes;
}

// A received request: its code and its fields.
struct ScriptedRequest {
  uint16_t code = 0;
  std::vector<std::string> fields;
};

class ScriptedRemoteServer {
 public:
  ScriptedRemoteServer(int64_t serverVersion, std::vector<std::vector<ScriptedMessage>> script)
      : serverVersion_(serverVersion), script_(std::move(script)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 1);
    socklen_t size = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedRemoteServer() {
    const int listening = listenFd_.exchange(-1);  // still listening when no client came
    if (listening >= 0) ::shutdown(listening, SHUT_RDWR);
    if (connectionFd_ >= 0) ::shutdown(connectionFd_, SHUT_RDWR);
    thread_.join();
    if (listening >= 0) ::close(listening);
    if (connectionFd_ >= 0) ::close(connectionFd_);
  }

  int Port() const { return port_; }
  std::vector<ScriptedRequest> Requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    connectionFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connectionFd_ < 0) return;
    const int listening = listenFd_.exchange(-1);
    if (listening >= 0) ::close(listening);
    size_t next = 0;
    ScriptedRequest request;
    while (ReadRequest(request)) {
      if (request.code == 82) {  // connect: session id and version, uncompressed
        ScriptedMessage connected{0, {NumberField<uint32_t>(7)}};
        if (serverVersion_ != 0) connected.fields.push_back(NumberField<int64_t>(serverVersion_));
        Send(connected);
        compressed_ = request.fields.size() > 1 && request.fields[1] == std::string(1, '\0');
        continue;
      }
      if (request.code == 1) {  // login
        Send(ScriptedMessage{});
        continue;
      }
      {
        std::lock_guard<std::mutex> guard(mutex_);
        requests_.push_back(request);
      }
      // A request beyond the script finds the connection closed.
      if (next >= script_.size()) break;
      for (const ScriptedMessage& message : script_[next]) Send(message);
      ++next;
    }
    ::shutdown(connectionFd_, SHUT_RDWR);
  }

  bool ReadAll(uint8_t* to, size_t length) {
    size_t got = 0;
    while (got < length) {
      const ssize_t count = ::recv(connectionFd_, to + got, length - got, 0);
      if (count <= 0) return false;
      got += static_cast<size_t>(count);
    }
    return true;
  }

  static uint32_t U32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
  }

  bool ReadRequest(ScriptedRequest& request) {
    uint8_t header[10];
    if (!ReadAll(header, sizeof header) || U32(header) < sizeof header) return false;
    std::vector<uint8_t> body(U32(header) - sizeof header);
    if (!ReadAll(body.data(), body.size())) return false;
    if (compressed_) body = DecompressBuffer(body.data(), body.size());
    request.code = static_cast<uint16_t>(header[4] | header[5] << 8);
    request.fields.clear();
    for (size_t at = 0; at + 4 <= body.size();) {
      const uint32_t length = U32(body.data() + at);
      request.fields.emplace_back(reinterpret_cast<const char*>(body.data() + at + 4), length);
      at += 4 + length;
    }
    return true;
  }

  void Send(const ScriptedMessage& message) {
    std::string body;
    for (const std::string& field : message.fields) body += NumberField<uint32_t>(static_cast<uint32_t>(field.size())) + field;
    if (compressed_) {
      const ByteBuffer packed = CompressBuffer(reinterpret_cast<const uint8_t*>(body.data()), body.size());
      body.assign(packed.begin(), packed.end());
    }
    std::string bytes = NumberField<uint32_t>(static_cast<uint32_t>(10 + body.size())) + NumberField(message.code) +
                        NumberField<uint32_t>(static_cast<uint32_t>(body.size())) + body;
    ::send(connectionFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  int64_t serverVersion_;
  std::vector<std::vector<ScriptedMessage>> script_;
  bool compressed_ = false;
  std::atomic<int> listenFd_{-1};
  std::atomic<int> connectionFd_{-1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<ScriptedRequest> requests_;
};

}  // namespace korvel::test
