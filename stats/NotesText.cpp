#include "stats/NotesText.h"

namespace stats {

std::string TakeFilledNotes(std::string& notes, const std::function<std::string(int column)>& valueOf) {
  // "<" and ">" are never the trail byte of a GBK character: a byte search finds them.
  std::string filled;
  for (int column = 0;; ++column) {
    const size_t open = notes.find('<');
    if (open == std::string::npos) break;
    filled += notes.substr(0, open) + valueOf(column);
    const size_t close = notes.find('>', open + 1);
    notes.erase(0, close == std::string::npos ? open + 1 : close + 1);
    if (close == std::string::npos) break;
  }
  return filled;
}

}  // namespace stats
