#pragma once
// TcpSocket: a blocking TCP client connection with time-outs, the stand-in for the
// Windows client socket and its stream. Connecting and every wait for data are bounded
// by poll; sending writes whole pieces and never raises SIGPIPE on a closed peer.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Resolves `host` (a name or a dotted address) with `service` (a port number or a
  // service name) and connects within `timeoutMs`. False on any failure, with the
  // system's error code in LastError().
  bool Connect(const std::string& host, const std::string& service, int timeoutMs);
  bool Connected() const { return fd_ >= 0; }
  void Close();

  // Writes the bytes in pieces of at most `maxPiece`; the count written, which is less
  // than `length` when the connection failed on the way.
  size_t Send(const uint8_t* data, size_t length, size_t maxPiece);

  enum class WaitResult { Readable, TimedOut, Failed };
  // Waits until data (or the peer's close) can be read, at most `timeoutMs`.
  WaitResult WaitReadable(int timeoutMs);
  // Reads what has arrived, at most `length` bytes: the count, 0 when the peer closed,
  // -1 on failure.
  long Receive(uint8_t* data, size_t length);

  int LastError() const { return lastError_; }

 private:
  int fd_ = -1;
  int lastError_ = 0;
};

}  // namespace platform
