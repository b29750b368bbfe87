#pragma once
// The Windows ANSI code pages that the locale layer reads texts in. Stored texts are
// bytes; a locale comparison or case mapping reads them as characters of the
// locale's ANSI code page (1252 for the Western locales, 936 for Chinese PRC ...).
// Every byte sequence decodes: a byte the code page does not define becomes a
// supplementary private-use character of its own
// (U+10FE00 + byte, beyond every code page's own private-use mappings), so that different byte strings
// never read as the same text and the order of any two texts is defined.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class AnsiCodePage {
 public:
  // The shared, immutable table of a code page, built on first use (thread-safe).
  // Throws std::invalid_argument for a code page the layer does not know.
  static const AnsiCodePage& Get(int codePage);

  struct Character {
    char32_t codePoint;
    int length;  // bytes taken: 1 or 2
  };

  int Number() const { return number_; }
  bool IsDoubleByte() const { return pairs_ != nullptr; }

  // The character that starts at bytes[0] (size >= 1).
  Character DecodeAt(const unsigned char* bytes, size_t size) const;
  // The whole text as UTF-16, the form the collators read.
  std::u16string Decode(std::string_view bytes) const;
  // The same into `out` (replacing what it held), reusing its room.
  void Decode(std::string_view bytes, std::u16string& out) const;
  // The bytes of a character in this code page; "" when it has none.
  std::string Encode(char32_t codePoint) const;

  // Code points standing for bytes that the code page does not define.
  static constexpr char32_t kUndefinedByteBase = 0x10FE00;

  explicit AnsiCodePage(int number);  // use Get()

 private:
  static constexpr char32_t kNone = 0xFFFFFFFF;
  static constexpr int kTrailFirst = 0x40;
  static constexpr int kTrailCount = 0xFF - kTrailFirst;  // trail bytes 0x40..0xFE

  void BuildTables(const char* converterName);
  // Fills the pairs of one lead byte, at their first use.
  void FillLeadRow(int lead) const;
  void BuildEncodings() const;

  int number_;
  char32_t singles_[256];
  // [lead * kTrailCount + trail - 0x40], leads 0x80..0xFF. A lead byte's row is decoded
  // when a text first uses it (most texts use few of the 126), then only read; until
  // then it is not written at all, so that the memory of rows never used is never
  // touched. Null for a single-byte code page.
  static constexpr size_t kPairs = 128 * kTrailCount;
  mutable std::unique_ptr<char32_t[]> pairs_;
  mutable std::unique_ptr<std::atomic<bool>[]> rowFilled_;
  mutable std::mutex fillMutex_;
  const char* converterName_ = nullptr;
  // Code point -> 1 or 2 bytes (lead in high byte), made at the first Encode.
  mutable std::once_flag encodingsBuilt_;
  mutable std::unordered_map<char32_t, uint16_t> encodings_;
};

}  // namespace platform
