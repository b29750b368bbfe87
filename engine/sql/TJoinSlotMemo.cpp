#include "engine/sql/TJoinSlotMemo.h"

namespace korvel {
namespace {

// Bounds of what one memo holds: distinct values and slots over all of them.
constexpr size_t kMostValues = 1024;
constexpr size_t kMostSlots = size_t{1} << 16;

}  // namespace

const std::vector<int32_t>* TJoinSlotMemo::Find(const std::string& value) const {
  static const std::vector<int32_t> none;
  const auto found = slots_.find(value);
  if (found != slots_.end()) return &found->second;
  return every_ ? &none : nullptr;
}

void TJoinSlotMemo::KeepEvery(std::unordered_map<std::string, std::vector<int32_t>> slots) {
  slots_ = std::move(slots);
  every_ = true;
}

// A memo of every value has nothing to add.
void TJoinSlotMemo::Keep(const std::string& value, const std::vector<int32_t>& slots) {
  if (slots.size() > kMostSlots || every_) return;
  if (slots_.size() >= kMostValues || slotsKept_ + slots.size() > kMostSlots) Clear();
  slots_.insert_or_assign(value, slots);
  slotsKept_ += slots.size();
}

void TJoinSlotMemo::Clear() {
  slots_.clear();
  slotsKept_ = 0;
  every_ = false;
}

}  // namespace korvel
