#pragma once
// Test helper: whether a message the user reads is in the program's own words: Chinese,
// no English sentence of a layer underneath outside the detail line, no Linux path in
// backslash form anywhere, and naming what it is about.

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/text/Gbk.h"

namespace platform::tests {

// What is wrong with the GBK message `text` ("" when nothing): `mustName` (GBK) is a
// file, table or field name it has to show.
inline std::string NotInProgramWords(const std::string& text, const std::string& mustName = {}) {
  const std::string detailPrefix = GbkToUtf8(DetailPrefix());
  const std::string utf8 = GbkToUtf8(text);
  const std::string main = utf8.substr(0, utf8.find("\n" + detailPrefix));
  const std::string shown = "\"" + utf8 + "\"";
  bool chinese = false;
  for (const char c : main) chinese = chinese || static_cast<unsigned char>(c) >= 0x80;
  if (!chinese) return "no Chinese outside the detail line: " + shown;
  // Three English words in a row are a sentence of a layer ("no such table").
  if (std::regex_search(main, std::regex("[A-Za-z']{2,} [A-Za-z']{2,} [A-Za-z']{2,}")))
    return "an English sentence outside the detail line: " + shown;
  if (std::regex_search(utf8, std::regex(R"((^|[^A-Za-z:])\\(home|tmp|usr|var|root|proc|run|mnt|media|opt|srv|etc)\\)")))
    return "a Linux path in backslash form: " + shown;
  if (!mustName.empty() && utf8.find(GbkToUtf8(mustName)) == std::string::npos)
    return "does not name \"" + GbkToUtf8(mustName) + "\": " + shown;
  return {};
}

// The texts of every message box and error report the service was asked.
inline std::vector<std::string> MessageTexts(const std::vector<MessageRequest>& messages) {
  std::vector<std::string> texts;
  for (const MessageRequest& message : messages) texts.push_back(message.text);
  return texts;
}

}  // namespace platform::tests
