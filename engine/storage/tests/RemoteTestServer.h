#pragma once
// A small engine server for the remote client's tests: it listens on 127.0.0.1 in a
// thread of the test, speaks the engine protocol and answers each request from local
// sessions over a data folder (each subfolder is a database): the session and
// directory requests itself, the others through the handlers that files of handlers
// register (RemoteServerHandlers.h). It keeps sessions by id across reconnects and can
// break one reply on purpose.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/RemoteFrame.h"

namespace korvel::test {

struct ReplyMessage;
struct ReplyBody;
struct ServerSession;

constexpr uint16_t kUnknownResultCode = 12345;

// Ways to break the answer to one chosen request.
enum class ServerFault {
  None,
  CloseBeforeRunning,   // reads the request, closes without running it
  CloseAfterRunning,    // runs it, closes without answering
  CloseAfterHeader,     // sends the reply's header only, then closes
  TruncatedReply,       // sends all but the last byte, then closes
  TotalNine,            // a header whose total is 9
  TotalHuge,            // a header whose total is 0xFFFFFFF0
  BodyLengthOffByOne,   // body length one more than total - 10
  BadZlib,              // a body that is no zlib stream (Internet transport)
  FieldPastEnd,         // the first field's length runs past the message
  ShortFixedField,      // every number field one byte short
  UnknownResult,        // result kUnknownResultCode with empty context texts
  StallMidFrame,        // sends part of the reply and stays silent
  NeverAnswer,          // reads the request and stays silent
  CallbackForOtherCursor,  // calls back for a cursor id one above the request's first field
  CallbackForOtherStatement,  // a statement's status callback for the handle one above the first field
  CallbackUnasked,      // a cursor's progress callback instead of running the request (LOGIN serves none)
  OversizedInflation,   // a compressed body that inflates past 1 GiB (Internet transport)
};

struct ServerOptions {
  std::string dataFolder;        // Linux path; subfolders are the databases
  int64_t serverVersion = 32400; // 0: the connect reply names no version (30300)
  int64_t minimumClientVersion = 0;
  std::string user = "admin";
  std::string password = "secret";
};

class RemoteTestServer {
 public:
  explicit RemoteTestServer(ServerOptions options);
  ~RemoteTestServer();

  int Port() const { return port_; }
  // Stops listening and serving and waits for the serving thread; the counts stay.
  void Stop();
  // A loopback port on which nobody listens any more.
  static int StoppedPort();
  // Breaks the answers to `times` requests with this code, from the `occurrence`-th
  // one (counted from 1) still to come.
  void InjectFault(uint16_t code, ServerFault fault, int occurrence = 1, int times = 1);
  // Before running the next request with this code, calls the client back with each
  // body in turn (result 11284), awaiting an answer where asked.
  struct InjectedCallback {
    std::string body;
    bool awaitAnswer = false;
  };
  void InjectCallbacks(uint16_t code, std::vector<InjectedCallback> callbacks);
  // The bodies of the answers to injected callbacks, in order.
  std::vector<std::string> CallbackAnswers();
  // Codes of the requests received, in order, also those that were not answered.
  std::vector<uint16_t> Received();
  int CountReceived(uint16_t code);
  // How often a request with this code was run.
  int CountRun(uint16_t code);
  // Waits until a request with this code has run `count` times (one that gets no reply
  // may still be on its way); false when that does not happen within seconds.
  bool WaitRun(uint16_t code, int count);
  // The last request with this code as it arrived, header and body.
  std::vector<uint8_t> LastMessage(uint16_t code);
  // The fields of the last session parameters received.
  std::vector<std::string> SessionParamFields();
  int ConnectionCount() const { return connections_; }

 private:
  void Serve();
  void ServeConnection(int fd);
  void ServeRequests(int fd);
  // Sends the callbacks injected for the request's code; false when the client went.
  bool SendInjectedCallbacks(int fd, uint16_t code, bool compressed);
  bool ReadRequest(int fd, TRemoteFrame& request, bool inflate);
  // Notes the request and hands out the fault injected for it, if any.
  ServerFault TakeFault(uint16_t code);
  int CountReceivedLocked(uint16_t code) const;
  // Runs the request; false when no reply is to be sent (LOGOUT).
  bool Answer(ServerSession*& session, TRemoteFrame& request, ReplyMessage& reply, int fd);
  // Session and directory requests; false for a code they do not know.
  bool AnswerSessionRequest(ServerSession& session, TRemoteFrame& request, ReplyMessage& reply);
  // Sends a callback and returns the client's answer, serving its other requests.
  TRemoteFrame CallBack(ServerSession& session, int fd, const ReplyBody& body, bool awaitAnswer);
  void SendReply(int fd, ReplyMessage& reply, ServerFault fault, bool compress);

  ServerOptions options_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<uint16_t> received_;
  std::map<uint16_t, int> run_;
  std::vector<std::string> paramFields_;
  std::map<uint16_t, std::vector<uint8_t>> lastMessages_;
  uint16_t callbackCode_ = 0;
  std::vector<InjectedCallback> callbacks_;
  std::vector<std::string> callbackAnswers_;
  uint16_t faultCode_ = 0;
  ServerFault fault_ = ServerFault::None;
  int faultOccurrence_ = 0;
  int faultTimes_ = 0;
  std::map<uint32_t, std::unique_ptr<ServerSession>> sessions_;
  uint32_t nextSessionId_ = 1000;
};

}  // namespace korvel::test
