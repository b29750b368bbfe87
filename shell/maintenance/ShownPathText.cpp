/*
 * Keeps the result in a member, so the returned reference outlives the call; the next Show
 * overwrites it.
 */
#include "shell/maintenance/ShownPathText.h"

#include <utility>

#include "platform/files/ShownPath.h"

namespace shell {

const std::string& ShownPathText::Show(std::string inner) {
  inner_ = std::move(inner);
  shown_ = platform::ShownPath(inner_);
  return shown_;
}

}  // namespace shell
