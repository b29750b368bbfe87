#include "platform/dialogs/FileFilter.h"

namespace platform {

namespace {

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The patterns a description names in brackets at its end, as the dialog compares
// them: without letter case, in order. None when it ends in no brackets.
std::vector<std::string> BracketedPatterns(std::string_view description) {
  std::vector<std::string> patterns;
  const size_t open = description.rfind('(');
  if (open == std::string_view::npos || !description.ends_with(')')) return patterns;
  std::string pattern;
  for (char c : description.substr(open + 1, description.size() - open - 2)) {
    if (c == ';' || c == ',' || c == ' ') {
      if (!pattern.empty()) patterns.push_back(AsciiLower(pattern));
      pattern.clear();
    } else {
      pattern += c;
    }
  }
  if (!pattern.empty()) patterns.push_back(AsciiLower(pattern));
  return patterns;
}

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

// "(" and ")" are ASCII bytes below 0x40 as well.
std::string FilterLabel(const FileFilter& filter) {
  std::string patterns;
  std::vector<std::string> compared;
  for (const std::string& pattern : filter.patterns) {
    patterns += (patterns.empty() ? "" : " ") + pattern;
    compared.push_back(AsciiLower(pattern));
  }
  const std::vector<std::string> named = BracketedPatterns(filter.description);
  if (!named.empty() && named == compared)
    return filter.description.substr(0, filter.description.rfind('(')) + "(" + patterns + ")";
  return filter.description + " (" + patterns + ")";
}

}  // namespace platform
