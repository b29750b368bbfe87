#include "platform/text/AnsiCodePage.h"

#include <algorithm>

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// ICU's converter for each Windows ANSI code page the locales use.
const char* ConverterNameOf(int codePage) {
  switch (codePage) {
    case 874: return "windows-874-2000";
    case 932: return "windows-932";
    case 936: return "windows-936-2000";
    case 949: return "windows-949-2000";
    case 950: return "windows-950-2000";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    default: return nullptr;
  }
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// The single code point that exactly `bytes` decode to, or none when the converter
// refuses them or they make more or less than one character.
bool DecodeExactlyOne(UConverter* cnv, const char* bytes, int size, char32_t& out) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(cnv);
  UChar buffer[4];
  int32_t n = ucnv_toUChars(cnv, buffer, 4, bytes, size, &status);
  if (U_FAILURE(status) || n < 1 || n > 2) return false;
  UChar32 c;
  int32_t i = 0;
  U16_NEXT(buffer, i, n, c);
  if (i != n || c == 0xFFFD || c == 0x1A) return false;
  out = static_cast<char32_t>(c);
  return true;
}

// The pairs of one lead byte, decoded in one pass: the pairs stand one after another,
// skipped where refused, and the offsets tell which byte each character came from. A
// pair is taken from the pass only when its lead byte alone gave exactly one character
// and its trail byte none of its own; any other (refused, or read across into its
// neighbour) is decoded alone, so each entry is what decoding the pair alone gives.
// Decoding every pair alone made a process's first text comparison cost milliseconds.
void DecodeLeadRow(UConverter* cnv, UConverter* skipping, int lead, int trailFirst, int trailCount, char32_t* row) {
  std::vector<char> source(static_cast<size_t>(2 * trailCount));
  for (int t = 0; t < trailCount; ++t) {
    source[static_cast<size_t>(2 * t)] = static_cast<char>(lead);
    source[static_cast<size_t>(2 * t + 1)] = static_cast<char>(trailFirst + t);
  }
  std::vector<UChar> target(source.size() * 2);
  std::vector<int32_t> offsets(target.size(), -1);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetToUnicode(skipping);
  const char* in = source.data();
  UChar* out = target.data();
  ucnv_toUnicode(skipping, &out, target.data() + target.size(), &in, source.data() + source.size(), offsets.data(),
                 true, &status);
  const int32_t produced = U_SUCCESS(status) ? static_cast<int32_t>(out - target.data()) : 0;
  // What each source byte gave: the first unit's place and the units' count.
  std::vector<int32_t> first(source.size(), -1), units(source.size(), 0);
  for (int32_t u = 0; u < produced; ++u) {
    const auto at = static_cast<size_t>(offsets[static_cast<size_t>(u)]);
    if (at >= source.size()) continue;
    if (units[at]++ == 0) first[at] = u;
  }
  for (int t = 0; t < trailCount; ++t) {
    const auto leadAt = static_cast<size_t>(2 * t);
    char32_t c = 0;
    bool whole = units[leadAt + 1] == 0 && (units[leadAt] == 1 || units[leadAt] == 2);
    if (whole) {
      int32_t i = first[leadAt];
      UChar32 point;
      U16_NEXT(target.data(), i, first[leadAt] + units[leadAt], point);
      whole = i == first[leadAt] + units[leadAt] && point != 0xFFFD && point != 0x1A && !U_IS_SURROGATE(point);
      c = static_cast<char32_t>(point);
    }
    if (whole)
      row[t] = c;
    else
      DecodeExactlyOne(cnv, source.data() + leadAt, 2, row[t]);
  }
}

}  // namespace

const AnsiCodePage& AnsiCodePage::Get(int codePage) {
  static std::shared_mutex mutex;
  static std::map<int, std::unique_ptr<AnsiCodePage>> pages;
  {
    std::shared_lock<std::shared_mutex> reading(mutex);
    auto it = pages.find(codePage);
    if (it != pages.end()) return *it->second;
  }
  std::unique_lock<std::shared_mutex> writing(mutex);
  auto it = pages.find(codePage);
  if (it == pages.end()) it = pages.emplace(codePage, std::make_unique<AnsiCodePage>(codePage)).first;
  return *it->second;
}

AnsiCodePage::AnsiCodePage(int number) : number_(number) {
  const char* name = ConverterNameOf(number);
  if (!name) throw std::invalid_argument("unknown ANSI code page " + std::to_string(number));
  BuildTables(name);
}

