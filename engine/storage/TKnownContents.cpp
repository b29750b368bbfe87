#include "engine/storage/TKnownContents.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvel {
namespace {

// Longer runs are seldom written twice in a row (a large commit's runs of pages and
// records: a later write of one page of them does not find them), and would push out
// the pages that one-by-one writes take again. The budget holds the pages a table's
// flushes keep changing (the upper index pages, the leaves of a table of some ten
// thousand records): a page whose image is known is stored and journaled by the bytes
// it changed, one not known is packed whole and its old image read and compared.
constexpr size_t kLongestKnownRun = 16 * 1024;
constexpr size_t kKnownBudget = 3 * 1024 * 1024;

// What one known run costs in memory besides its bytes: its entry in the ordered runs,
// its slot in the table of starts and the allocator's own share of its buffer. A table
// of a few hundred thousand records keeps thousands of record-sized runs, which cost
// several times their bytes.
constexpr size_t kRunOverhead = 96;

}  // namespace

size_t TKnownContents::RunCost(const std::vector<uint8_t>& bytes) { return bytes.capacity() + kRunOverhead; }

void TKnownContents::Clear() {
  for (auto& file : known_) file.clear();
  starts_.clear();
  startCount_ = 0;
  startBits_ = 0;
  bytes_ = 0;
  reads_.fill({});
  readMarks_.fill(0);
  readSpans_.fill({});
}

size_t TKnownContents::ProbeStart(uint64_t key) const {
  const size_t mask = starts_.size() - 1;
  size_t slot = StartSlot(key);
  while (starts_[slot].Key != kNoStart && starts_[slot].Key != key) slot = (slot + 1) & mask;
  return slot;
}

TKnownContents::TRuns::const_iterator TKnownContents::FindRun(int file, int64_t offset) const {
  if (startCount_ == 0) return known_[file].end();
  const TStart& start = starts_[ProbeStart(StartKey(file, offset))];
  return start.Key == kNoStart ? known_[file].end() : TRuns::const_iterator(start.Run);
}

void TKnownContents::GrowStarts() {
  std::vector<TStart> old;
  old.swap(starts_);
  startBits_ = std::max(startBits_ + 1, 8);
  starts_.assign(size_t{1} << startBits_, TStart{});
  for (const TStart& start : old) {
    if (start.Key != kNoStart) starts_[ProbeStart(start.Key)] = start;
  }
}

void TKnownContents::AddStart(int file, int64_t offset, TRuns::iterator run) {
  // At most half the slots taken, so that a probe stays short.
  if (2 * (startCount_ + 1) > starts_.size()) GrowStarts();
  const uint64_t key = StartKey(file, offset);
  TStart& start = starts_[ProbeStart(key)];
  if (start.Key == kNoStart) ++startCount_;
  start = {key, run};
}

// The slots after the one freed that belong nearer their home move back into it, so
// that no probe stops at the gap before reaching them.
void TKnownContents::Erasing(int file, int64_t offset) {
  if (startCount_ == 0) return;
  const size_t mask = starts_.size() - 1;
  size_t gap = ProbeStart(StartKey(file, offset));
  if (starts_[gap].Key == kNoStart) return;
  --startCount_;
  for (size_t next = (gap + 1) & mask; starts_[next].Key != kNoStart; next = (next + 1) & mask) {
    const size_t home = StartSlot(starts_[next].Key);
    // Whether home lies cyclically in (gap, next]: then the entry stays where it is.
    const bool staysPut = gap < next ? (home > gap && home <= next) : (home > gap || home <= next);
    if (staysPut) continue;
    starts_[gap] = starts_[next];
    gap = next;
  }
  starts_[gap] = TStart{};
}

size_t TKnownContents::ReadMark(int file, int64_t offset) {
  const uint64_t mixed = (static_cast<uint64_t>(offset) + static_cast<uint64_t>(file)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(mixed >> 56);
}

void TKnownContents::MarkReads() {
  readMarks_.fill(0);
  readSpans_.fill({});
  for (const TReadSlot& slot : reads_) {
    if (slot.File >= 0) MarkRead(slot);
  }
}

void TKnownContents::MarkRead(const TReadSlot& slot) {
  const size_t mark = ReadMark(slot.File, slot.Offset);
  readMarks_[mark / 64] |= uint64_t{1} << (mark % 64);
  TReadSpan& span = readSpans_[static_cast<size_t>(slot.File)];
  const int64_t end = slot.Offset + static_cast<int64_t>(slot.Count);
  if (span.Start >= span.End) {
    span = {slot.Offset, end};
  } else {
    span = {std::min(span.Start, slot.Offset), std::max(span.End, end)};
  }
}

std::span<const uint8_t> TKnownContents::Find(int file, int64_t offset, size_t count) const {
  const std::span<const uint8_t> known = FindStart(file, offset, count);
  return known.size() == count ? known : std::span<const uint8_t>();
}

std::span<const uint8_t> TKnownContents::FindStart(int file, int64_t offset, size_t count) const {
  const size_t mark = ReadMark(file, offset);
  const bool mayBeRead = (readMarks_[mark / 64] >> (mark % 64) & 1) != 0;
  for (size_t i = 0; mayBeRead && i < kReadSlots; ++i) {
    const TReadSlot& slot = reads_[i];
    if (slot.File == file && slot.Offset == offset && slot.Count <= count) {
      return {readBytes_.data() + i * kLongestRead, slot.Count};
    }
  }
  const auto it = FindRun(file, offset);
  if (it == known_[file].end() || it->second.Bytes.size() > count) return {};
  return it->second.Bytes;
}

void TKnownContents::Read(int file, int64_t offset, std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kLongestRead) return;
  ForgetReads(file, offset, offset + static_cast<int64_t>(bytes.size()));
  if (readBytes_.empty()) readBytes_.resize(kReadSlots * kLongestRead);
  const size_t i = nextRead_;
  nextRead_ = (nextRead_ + 1) % kReadSlots;
  reads_[i] = {file, offset, bytes.size()};
  std::memcpy(readBytes_.data() + i * kLongestRead, bytes.data(), bytes.size());
  // A read only widens the marks and spans: the read its slot held before stays marked
  // until the slots come round again and the marks are made anew. A mark or a span too
  // wide costs a walk of the slots; one too narrow would keep a read a write replaced.
  // Making them anew at every read was most of a look-up's remembering.
  if (nextRead_ == 0) {
    MarkReads();
  } else {
    MarkRead(reads_[i]);
  }
}

