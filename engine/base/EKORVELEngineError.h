#pragma once
// EKORVELEngineError: the one exception through which every engine failure reaches a
// program. It copies the code, the formatted message and every context item of the
// last-error record when it is created, so later raises cannot change it. It carries
// what the programs tell of it in their own words (platform/errors/RefusalText.h): a key
// that is in its table already names that table; any other failure is told by the
// engine's text.

#include <cstdint>
#include <exception>
#include <stdexcept>

#include <string>

#include "platform/errors/EDatabaseError.h"
#include "platform/errors/LayerFault.h"

namespace korvel {

class EKORVELEngineError : public platform::EDatabaseError, public platform::CarriesFault {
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
