/*
 * Works on GBK text byte by byte and keeps no state between calls. DistinctList builds on
 * SplitString, while the other routines scan their input directly. Results are fresh strings,
 * except that SplitString fills the caller's list.
 */
#include "shell/Ut_string.h"

#include "platform/text/Gbk.h"

namespace shell {

std::string MakeValidName(std::string_view text) {
  // Without a zero byte, find gives npos and substr then takes the whole text.
  const size_t end = text.find('\0');
  std::string result(text.substr(0, end));
  for (char& c : result) {
    const auto b = static_cast<unsigned char>(c);
    const bool letterOrDigit = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
    if (b < 128 && !letterOrDigit) c = '_';
  }
  return result;
}

std::string DigestPassword(std::string_view password, std::string_view salt) {
  std::string s(password);
  s.append(salt);
  // Both halves are filled in one pass: "A" (65) gives 65 XOR 16 = 81 and 65 XOR 4 = 69, so the
  // digest is "QE".
  std::string digest(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    digest[i] = static_cast<char>(b ^ (b >> 2));
    digest[s.size() + i] = static_cast<char>(b ^ (b >> 4));
  }
  return digest;
}

void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
  list.clear();
  if (separator.empty()) {
    list.emplace_back(text);
    return;
  }
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    list.emplace_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  list.emplace_back(text);
}

std::string DistinctList(std::string_view list) {
  std::vector<std::string> entries;
  SplitString(list, ",", entries);
  // SplitString leaves at least one entry even for an empty text, so front() is valid here.
  std::string result = entries.front();
  for (size_t i = 1; i < entries.size(); ++i) {
    const std::string_view trimmed = platform::TrimText(entries[i]);
    bool repeated = false;
    // For "a, b,a ,b" the last two entries match earlier ones once trimmed, which leaves "a, b".
    for (size_t j = 0; j < i && !repeated; ++j) repeated = platform::TrimText(entries[j]) == trimmed;
    if (!repeated) result += "," + entries[i];
  }
  return std::string(platform::TrimText(result));
}

int GbkCharacterCount(std::string_view text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i, ++count)
    if (platform::IsGbkLeadPairAt(text, i)) ++i;
  return count;
}

}  // namespace shell
