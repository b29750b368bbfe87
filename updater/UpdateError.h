#pragma once
// UpdateError: a failure that ends the update with the error's message box; what the
// message says is the system's own text (GBK).

#include <stdexcept>
#include <string>

namespace updater {

class UpdateError : public std::runtime_error {
 public:
  explicit UpdateError(const std::string& gbkMessage) : std::runtime_error(gbkMessage) {}
};

}  // namespace updater
