#include "stats/NotesText.h"

namespace stats {

std::string TakeFilledNotes(std::string& notes, const std::function<std::string(int column)>& valueOf) {
  // "<" and ">" are never the trail byte of a GBK character: a byte search finds them.
  std::string filled;
  for (int column = 0;; ++column) {
    const size_t open = notes.find('<');
    if (open == std::string::npos) break;
    filled += notes.substr(0, open) + valueOf(column);
    // Every "<" is one appendix column, as the definition counts them: a ">" closes
    // the placeholder only when no other "<" comes first.
    const size_t close = notes.find('>', open + 1);
    const size_t next = notes.find('<', open + 1);
    const bool closed = close != std::string::npos && (next == std::string::npos || close < next);
    notes.erase(0, closed ? close + 1 : open + 1);
  }
  return filled;
}

}  // namespace stats
