#include "engine/storage/TRecordStack.h"

namespace korvel {

std::unique_ptr<TRecord> TRecordStack::Pop() {
  if (spares_.empty()) return std::make_unique<TRecord>(owner_);
  std::unique_ptr<TRecord> record = std::move(spares_.back());
  spares_.pop_back();
  record->PinCount = 0;
  record->Dirty = false;
  record->Slot = 0;
  std::fill(record->Data.begin(), record->Data.end(), 0);
  return record;
}

void TRecordStack::Push(std::unique_ptr<TRecord> record) {
  if (!record) return;
  if (spares_.size() >= kCapacity) return;  // freed on leaving
  spares_.push_back(std::move(record));
}

}  // namespace korvel
