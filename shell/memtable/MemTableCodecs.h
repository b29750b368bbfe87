#pragma once
// The pieces of the in-memory-table stream format below its lines: the coded form of
// texts, the six-bit text encoding of bytes, the tokeniser of a line and the split of
// a definition into its items. Decoders work on untrusted text: what does not fit
// raises EConvertError, and nothing is read past the input.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TFieldType.h"

namespace shell {

// "%" -> "%%", NUL -> "%0", CR -> "%c", LF -> "%n"; every other byte stays.
std::string EncodeCodedText(std::string_view text);
// Reverses exactly those four pairs; a "%" followed by anything else, or ending the
// text, raises EConvertError.
std::string DecodeCodedText(std::string_view coded);

// The six-bit encoding: (4n + 2) / 3 characters between 0x20 and 0x5F for n bytes.
std::string EncodeSixBit(std::string_view bytes);
// (3m) / 4 bytes for m characters; a character outside 0x20..0x5F, or a length no
// encoding has (m mod 4 = 1), raises EConvertError.
std::string DecodeSixBit(std::string_view text);

// Reads the tokens of one line (no line end inside) from the left: a quoted token
// (doubled quote characters stand for one; a quote left open runs to the line's end),
// or null for a delimiter or the line's end; text outside quotes is skipped.
class LineTokenizer {
 public:
  LineTokenizer(std::string_view line, char quote, char fieldDelimiter, char recordDelimiter)
      : line_(line), quote_(quote), fieldDelimiter_(fieldDelimiter), recordDelimiter_(recordDelimiter) {}
  // The next token; nullopt is the null token.
  std::optional<std::string> Next();
  bool AtEnd() const { return at_ >= line_.size(); }
  // Whether a token's quote ran to the line's end: the line was cut.
  bool LeftOpen() const { return leftOpen_; }

 private:
  std::string_view line_;
  size_t at_ = 0;
  char quote_;
  char fieldDelimiter_;
  char recordDelimiter_;
  bool leftOpen_ = false;
};

// The text quoted with `quote`, every quote character in it doubled.
std::string QuoteText(std::string_view text, char quote);

// Field types whose values the stream writes in the coded form of texts.
bool IsCodedTextType(platform::TFieldType type);

// Items of a comma-separated definition: an item in double quotes may hold commas and
// doubled double quotes; outside quotes a comma or a blank (a byte up to 0x20) ends an
// item; a comma that ends the text adds an empty item.
std::vector<std::string> SplitDefinitionItems(std::string_view text);

}  // namespace shell
