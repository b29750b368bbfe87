#include "engine/sql/TJoinSlotMemo.h"

#include <algorithm>

#include "engine/expr/TExpToken.h"

namespace korvel {
namespace {

// Bounds of what one memo holds: distinct values and slots over all of them.
constexpr size_t kMostValues = 1024;
constexpr size_t kMostSlots = size_t{1} << 16;

// A value and its type, as bytes: equal bytes pass the same records.
void KeyOf(const TExpToken& value, std::string& key) {
  key.clear();
  key.push_back(static_cast<char>(value.IsNull));
  key.push_back(static_cast<char>(value.DataType));
  key.push_back(static_cast<char>(value.SubType));
  key.push_back(static_cast<char>(value.Scale));
  key.push_back(static_cast<char>(value.CaseInsensitive));
  key.append(reinterpret_cast<const char*>(&value.PrefixLength), sizeof value.PrefixLength);
  const size_t size = value.DataSize > 0 ? std::min<size_t>(static_cast<size_t>(value.DataSize), value.Value.size()) : 0;
  key.append(reinterpret_cast<const char*>(value.Value.data()), size);
}

}  // namespace

const std::vector<int32_t>* TJoinSlotMemo::Find(const TExpToken& value) {
  KeyOf(value, key_);
  const auto found = slots_.find(key_);
  return found != slots_.end() ? &found->second : nullptr;
}

void TJoinSlotMemo::Keep(const std::vector<int32_t>& slots) {
  if (slots.size() > kMostSlots) return;
  if (slots_.size() >= kMostValues || slotsKept_ + slots.size() > kMostSlots) Clear();
  slots_.insert_or_assign(key_, slots);
  slotsKept_ += slots.size();
}

void TJoinSlotMemo::Clear() {
  slots_.clear();
  slotsKept_ = 0;
}

}  // namespace korvel
