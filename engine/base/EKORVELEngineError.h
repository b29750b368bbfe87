#pragma once
// EKORVELEngineError: the one exception through which every engine failure reaches a
// program. It copies the code, the formatted message and every context item of the
// last-error record when it is created, so later raises cannot change it.

#include <cstdint>
#include <exception>
#include <stdexcept>

#include "platform/errors/EDatabaseError.h"
#include <string>

namespace korvel {

class EKORVELEngineError : public platform::EDatabaseError {
 public:
  // Builds the exception from the last-error record for `code`.
  explicit EKORVELEngineError(uint16_t code);

  uint16_t ErrorCode;
  int32_t OSErrorCode;
  int32_t SocketErrorCode;
  std::string ErrorServer;
  std::string ErrorUser;
  std::string ErrorDatabase;
  std::string ErrorTable;
  std::string ErrorField;
  std::string ErrorIndex;
  std::string ErrorMessage;
};

// Creates the exception for `code` from the last-error record and throws it.
[[noreturn]] void RaiseEngineError(uint16_t code);

// The engine code of a caught exception: its ErrorCode for an engine error, 11047
// (an operating-system error the engine cannot name) for anything else.
uint16_t ErrorCodeOf(const std::exception& e);
uint16_t ErrorCodeOf(std::exception_ptr e);

}  // namespace korvel
