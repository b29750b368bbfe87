#pragma once
// EDBEngineError: what the Paradox layer raises. Besides the message it carries the
// engine's error code, so that a program can tell a key violation (the row's key is
// in the table already) from other failures, as the programs' row copies do.

#include <string>

#include "platform/errors/EDatabaseError.h"

namespace platform {

// Error codes of the Paradox layer.
constexpr int kDbiKeyViolation = 0x2601;     // the record's key is in the table already
constexpr int kDbiFileDamaged = 0x2102;      // a table file is cut short or inconsistent
constexpr int kDbiNoSuchTable = 0x2729;      // the table's data file is not in the folder
constexpr int kDbiTableExists = 0x2C05;      // Create Table of a table that is there
constexpr int kDbiInvalidRequest = 0x2E01;   // a statement or name the layer does not take
constexpr int kDbiWriteFailed = 0x2104;      // a table file could not be written or moved

class EDBEngineError : public EDatabaseError {
 public:
  EDBEngineError(int errorCode, const std::string& message) : EDatabaseError(message), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

[[noreturn]] inline void RaiseParadoxError(int errorCode, const std::string& message) {
  throw EDBEngineError(errorCode, message);
}

}  // namespace platform
