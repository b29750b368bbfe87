#pragma once
// What the B-tree operations need from the index file: the pages of one index and its
// root. The index file offers it per index (TIndexPages); tests can stand a plain page
// store in its place.

#include <cstdint>
#include <string_view>

#include "engine/storage/TPage.h"

namespace korvel {

class TIndexPageStore {
 public:
  virtual ~TIndexPageStore() = default;
  // Fetches page n pinned. False (no page) when the table changed under the cursor and
  // the caller must repeat its request.
  virtual bool GetPage(int32_t number, bool newPage, TPage*& page) = 0;
  // Unpins (nil allowed).
  virtual void ReleasePage(TPage* page) = 0;
  // A fresh, cleared, pinned page: from the free-page list first, else appended.
  virtual bool AllocatePage(TPage*& page) = 0;
  // Chains the page into the free-page list.
  virtual void FreePage(TPage* page) = 0;
  virtual int32_t RootPage() const = 0;
  virtual void SetRootPage(int32_t number) = 0;
  virtual const TKeyOrder& KeyOrder() const = 0;
  virtual std::string_view TableName() const = 0;
};

}  // namespace korvel
