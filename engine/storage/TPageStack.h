#pragma once
// TPageStack: the index file's pool of spare page objects (at most 4), cleared and
// unpinned when taken again.

#include <memory>

#include "engine/storage/TObjectPool.h"
#include "engine/storage/TPage.h"

namespace korvel {

class TPageStack : public TObjectPool<TPageStack, TPage, 4> {
 public:
  std::unique_ptr<TPage> Make() const { return std::make_unique<TPage>(); }
  static void Reset(TPage& page);
};

}  // namespace korvel
