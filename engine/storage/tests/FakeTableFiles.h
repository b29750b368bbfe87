#pragma once
// Test doubles of a table's three files, made through the table-files factory. Each
// is a real file of the file layer holding a small header and numbered 8-byte items
// that stand for records, index pages and blob blocks:
//    0 i32 change counter   4 i32 item count   8 u16 blob field count
//   10 u32 blob block size  14..15 zero        16 + 8 (n - 1): item n (i64)
// Items are cached: Put makes a dirty item; outside a transaction, more dirty items
// than the cache capacity are written at once, as a real cache makes room. Reading an
// item that is not cached counts as a read from the file.

#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "engine/base/TFileHandler.h"
#include "engine/storage/TIndexHeader.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TTableDefinition.h"
#include "engine/storage/TTableFiles.h"

namespace korvel::test {

constexpr int kFakeHeaderSize = 16;

struct FakeHeader {
  int32_t counter = 0;
  int32_t items = 0;
  uint16_t blobFields = 0;
  uint32_t blockSize = 0;
};

// Blob field count written into new data files by CreateFromDefinition.
inline uint16_t g_newTableBlobFields = 0;
// Cache capacity of new fake files.
inline size_t g_fakeCacheCapacity = 64;

// The file layer's handler, reading the header as a table file does when it opens.
class HeaderReadingHandler : public TFileHandler {
 public:
  void Open() override {
    const bool wasOpen = Opened;
    TFileHandler::Open();
    if (!wasOpen && opened) opened();
  }
  std::function<void()> opened;
};

template <class Interface>
class FakeFile : public Interface {
 public:
  FakeFile() {
    handler_.opened = [this] {
      header_ = LoadHeader();
      cache_.clear();
    };
  }
  TFileHandler& Handler() override { return handler_; }

  void CreateFromDefinition(const TTableDefinition& definition) override {
    handler_.CreateNew();
    header_ = {};
    header_.blockSize = definition.BlobBlockSize;
    header_.blobFields = g_newTableBlobFields;
    cache_.clear();
    StoreHeader();
  }
  void Truncate(bool) override {
    handler_.Write(kFakeHeaderSize, nullptr, 0);
    header_.items = 0;
    ++header_.counter;
    StoreHeader();
  }
  int32_t ChangeCounter() const override { return header_.counter; }
  bool RefreshHeaderFrom(const uint8_t*) override {
    FakeHeader file = LoadHeader();
    if (file.counter == header_.counter) return false;
    header_ = file;
    cache_.clear();
    return true;
  }
  void ReloadHeader() override { header_ = LoadHeader(); }
  void MarkHeaderChanged() override {
    ++header_.counter;
    headerMarked_ = true;
  }
  bool WriteBuffers(bool, bool forceHeader) override {
    bool wrote = WriteDirtyItems();
    if (headerMarked_ || forceHeader || wrote) {
      if (!headerMarked_) ++header_.counter;
      StoreHeader();
      wrote = true;
    }
    return wrote;
  }
  void DropCache(bool) override {
    cache_.clear();
    headerMarked_ = false;
  }
  void SetInTransaction(bool value) override { inTransaction_ = value; }

  // --- Items ---
  void Put(int32_t n, int64_t value) {
    cache_[n] = {value, true};
    if (n > header_.items) header_.items = n;
    if (!inTransaction_ && DirtyCount() > capacity) WriteBuffers(false, false);
  }
  int64_t Get(int32_t n) {
    auto it = cache_.find(n);
    if (it != cache_.end()) return it->second.value;
    ++fileReads;
    int64_t value = 0;
    handler_.Read(kFakeHeaderSize + 8LL * (n - 1), &value, 8, true);
    cache_[n] = {value, false};
    return value;
  }
  size_t DirtyCount() const {
    size_t count = 0;
    for (auto& [n, item] : cache_) count += item.dirty ? 1 : 0;
    return count;
  }
  const FakeHeader& Header() const { return header_; }

  size_t capacity = g_fakeCacheCapacity;
  int fileReads = 0;
  int itemWrites = 0;
  bool inTransaction() const { return inTransaction_; }

 protected:
  FakeHeader LoadHeader() {
    uint8_t bytes[kFakeHeaderSize] = {};
    handler_.Read(0, bytes, kFakeHeaderSize, true);
    FakeHeader h;
    std::memcpy(&h.counter, bytes, 4);
    std::memcpy(&h.items, bytes + 4, 4);
    std::memcpy(&h.blobFields, bytes + 8, 2);
    std::memcpy(&h.blockSize, bytes + 10, 4);
    return h;
  }
  void StoreHeader() {
    uint8_t bytes[kFakeHeaderSize] = {};
    std::memcpy(bytes, &header_.counter, 4);
    std::memcpy(bytes + 4, &header_.items, 4);
    std::memcpy(bytes + 8, &header_.blobFields, 2);
    std::memcpy(bytes + 10, &header_.blockSize, 4);
    handler_.Write(0, bytes, kFakeHeaderSize);
    headerMarked_ = false;
  }
  bool WriteDirtyItems() {
    bool wrote = false;
    for (auto& [n, item] : cache_) {
      if (!item.dirty) continue;
      handler_.Write(kFakeHeaderSize + 8LL * (n - 1), &item.value, 8);
      item.dirty = false;
      ++itemWrites;
      wrote = true;
    }
    return wrote;
  }

  struct Item {
    int64_t value;
    bool dirty;
  };
  HeaderReadingHandler handler_;
  FakeHeader header_;
  std::map<int32_t, Item> cache_;
  bool headerMarked_ = false;
  bool inTransaction_ = false;
};

class NoFields : public TIndexFieldCatalog {
 public:
  bool FindField(uint16_t, TIndexFieldInfo&) const override { return false; }
};

class FakeDataFile : public FakeFile<TTableDataFile> {
 public:
  bool Encrypted() const override { return false; }
  const TIndexFieldCatalog& FieldCatalog() const override { return fields_; }
  uint16_t BlobFieldCount() const override { return header_.blobFields; }
  uint32_t BlobBlockSize() const override { return header_.blockSize; }
  int32_t RecordCount() const override { return header_.items; }

 private:
  NoFields fields_;
};

class FakeIndexFile : public FakeFile<TTableIndexFile> {
 public:
  bool RecordOrder() const override { return true; }
  void CreateEmpty() override {
    handler_.CreateNew();
    header_ = {};
    cache_.clear();
    StoreHeader();
  }
};

class FakeBlobFile : public FakeFile<TTableBlobFile> {
 public:
  void SetBlockSize(uint32_t blockSize) override { blockSizeGiven = blockSize; }
  uint32_t blockSizeGiven = 0;
};

inline void InstallFakeTableFiles() {
  SetTableFilesFactory([](TDataTable&) {
    TTableFiles files;
    files.Data = std::make_unique<FakeDataFile>();
    files.Index = std::make_unique<FakeIndexFile>();
    files.Blob = std::make_unique<FakeBlobFile>();
    return files;
  });
}

inline FakeDataFile& Data(TDataTable& table) { return dynamic_cast<FakeDataFile&>(table.DataFile()); }
inline FakeIndexFile& Index(TDataTable& table) { return dynamic_cast<FakeIndexFile&>(table.IndexFile()); }
inline FakeBlobFile& Blob(TDataTable& table) { return dynamic_cast<FakeBlobFile&>(table.BlobFile()); }

}  // namespace korvel::test
