#pragma once
// A path in an edit box. The box shows it as the user knows it (ShownPath:
// "/home/u/Backup" or a set drive's "A:\"), never in the program's inner Windows form,
// while the program keeps the inner form it had: what the box gives back is that inner
// path as long as the user left the text as shown, else the text as the user typed it.
// So a setting or a record stores what it stored before whenever the user only looked.

#include <string>

namespace platform {

class ShownPathText {
 public:
  // The text for the box, remembering `inner` behind it.
  const std::string& Show(std::string inner);
  // The path the box's `text` stands for.
  std::string Inner(const std::string& text) const { return text == shown_ ? inner_ : text; }

 private:
  std::string inner_;
  std::string shown_;
};

}  // namespace platform
