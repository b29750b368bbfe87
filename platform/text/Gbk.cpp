#include "platform/text/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace platform {
namespace {

// One iconv descriptor per direction, guarded: iconv_t is not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }

  // Converts as much of `in` as iconv accepts, appending to `out`; returns the number
  // of input bytes consumed. Stops at the first sequence iconv refuses.
  size_t ConvertPrefix(std::string_view in, std::string& out) {
    std::lock_guard<std::mutex> guard(mutex_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return in.size() - srcLeft;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& GbkDecoder() {
  static Converter c("UTF-8", "CP936");
  return c;
}
Converter& GbkEncoder() {
  static Converter c("CP936", "UTF-8");
  return c;
}

// Length of the UTF-8 sequence that starts with b, 0 when b cannot start one.
size_t Utf8SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Bytes of the well-formed UTF-8 character at i, or 1 for a malformed byte.
size_t WholeUtf8SequenceAt(std::string_view s, size_t i) {
  size_t len = Utf8SequenceLength(static_cast<unsigned char>(s[i]));
  if (len == 0 || i + len > s.size()) return 1;
  for (size_t k = 1; k < len; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if (c < 0x80 || c > 0xBF) return 1;
  }
  return len;
}

const char kReplacementUtf8[] = "\xEF\xBF\xBD";

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  size_t i = 0;
  while (i < gbk.size()) {
    i += GbkDecoder().ConvertPrefix(gbk.substr(i), out);
    if (i < gbk.size()) {  // a byte GBK does not define: mark it and resynchronise after it
      out += kReplacementUtf8;
      ++i;
    }
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    i += GbkEncoder().ConvertPrefix(utf8.substr(i), out);
    if (i < utf8.size()) {  // unrepresentable or malformed: one "?" per character
      out.push_back('?');
      i += WholeUtf8SequenceAt(utf8, i);
    }
  }
  return out;
}

namespace {

// The bytes of a text one by one, each mapped by `map` but for the trail byte of a
// two-byte character, which stays as it is (a lead byte at the end is an ordinary one).
template <typename Map>
class TMappedBytes {
 public:
  TMappedBytes(std::string_view text, Map map) : text_(text), map_(map) {}
  bool Done() const { return at_ >= text_.size(); }
  unsigned char Next() {
    const auto b = static_cast<unsigned char>(text_[at_++]);
    if (trail_) {
      trail_ = false;
      return b;
    }
    trail_ = IsGbkLeadPairAt(text_, at_ - 1);
    return map_(b);
  }

 private:
  std::string_view text_;
  Map map_;
  size_t at_ = 0;
  bool trail_ = false;
};

template <typename Map>
std::string MapAsciiOutsideTrailBytes(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (TMappedBytes bytes(s, map); !bytes.Done();) out.push_back(static_cast<char>(bytes.Next()));
  return out;
}

unsigned char UpperAscii(unsigned char b) { return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b; }

}  // namespace

std::string GbkUpperAscii(std::string_view s) { return MapAsciiOutsideTrailBytes(s, UpperAscii); }

// TMappedBytes with UpperAscii in one loop (a text-index key is made so for every word
// of every memo): the byte after a lead byte is kept as it is. Eight ASCII bytes in a
// row, outside a character's trail byte, are upper-cased at once (no lead byte among
// them): a lower-case letter is a byte from 0x61 to 0x7A, which adding 0x1F takes to
// 0x80 or more and adding 0x05 does not, and loses 0x20.
void GbkUpperAsciiTo(std::string_view s, char* out) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  bool trail = false;
  for (size_t at = 0; at < s.size(); ++at) {
    if (!trail && at + 8 <= s.size()) {
      uint64_t bytes;
      std::memcpy(&bytes, s.data() + at, sizeof bytes);
      if ((bytes & kHighBits) == 0) {
        const uint64_t lower = (bytes + 0x1F1F1F1F1F1F1F1Full) & ~(bytes + 0x0505050505050505ull) & kHighBits;
        bytes -= lower >> 2;
        std::memcpy(out + at, &bytes, sizeof bytes);
        at += 7;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(s[at]);
    if (trail) {
      trail = false;
      out[at] = static_cast<char>(b);
      continue;
    }
    trail = IsGbkLeadPairAt(s, at);
    out[at] = static_cast<char>(UpperAscii(b));
  }
}

std::string GbkLowerAscii(std::string_view s) {
  return MapAsciiOutsideTrailBytes(s, [](unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
  });
}

// The upper-cased texts compared byte by byte, as unsigned bytes, the shorter first
// when one starts the other.
int GbkCompareTextIgnoreAsciiCase(std::string_view a, std::string_view b) {
  TMappedBytes first(a, UpperAscii), second(b, UpperAscii);
  while (!first.Done() && !second.Done()) {
    const unsigned char x = first.Next(), y = second.Next();
    if (x != y) return x < y ? -1 : 1;
  }
  if (first.Done() == second.Done()) return 0;
  return first.Done() ? -1 : 1;
}

std::string_view TrimText(std::string_view s) {
  size_t begin = 0, end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 0x20) --end;
  return s.substr(begin, end - begin);
}

size_t GbkCutLength(std::string_view text, size_t limit) {
  // A text that fits is kept whole: only a longer one needs its characters walked.
  if (text.size() <= limit) return text.size();
  size_t i = 0;
  while (i < text.size()) {
    const bool pair = IsGbkPairAt(text, i);
    const size_t width = pair ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

}  // namespace platform