void TKnownContents::ForgetReads(int file, int64_t offset, int64_t end) {
  const TReadSpan& span = readSpans_[static_cast<size_t>(file)];
  if (span.Start >= span.End || span.Start >= end || span.End <= offset) return;
  bool forgot = false;
  for (TReadSlot& slot : reads_) {
    if (slot.File == file && slot.Offset < end && slot.Offset + static_cast<int64_t>(slot.Count) > offset) {
      slot.File = -1;
      forgot = true;
    }
  }
  if (forgot) MarkReads();
}

void TKnownContents::Wrote(int file, int64_t offset, std::span<const uint8_t> bytes) {
  if (bytes.size() > kLongestKnownRun) {
    ++writes_;
    Forget(file, offset, offset + static_cast<int64_t>(bytes.size()));
    return;
  }
  Wrote(file, offset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> TKnownContents::Wrote(int file, int64_t offset, std::vector<uint8_t>&& bytes) {
  auto& ranges = known_[file];
  ++writes_;
  const int64_t end = offset + static_cast<int64_t>(bytes.size());
  // The same range written again (a header, a hot index page): kept in place.
  if (const auto found = FindRun(file, offset); found != ranges.end() && found->second.Bytes.size() == bytes.size()) {
    ForgetReads(file, offset, end);
    const auto same = ranges.erase(found, found);  // the same run, to change
    bytes_ -= RunCost(same->second.Bytes);
    same->second.Bytes.swap(bytes);
    bytes_ += RunCost(same->second.Bytes);
    same->second.LastWrite = writes_;
    return std::move(bytes);
  }
  auto after = Forget(file, offset, end);
  if (bytes.size() > kLongestKnownRun) return std::move(bytes);
  if (bytes_ + RunCost(bytes) > kKnownBudget) {
    ForgetOldest(kKnownBudget / 2);
    after = ranges.lower_bound(end);
  }
  bytes_ += RunCost(bytes);
  AddStart(file, offset, ranges.emplace_hint(after, offset, TRun{std::move(bytes), writes_}));
  return {};
}

std::vector<uint8_t> TKnownContents::WrotePages(int file, int64_t offset, std::vector<uint8_t>&& bytes,
                                                size_t pageBytes) {
  const size_t count = bytes.size();
  const bool pages = pageBytes > 0 && count > pageBytes && count <= kLongestKnownRun && count % pageBytes == 0 &&
                     offset % static_cast<int64_t>(pageBytes) == 0;
  if (!pages) return Wrote(file, offset, std::move(bytes));
  const std::span<const uint8_t> run(bytes);
  for (size_t at = 0; at < count; at += pageBytes) Wrote(file, offset + static_cast<int64_t>(at), run.subspan(at, pageBytes));
  return std::move(bytes);
}

TKnownContents::TRuns::iterator TKnownContents::Forget(int file, int64_t offset, int64_t end) {
  ForgetReads(file, offset, end);
  auto& ranges = known_[file];
  auto it = ranges.lower_bound(offset);
  if (it != ranges.begin()) {
    auto before = std::prev(it);
    if (before->first + static_cast<int64_t>(before->second.Bytes.size()) > offset) it = before;
  }
  while (it != ranges.end() && it->first < end) {
    bytes_ -= RunCost(it->second.Bytes);
    Erasing(file, it->first);
    it = ranges.erase(it);
  }
  return it;
}

// The ranges written longest ago go first, so that the ranges every write touches (the
// headers, the upper index pages) stay known.
void TKnownContents::ForgetOldest(size_t keep) {
  std::vector<std::pair<uint64_t, size_t>> runs;  // (last write, size), newest first
  for (const auto& ranges : known_) {
    for (const auto& [offset, run] : ranges) runs.emplace_back(run.LastWrite, RunCost(run.Bytes));
  }
  std::sort(runs.begin(), runs.end(), std::greater<>());
  uint64_t oldestKept = writes_ + 1;
  size_t kept = 0;
  for (const auto& [stamp, size] : runs) {
    if (kept + size > keep) break;
    kept += size;
    oldestKept = stamp;
  }
  for (int file = 0; file < kJournalFileCount; ++file) {
    std::erase_if(known_[file], [&](const auto& entry) {
      if (entry.second.LastWrite >= oldestKept) return false;
      bytes_ -= RunCost(entry.second.Bytes);
      Erasing(file, entry.first);
      return true;
    });
  }
}

void TKnownContents::Cut(int file, int64_t length) {
  ForgetReads(file, length, std::numeric_limits<int64_t>::max());
  auto& ranges = known_[file];
  for (auto it = ranges.begin(); it != ranges.end();) {
    if (it->first + static_cast<int64_t>(it->second.Bytes.size()) > length) {
      bytes_ -= RunCost(it->second.Bytes);
      Erasing(file, it->first);
      it = ranges.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace korvel
