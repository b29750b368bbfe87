#include "engine/storage/TKnownContents.h"

namespace korvel {
namespace {

// Longer runs are seldom written twice in a row; the whole memory stays small.
constexpr size_t kLongestKnownRun = 64 * 1024;
constexpr size_t kKnownBudget = 512 * 1024;

}  // namespace

void TKnownContents::Clear() {
  for (auto& file : known_) file.clear();
  bytes_ = 0;
}

const std::vector<uint8_t>* TKnownContents::Find(int file, int64_t offset, size_t count) const {
  const auto it = known_[file].find(offset);
  return it != known_[file].end() && it->second.size() == count ? &it->second : nullptr;
}

void TKnownContents::Wrote(int file, int64_t offset, std::span<const uint8_t> bytes) {
  auto& ranges = known_[file];
  const int64_t end = offset + static_cast<int64_t>(bytes.size());
  auto it = ranges.lower_bound(offset);
  if (it != ranges.begin()) {
    auto before = std::prev(it);
    if (before->first + static_cast<int64_t>(before->second.size()) > offset) it = before;
  }
  while (it != ranges.end() && it->first < end) {
    bytes_ -= it->second.size();
    it = ranges.erase(it);
  }
  if (bytes.size() > kLongestKnownRun) return;
  if (bytes_ + bytes.size() > kKnownBudget) Clear();
  known_[file].emplace(offset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  bytes_ += bytes.size();
}

void TKnownContents::Cut(int file, int64_t length) {
  auto& ranges = known_[file];
  for (auto it = ranges.begin(); it != ranges.end();) {
    if (it->first + static_cast<int64_t>(it->second.size()) > length) {
      bytes_ -= it->second.size();
      it = ranges.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace korvel
