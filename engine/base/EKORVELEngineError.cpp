/*
 * Turns an engine code and the last-error record into one exception, and a caught exception back
 * into a code. The record is read while the exception is constructed, so its context must be set
 * before RaiseEngineError is called.
 */
#include "engine/base/EKORVELEngineError.h"

#include <cstdlib>

#include "engine/base/EngineErrors.h"

namespace korvel {
namespace {
std::string ExceptionText(uint16_t code) {
  return "KORVEL Engine Error # " + std::to_string(code) + " " + GetEngineErrorMessage(code);
}

// Only a key violation sets a kind and a table; other codes leave both at their defaults.
platform::LayerFault FaultOfCode(uint16_t code, std::string text) {
  platform::LayerFault fault;
  fault.detail = std::move(text);
  if (code == KORVEL_KEYVIOL) {
    fault.kind = platform::FaultKind::Duplicate;
    fault.table = GetErrorContext(kContextTable);
  }
  return fault;
}
}  // namespace

// strtol gives 0 for an empty or non-numeric context item, so the two system codes are then 0.
EKORVELEngineError::EKORVELEngineError(uint16_t code)
    : platform::EDatabaseError(ExceptionText(code)),
      platform::CarriesFault(FaultOfCode(code, ExceptionText(code))),
      ErrorCode(code),
      OSErrorCode(static_cast<int32_t>(std::strtol(GetErrorContext(kContextOSError).c_str(), nullptr, 10))),
      SocketErrorCode(static_cast<int32_t>(std::strtol(GetErrorContext(kContextSocketError).c_str(), nullptr, 10))),
      ErrorServer(GetErrorContext(kContextServer)),
      ErrorUser(GetErrorContext(kContextUser)),
      ErrorDatabase(GetErrorContext(kContextDatabase)),
      ErrorTable(GetErrorContext(kContextTable)),
      ErrorField(GetErrorContext(kContextField)),
      ErrorIndex(GetErrorContext(kContextIndex)),
      ErrorMessage(GetErrorContext(kContextMessage)) {}

void RaiseEngineError(uint16_t code) { throw EKORVELEngineError(code); }

uint16_t ErrorCodeOf(const std::exception& e) {
  // The pointer form of the cast gives null for a foreign exception instead of throwing.
  if (auto* engine = dynamic_cast<const EKORVELEngineError*>(&e)) return engine->ErrorCode;
  return KORVEL_OSUNKNOWN;
}

uint16_t ErrorCodeOf(std::exception_ptr e) {
  // An empty pointer holds no engine error; rethrowing it would be undefined.
  if (!e) return KORVEL_OSUNKNOWN;
  // An exception_ptr can't be inspected directly, so it is rethrown and caught here.
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ErrorCodeOf(ex);
  } catch (...) {
    return KORVEL_OSUNKNOWN;
  }
}

}  // namespace korvel
