#include "engine/base/EngineText.h"

#include <algorithm>

#include "platform/text/Gbk.h"

namespace korvel {

namespace {

// 0-based offset of the first occurrence of sub at or after `from` (a character
// start), npos when there is none.
size_t FindAtCharStart(std::string_view sub, std::string_view text, size_t from) {
  if (sub.empty()) return std::string_view::npos;
  for (size_t at = from; at + sub.size() <= text.size(); at += CharLengthAt(text, at)) {
    if (text.compare(at, sub.size(), sub) == 0) return at;
  }
  return std::string_view::npos;
}

}  // namespace

bool HasByteAboveAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

void SplitBySpaces(std::string_view text, std::vector<std::string>& list) {
  list.clear();
  std::string rest(text);
  while (!rest.empty()) list.push_back(NextToken(rest, " "));
}

std::string NextToken(std::string& text, std::string_view separator) {
  const size_t at = FindAtCharStart(separator, text, 0);
  std::string part;
  if (at == std::string::npos) {
    part.swap(text);
  } else {
    part = text.substr(0, at);
    text.erase(0, at + separator.size());
  }
  return part;
}

std::string PadLeft(std::string_view text, size_t length, char c) {
  std::string result(text);
  if (result.size() < length) result.insert(0, length - result.size(), c);
  return result;
}

std::string LeftStr(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

std::string RightStr(std::string_view text, size_t n) {
  return std::string(n >= text.size() ? text : text.substr(text.size() - n));
}

size_t LastPos(std::string_view sub, std::string_view text) {
  size_t last = 0;
  for (size_t at = FindAtCharStart(sub, text, 0); at != std::string_view::npos;
       at = FindAtCharStart(sub, text, at + CharLengthAt(text, at)))
    last = at + 1;
  return last;
}

// Only single-byte characters equal to c are removed: a lead or trail byte of a
// two-byte character that happens to equal c stays, so no character is cut in half.
void TrimCharLeft(std::string& text, char c) {
  size_t at = 0;
  while (at < text.size() && text[at] == c && CharLengthAt(text, at) == 1) ++at;
  text.erase(0, at);
}

void TrimCharRight(std::string& text, char c) {
  // Where the trailing run of single-byte c characters starts (found from the front,
  // as only a forward walk tells a trail byte from a character of its own).
  size_t keep = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharLengthAt(text, at);
    at += length;
    if (length != 1 || text[at - 1] != c) keep = at;
  }
  text.erase(keep);
}

void TrimChar(std::string& text, char c) {
  TrimCharRight(text, c);
  TrimCharLeft(text, c);
}

size_t StrPosition(std::string_view sub, std::string_view text) {
  const size_t at = FindAtCharStart(sub, text, 0);
  return at == std::string_view::npos ? 0 : at + 1;
}

size_t StrOccurrences(std::string_view sub, std::string_view text) {
  size_t count = 0;
  for (size_t at = FindAtCharStart(sub, text, 0); at != std::string_view::npos;
       at = FindAtCharStart(sub, text, at + sub.size()))
    ++count;
  return count;
}

size_t ReplacedLength(std::string_view sub, std::string_view newText, std::string_view text) {
  const size_t count = StrOccurrences(sub, text);
  return text.size() - count * sub.size() + count * newText.size();
}

std::string StrReplaceAll(std::string_view sub, std::string_view newText, std::string_view text) {
  if (sub.empty() || sub == newText) return std::string(text);
  std::string result;
  result.reserve(ReplacedLength(sub, newText, text));
  size_t from = 0;
  for (size_t at = FindAtCharStart(sub, text, 0); at != std::string_view::npos;
       at = FindAtCharStart(sub, text, from)) {
    result.append(text.substr(from, at - from)).append(newText);
    from = at + sub.size();
  }
  result.append(text.substr(from));
  return result;
}

void StripLineBreaks(std::string& text) {
  std::erase(text, '\r');
  std::erase(text, '\n');
}

void UndoubleQuotes(std::string& text, char quote) {
  auto isQuote = [quote](char c) { return quote == 0 ? c == '"' || c == '\'' : c == quote; };
  // Quote characters never occur as GBK trail bytes, so a byte scan is safe here.
  for (size_t i = text.size(); i >= 2;) {
    if (isQuote(text[i - 1]) && text[i - 2] == text[i - 1]) {
      text.erase(i - 1, 1);
      i -= 2;
    } else {
      --i;
    }
  }
}

}  // namespace korvel
