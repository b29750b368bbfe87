#pragma once
// Test helper: the engine error code that an action raises, 0 when it raises none.

#include <cstdint>

#include "engine/base/EKORVELEngineError.h"

namespace korvel::testing {

template <typename F>
uint16_t RaisedCode(F action) {
  try {
    action();
  } catch (const EKORVELEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

}  // namespace korvel::testing
