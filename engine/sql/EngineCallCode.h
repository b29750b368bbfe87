#pragma once
// Engine calls whose failures the datasets handle as codes: a raised error becomes its
// engine code (11047 for an error that is not the engine's), its text kept on request.

#include <cstdint>
#include <exception>
#include <string>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"

namespace korvel {

template <typename Call>
int32_t EngineCallCode(Call&& call, std::string* message = nullptr) {
  try {
    return static_cast<int32_t>(call());
  } catch (const std::exception& e) {
    if (message != nullptr) *message = e.what();
    return ErrorCodeOf(e);
  } catch (...) {
    return KORVEL_OSUNKNOWN;
  }
}

}  // namespace korvel