void AnsiCodePage::BuildTables(const char* converterName) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr cnv(ucnv_open(converterName, &status));
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no converter ") + converterName);
  ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const bool doubleByte = ucnv_getMaxCharSize(cnv.get()) > 1;

  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    if (b == 0) {
      singles_[b] = 0;
    } else if (!DecodeExactlyOne(cnv.get(), &byte, 1, singles_[b])) {
      singles_[b] = kNone;
    }
  }
  if (doubleByte) {
    pairs_.reset(new char32_t[kPairs]);
    rowFilled_ = std::make_unique<std::atomic<bool>[]>(128);
    for (int row = 0; row < 128; ++row) rowFilled_[row].store(false, std::memory_order_relaxed);
    converterName_ = converterName;
  }
}

// A row is what decoding each of its pairs alone gives: a lead byte that is a character
// of its own, and 0x80 and 0xFF, lead no pair.
void AnsiCodePage::FillLeadRow(int lead) const {
  std::lock_guard<std::mutex> filling(fillMutex_);
  std::atomic<bool>& filled = rowFilled_[lead - 0x80];
  if (filled.load(std::memory_order_relaxed)) return;
  char32_t* row = &pairs_[static_cast<size_t>(lead - 0x80) * kTrailCount];
  std::fill_n(row, kTrailCount, kNone);
  if (lead >= 0x81 && lead <= 0xFE && singles_[lead] == kNone) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr cnv(ucnv_open(converterName_, &status));
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ConverterPtr skipping(ucnv_open(converterName_, &status));
    ucnv_setToUCallBack(skipping.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no converter ") + converterName_);
    DecodeLeadRow(cnv.get(), skipping.get(), lead, kTrailFirst, kTrailCount, row);
  }
  filled.store(true, std::memory_order_release);
}

// The reverse table, made at the first Encode: most processes only ever decode, and
// its twenty thousand entries of a double-byte code page cost more than the decoding
// table. The first byte sequence of a character wins.
void AnsiCodePage::BuildEncodings() const {
  if (pairs_)
    for (int lead = 0x80; lead <= 0xFF; ++lead)
      if (!rowFilled_[lead - 0x80].load(std::memory_order_acquire)) FillLeadRow(lead);
  for (int b = 0; b < 256; ++b) {
    char32_t c = singles_[b] == kNone ? kUndefinedByteBase + b : singles_[b];
    encodings_.emplace(c, static_cast<uint16_t>(b));
  }
  for (size_t i = 0; pairs_ && i < kPairs; ++i) {
    if (pairs_[i] == kNone) continue;
    int lead = static_cast<int>(i / kTrailCount) + 0x80;
    int trail = static_cast<int>(i % kTrailCount) + kTrailFirst;
    encodings_.emplace(pairs_[i], static_cast<uint16_t>(lead << 8 | trail));
  }
}

AnsiCodePage::Character AnsiCodePage::DecodeAt(const unsigned char* bytes, size_t size) const {
  const unsigned char b = bytes[0];
  if (singles_[b] != kNone) return {singles_[b], 1};
  if (pairs_ && size >= 2 && b >= 0x80 && bytes[1] >= kTrailFirst &&
      bytes[1] < kTrailFirst + kTrailCount) {
    if (!rowFilled_[b - 0x80].load(std::memory_order_acquire)) FillLeadRow(b);
    char32_t c = pairs_[(b - 0x80) * kTrailCount + bytes[1] - kTrailFirst];
    if (c != kNone) return {c, 2};
  }
  return {kUndefinedByteBase + b, 1};
}

std::u16string AnsiCodePage::Decode(std::string_view text) const {
  std::u16string out;
  Decode(text, out);
  return out;
}

void AnsiCodePage::Decode(std::string_view text, std::u16string& out) const {
  // At most two units a byte (a byte the page lacks stands for a supplementary
  // character): the room is made once and the units written into it.
  out.resize(text.size() * 2);
  char16_t* units = out.data();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0, n = 0;
  while (i < text.size()) {
    Character c = DecodeAt(bytes + i, text.size() - i);
    if (c.codePoint > 0xFFFF) {
      units[n++] = static_cast<char16_t>(U16_LEAD(c.codePoint));
      units[n++] = static_cast<char16_t>(U16_TRAIL(c.codePoint));
    } else {
      units[n++] = static_cast<char16_t>(c.codePoint);
    }
    i += static_cast<size_t>(c.length);
  }
  out.resize(n);
}

std::string AnsiCodePage::Encode(char32_t codePoint) const {
  std::call_once(encodingsBuilt_, [this] { BuildEncodings(); });
  auto it = encodings_.find(codePoint);
  if (it == encodings_.end()) return {};
  uint16_t v = it->second;
  if (v < 0x100) return std::string(1, static_cast<char>(v));
  return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

}  // namespace platform
