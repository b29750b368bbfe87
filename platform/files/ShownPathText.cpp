/*
 * Show replaces the inner path and its shown text together, so Inner compares against the latest
 * pair.
 */
#include "platform/files/ShownPathText.h"

#include <utility>

#include "platform/files/ShownPath.h"

namespace platform {

const std::string& ShownPathText::Show(std::string inner) {
  inner_ = std::move(inner);
  shown_ = ShownPath(inner_);
  return shown_;
}

}  // namespace platform
