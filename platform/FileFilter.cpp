#include "platform/FileFilter.h"

namespace platform {

namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

// "|" and ";" are ASCII bytes below 0x40, so they never occur as a GBK trail byte and
// a byte-wise split cannot cut a character.
std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<FileFilter> filters;
  if (filter.empty()) return filters;
  std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter entry{parts[i], {}};
    for (std::string& pattern : Split(parts[i + 1], ';'))
      if (!pattern.empty()) entry.patterns.push_back(std::move(pattern));
    filters.push_back(std::move(entry));
  }
  return filters;
}

}  // namespace platform
