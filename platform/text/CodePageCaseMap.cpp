#include "platform/text/CodePageCaseMap.h"

#include "platform/text/AnsiCodePage.h"
#include "platform/text/Gbk.h"
#include "platform/text/WinLocale.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace platform {
namespace {

enum class Direction { None, Upper, Lower };

Direction DirectionOf(uint32_t mapFlags) {
  if (mapFlags & kMapUpperCase) return Direction::Upper;
  if (mapFlags & kMapLowerCase) return Direction::Lower;
  return Direction::None;
}

// The simple, one-to-one case partner of a character (never a longer string).
char32_t MapCase(char32_t c, Direction direction) {
  switch (direction) {
    case Direction::Upper: return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    case Direction::Lower: return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    case Direction::None: break;
  }
  return c;
}

// The bytes of the partner of the character that is exactly `unit` bytes at `bytes`;
// the same bytes when there is none of that length.
std::string MappedUnit(const AnsiCodePage& page, const unsigned char* bytes, size_t unit, Direction direction) {
  const AnsiCodePage::Character c = page.DecodeAt(bytes, unit);
  if (static_cast<size_t>(c.length) == unit) {
    std::string mapped = page.Encode(MapCase(c.codePoint, direction));
    if (mapped.size() == unit) return mapped;
  }
  return std::string(reinterpret_cast<const char*>(bytes), unit);
}

}  // namespace

const CodePageCaseMap& CodePageCaseMap::Get(int codePage, uint32_t mapFlags) {
  const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(codePage)) << 8 |
                       static_cast<uint64_t>(DirectionOf(mapFlags));
  // Most threads map in one code page and direction over and over.
  thread_local uint64_t lastKey = ~uint64_t{0};
  thread_local const CodePageCaseMap* last = nullptr;
  if (key == lastKey) return *last;
  static std::shared_mutex mutex;
  static std::map<uint64_t, std::unique_ptr<CodePageCaseMap>> maps;
  const CodePageCaseMap* found = nullptr;
  {
    std::shared_lock<std::shared_mutex> reading(mutex);
    auto it = maps.find(key);
    if (it != maps.end()) found = it->second.get();
  }
  if (found == nullptr) {
    const AnsiCodePage& page = AnsiCodePage::Get(codePage);
    std::unique_lock<std::shared_mutex> writing(mutex);
    auto it = maps.find(key);
    if (it == maps.end()) it = maps.emplace(key, std::make_unique<CodePageCaseMap>(page, mapFlags)).first;
    found = it->second.get();
  }
  lastKey = key;
  last = found;
  return *found;
}

CodePageCaseMap::CodePageCaseMap(const AnsiCodePage& page, uint32_t mapFlags) {
  const Direction direction = DirectionOf(mapFlags);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    singles_[b] = static_cast<unsigned char>(MappedUnit(page, &byte, 1, direction)[0]);
  }
  if (!page.IsDoubleByte()) return;
  pairs_.assign(static_cast<size_t>(256 - kFirstLead) * 256, 0);
  for (int lead = kFirstLead; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      if (!IsGbkLeadByte(pair[0]) || !IsGbkTrailByte(pair[1])) continue;
      const std::string mapped = MappedUnit(page, pair, 2, direction);
      pairs_[static_cast<size_t>(lead - kFirstLead) * 256 + static_cast<size_t>(trail)] =
          static_cast<uint16_t>(static_cast<unsigned char>(mapped[0]) << 8 | static_cast<unsigned char>(mapped[1]));
    }
  }
}

uint16_t CodePageCaseMap::MapPair(unsigned char lead, unsigned char trail) const {
  if (pairs_.empty()) return static_cast<uint16_t>(lead << 8 | trail);
  return pairs_[static_cast<size_t>(lead - kFirstLead) * 256 + trail];
}

// A text's mapped bytes, one at a time.
class CodePageCaseMap::MappedBytes {
 public:
  MappedBytes(const CodePageCaseMap& map, std::string_view text)
      : map_(map), bytes_(reinterpret_cast<const unsigned char*>(text.data())), size_(text.size()) {}

  // The next mapped byte; false at the end of the text.
  bool Next(unsigned char& out) {
    if (trailPending_) {
      trailPending_ = false;
      out = trail_;
      return true;
    }
    if (at_ >= size_) return false;
    const unsigned char b = bytes_[at_];
    if (IsGbkLeadByte(b) && at_ + 1 < size_ && IsGbkTrailByte(bytes_[at_ + 1])) {
      const uint16_t pair = map_.MapPair(b, bytes_[at_ + 1]);
      out = static_cast<unsigned char>(pair >> 8);
      trail_ = static_cast<unsigned char>(pair & 0xFF);
      trailPending_ = true;
      at_ += 2;
    } else {
      out = map_.singles_[b];
      ++at_;
    }
    return true;
  }

 private:
  const CodePageCaseMap& map_;
  const unsigned char* bytes_;
  size_t size_;
  size_t at_ = 0;
  unsigned char trail_ = 0;
  bool trailPending_ = false;
};

std::string CodePageCaseMap::Map(std::string_view text) const {
  std::string out;
  MapTo(text, out);
  return out;
}

// A mapped text keeps its length: the bytes are written in place, a pair as MappedBytes
// takes it.
void CodePageCaseMap::MapTo(std::string_view text, std::string& out) const {
  out.resize(text.size());
  MapTo(text, out.data());
}

// A byte below the first lead byte (every ASCII byte) is a character of its own, looked
// up without asking for a pair: the words of a memo are mapped byte by byte.
void CodePageCaseMap::MapTo(std::string_view text, char* out) const {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t at = 0; at < size;) {
    const unsigned char b = in[at];
    if (b <= 0x80 || !IsGbkPairAt(text, at)) {
      out[at++] = static_cast<char>(singles_[b]);
      continue;
    }
    const uint16_t pair = MapPair(b, in[at + 1]);
    out[at] = static_cast<char>(pair >> 8);
    out[at + 1] = static_cast<char>(pair & 0xFF);
    at += 2;
  }
}

int CodePageCaseMap::Compare(std::string_view a, std::string_view b) const {
  // ASCII bytes are never part of a pair: while both texts have one at the same place
  // each is a character of its own, looked up straight away.
  const size_t common = std::min(a.size(), b.size());
  size_t at = 0;
  for (; at < common; ++at) {
    const auto x = static_cast<unsigned char>(a[at]);
    const auto y = static_cast<unsigned char>(b[at]);
    if (x >= 0x80 || y >= 0x80) break;
    if (singles_[x] != singles_[y]) return singles_[x] < singles_[y] ? -1 : 1;
  }
  MappedBytes first(*this, a.substr(at)), second(*this, b.substr(at));
  while (true) {
    unsigned char x = 0, y = 0;
    const bool hasX = first.Next(x);
    const bool hasY = second.Next(y);
    if (!hasX || !hasY) return hasX ? 1 : (hasY ? -1 : 0);
    if (x != y) return x < y ? -1 : 1;
  }
}

}  // namespace platform
