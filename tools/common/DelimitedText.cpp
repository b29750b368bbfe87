#include "tools/common/DelimitedText.h"

namespace tools {

namespace {

constexpr char kQuote = '"';

// Blanks and control characters (bytes 1 to 32); bytes above 127 are item bytes.
bool IsItemBreak(std::string_view text, size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  return c >= 1 && c <= ' ';
}

size_t SkipItemBreaks(std::string_view text, size_t at) {
  while (at < text.size() && IsItemBreak(text, at)) ++at;
  return at;
}

// The quoted item starting at `at` (on the opening quote); `at` ends past the closing
// quote, or at the end when there is none.
std::string QuotedItem(std::string_view text, size_t& at) {
  std::string item;
  ++at;
  while (at < text.size()) {
    if (text[at] == kQuote) {
      if (at + 1 < text.size() && text[at + 1] == kQuote) {
        item += kQuote;
        at += 2;
        continue;
      }
      ++at;
      break;
    }
    item += text[at++];
  }
  return item;
}

}  // namespace

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> items;
  size_t at = SkipItemBreaks(text, 0);
  while (at < text.size()) {
    if (text[at] == kQuote) {
      items.push_back(QuotedItem(text, at));
    } else {
      const size_t begin = at;
      while (at < text.size() && !IsItemBreak(text, at) && text[at] != delimiter) ++at;
      items.emplace_back(text.substr(begin, at - begin));
    }
    at = SkipItemBreaks(text, at);
    if (at < text.size() && text[at] == delimiter) {
      if (at + 1 == text.size()) items.emplace_back();
      at = SkipItemBreaks(text, at + 1);
    }
  }
  return items;
}

}  // namespace tools
