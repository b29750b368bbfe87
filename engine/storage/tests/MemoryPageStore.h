#pragma once
// Test support: an index's pages held in memory behind the page-store interface that
// the B-tree changes use, with allocation from a free-page list as the index file does
// it, and a checker of every structural rule of the tree.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/TIndexPageStore.h"

namespace korvel::testing {

class TBytewiseOrder : public TKeyOrder {
 public:
  explicit TBytewiseOrder(int keyLength) : keyLength_(keyLength) {}
  int CompareKeys(const uint8_t* a, const uint8_t* b) const override {
    int c = std::memcmp(a, b, keyLength_);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  int BytesDecideAfter() const override { return 0; }

 private:
  int keyLength_;
};

using TTreeEntries = std::vector<std::pair<std::string, int32_t>>;

// "" when the tree of the store and its free-page list (from `freeHead`) obey every
// rule and together hold exactly pages 1 to pageCounter - 1; else the first rule
// broken. `entries` receives the leaf entries in order (key bytes, record slot).
std::string CheckIndexTree(TIndexPageStore& store, int32_t freeHead, int32_t pageCounter,
                           TTreeEntries* entries = nullptr);

class TMemoryPageStore : public TIndexPageStore {
 public:
  TMemoryPageStore(const TPageFormat& format, int32_t pageLimit = 1 << 30);

  bool GetPage(int32_t number, bool newPage, TPage*& page) override;
  void ReleasePage(TPage* page) override;
  bool AllocatePage(TPage*& page) override;
  void FreePage(TPage* page) override;
  int32_t RootPage() const override { return root_; }
  void SetRootPage(int32_t number) override { root_ = number; }
  const TKeyOrder& KeyOrder() const override { return order_; }
  std::string_view TableName() const override { return "TESTTAB"; }

  TPage& Page(int32_t number) { return *pages_.at(number); }
  int32_t PageCounter() const { return static_cast<int32_t>(pages_.size()); }
  int32_t FreeHead() const { return freeHead_; }
  // Every n-th release of an unpinned dirty page writes it to an image and reads it back.
  void RoundTripEvery(int n) { roundTripEvery_ = n; }

  // CheckIndexTree over this store, plus: no page left pinned.
  std::string Check(std::vector<std::pair<std::string, int32_t>>* entries = nullptr);

 private:
  TPageFormat format_;
  TBytewiseOrder order_;
  int32_t pageLimit_;
  std::vector<std::unique_ptr<TPage>> pages_;  // index = page number; 0 unused
  int32_t root_ = 0;
  int32_t freeHead_ = 0;
  int roundTripEvery_ = 0;
  int releases_ = 0;
};

}  // namespace korvel::testing
