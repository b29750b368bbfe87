/*
 * Converts field contents to and from plain text and takes delimited lines apart. Text is escaped
 * with percent codes, while binary data is packed six bits to a character; each encoder has a
 * decoder that raises a convert error on malformed input. QuoteText doubles embedded quotes, and
 * LineTokenizer::Next and SplitDefinitionItems reduce doubled quotes to one again.
 */
#include "shell/memtable/MemTableCodecs.h"

#include <cstdint>

#include "platform/errors/EConvertError.h"

namespace shell {

std::string EncodeCodedText(std::string_view text) {
  std::string coded;
  coded.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // The percent sign must be escaped as well, or decoding would be ambiguous: a literal "%n"
      // becomes "%%n", while a line feed becomes "%n".
      case '%': coded += "%%"; break;
      case '\0': coded += "%0"; break;
      case '\r': coded += "%c"; break;
      case '\n': coded += "%n"; break;
      default: coded += c;
    }
  }
  return coded;
}

std::string DecodeCodedText(std::string_view coded) {
  std::string text;
  text.reserve(coded.size());
  for (size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] != '%') {
      text += coded[i];
      continue;
    }
    const char code = i + 1 < coded.size() ? coded[++i] : '\x01';
    switch (code) {
      case '%': text += '%'; break;
      case '0': text += '\0'; break;
      case 'c': text += '\r'; break;
      case 'n': text += '\n'; break;
      default: platform::RaiseConvertError("'%s' is not a valid coded text", {coded});
    }
  }
  return text;
}

std::string EncodeSixBit(std::string_view bytes) {
  const size_t n = bytes.size();
  if (n == 0) return std::string();
  // This is 4n / 3 rounded up: 1 byte gives 2 characters, 2 give 3 and 3 give 4.
  const size_t length = (4 * n + 2) / 3;
  std::string text;
  text.reserve(length);
  size_t next = 0;
  // Past the input the encoder reads zero bytes.
  auto take = [&]() -> uint16_t { return next < n ? static_cast<uint8_t>(bytes[next++]) : (++next, 0); };
  uint16_t a = 0;
  int k = 0;
  uint16_t b = take();
  for (size_t i = 0; i + 1 < length; ++i) {
    // Bits are sent lowest first. For the single byte 0x41, the loop emits its low six bits, 1, as
    // "!", and the line after the loop emits the remaining 1, giving "!!".
    if (k < 6) {
      a = static_cast<uint16_t>((b << k) | (a >> 6));
      b = take();
      k += 2;
    } else {
      // Every fourth character is made of the six bits left over from three bytes, so no new byte
      // is taken.
      k -= 6;
      a = static_cast<uint16_t>(a >> 6);
    }
    text += static_cast<char>((a & 0x3F) + 0x20);
  }
  text += static_cast<char>((a >> 6) + 0x20);
  return text;
}

std::string DecodeSixBit(std::string_view text) {
  const size_t m = text.size();
  // One character beyond a group of four carries only six bits, too few for a byte, so no encoded
  // text has this length.
  if (m % 4 == 1) platform::RaiseConvertError("'%s' is not a valid six-bit text", {text});
  std::string bytes;
  bytes.reserve(3 * m / 4);
  uint32_t a = 0;
  int k = 0;
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c > 0x5F) platform::RaiseConvertError("'%s' is not a valid six-bit text", {text});
    a |= static_cast<uint32_t>(c - 0x20) << k;
    // Here k counts the bits waiting in a. With the six new ones, two or more waiting make a full
    // byte, and k changes by 6 - 8 = -2.
    if (k >= 2) {
      bytes += static_cast<char>(a & 0xFF);
      a >>= 8;
      k -= 2;
    } else {
      k += 6;
    }
  }
  return bytes;
}

std::optional<std::string> LineTokenizer::Next() {
  while (at_ < line_.size() && line_[at_] != quote_ && line_[at_] != fieldDelimiter_ &&
         (recordDelimiter_ == '\0' || line_[at_] != recordDelimiter_))
    ++at_;
  // No value is returned both at the end of the line and for a field without quotes. For "a",,"b"
  // the calls give a, nothing, b.
  if (at_ >= line_.size()) return std::nullopt;
  if (line_[at_] != quote_) {
    ++at_;
    return std::nullopt;
  }
  ++at_;
  std::string token;
  while (at_ < line_.size()) {
    if (line_[at_] != quote_) {
      token += line_[at_++];
      continue;
    }
    if (at_ + 1 < line_.size() && line_[at_ + 1] == quote_) {
      token += quote_;
      at_ += 2;
      continue;
    }
    // This may move at_ one past the end of the line, so the bounds checks compare with < and >=
    // rather than for equality.
    at_ += 2;  // the closing quote and the delimiter after it
    return token;
  }
  // The closing quote is missing: the text so far is returned and the flag records that the token
  // is incomplete.
  leftOpen_ = true;
  return token;
}

std::string QuoteText(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (char c : text) {
    quoted += c;
    if (c == quote) quoted += c;
  }
  quoted += quote;
  return quoted;
}

// Blanks and commas both separate items, and quotes protect them: a "b c",d gives a, b c and d.
// Two commas in a row give an empty item between them.
std::vector<std::string> SplitDefinitionItems(std::string_view text) {
  std::vector<std::string> items;
  size_t at = 0;
  auto blank = [&](size_t i) { return static_cast<uint8_t>(text[i]) <= 0x20; };
  while (at < text.size() && blank(at)) ++at;
  while (at < text.size()) {
    std::string item;
    if (text[at] == '"') {
      ++at;
      while (at < text.size()) {
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            item += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        item += text[at++];
      }
    } else {
      while (at < text.size() && !blank(at) && text[at] != ',') item += text[at++];
    }
    items.push_back(std::move(item));
    while (at < text.size() && blank(at)) ++at;
    if (at < text.size() && text[at] == ',') {
      // A comma as the last character is followed by one more, empty item, which the loop would
      // not reach.
      if (at + 1 == text.size()) items.emplace_back();
      ++at;
      while (at < text.size() && blank(at)) ++at;
    }
  }
  return items;
}

bool IsCodedTextType(platform::TFieldType type) {
  return type == platform::ftString || type == platform::ftFixedChar || type == platform::ftMemo ||
         type == platform::ftFmtMemo;
}

}  // namespace shell
