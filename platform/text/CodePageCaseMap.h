#pragma once
// The simple case mapping of texts read in one ANSI code page, in one direction (upper,
// lower, or neither), taken from tables made once per code page and direction.
//
// A text is GBK bytes: a lead byte and its trail byte are one character whatever the
// code page makes of them, mapped as a pair only in a double-byte code page and left
// alone in a single-byte one; every other byte is a character of its own. A
// character's partner depends on its bytes alone, so each single byte and each pair is
// looked up rather than decoded, mapped and encoded again on every call. A character
// keeps its bytes when its partner is not a character of the code page of the same
// length.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AnsiCodePage;

class CodePageCaseMap {
 public:
  // The shared, immutable map of a code page for the direction the map flags select
  // (kMapUpperCase before kMapLowerCase, else none), built on first use (thread-safe).
  static const CodePageCaseMap& Get(int codePage, uint32_t mapFlags);

  std::string Map(std::string_view text) const;
  // The same into `out` (its earlier contents replaced), for a caller that maps many
  // short texts into one buffer.
  void MapTo(std::string_view text, std::string& out) const;
  // The same written to `out` (text.size() bytes), for a caller with room of its own.
  void MapTo(std::string_view text, char* out) const;
  // The order (-1, 0, 1) of the two texts' mapped bytes, compared as unsigned bytes (a
  // prefix first), as the two results of Map would compare; nothing is copied.
  int Compare(std::string_view a, std::string_view b) const;

  CodePageCaseMap(const AnsiCodePage& page, uint32_t mapFlags);  // use Get()

 private:
  static constexpr int kFirstLead = 0x80;

  class MappedBytes;
  // The mapped bytes of the GBK pair starting with `lead`, lead in the high byte.
  uint16_t MapPair(unsigned char lead, unsigned char trail) const;

  unsigned char singles_[256];
  // Per lead byte from 0x80 and trail byte: the pair's mapped bytes, lead in the high
  // byte; empty for a single-byte code page.
  std::vector<uint16_t> pairs_;
};

}  // namespace platform
