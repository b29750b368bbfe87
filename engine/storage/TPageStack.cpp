#include "engine/storage/TPageStack.h"

namespace korvel {

std::unique_ptr<TPage> TPageStack::Take() {
  if (spare_.empty()) return std::make_unique<TPage>();
  std::unique_ptr<TPage> page = std::move(spare_.back());
  spare_.pop_back();
  page->Clear();
  page->PinCount = 0;
  return page;
}

void TPageStack::Give(std::unique_ptr<TPage> page) {
  if (page && spare_.size() < kMaxSpare) spare_.push_back(std::move(page));
}

}  // namespace korvel
