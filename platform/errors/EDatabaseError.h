#pragma once
// EDatabaseError: the base of every error a dataset, a field or the engine raises to a
// program. Dataset code catches it to offer the error events their retry or abort.

#include <stdexcept>
#include <string>

namespace platform {

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
