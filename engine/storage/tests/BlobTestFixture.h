#pragma once
// Shared pieces of the blob tests: a table stand-in that owns a blob file in a fresh
// temporary folder, and a cursor stand-in whose change check and remote requests are
// scripted.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/TAbstractFile.h"
#include "engine/base/TFileList.h"
#include "engine/storage/TBlobCursor.h"
#include "engine/storage/TBlobFile.h"
#include "engine/storage/TBlobFileOwner.h"
#include "engine/storage/TDataSession.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::blobtests {

class BlobTestTable : public TBlobFileOwner {
 public:
  const TDataSession& Session() const override { return session; }
  std::string_view TableName() const override { return "Cadres"; }
  std::string_view DatabaseName() const override { return "db"; }
  bool HasBlobFields() const override { return true; }
  bool Encrypted() const override { return encrypted; }
  void MarkWrittenTo() override { written = true; }
  bool WrittenToSinceOpen() const override { return written; }
  bool HoldsWriteLock() const override { return writeLocked; }

  TDataSession session;
  bool encrypted = false;
  bool written = false;
  bool writeLocked = false;
};

class BlobTestCursor : public TBlobCursor {
 public:
  explicit BlobTestCursor(TBlobFile* file) : file_(file) {}
  bool IsRemote() const override { return remote; }
  TBlobFile& BlobFile() override { return *file_; }
  bool ResyncIfChanged() override {
    ++resyncCalls;
    return onResync ? onResync() : false;
  }
  void SendBlobValue(int32_t handle, const uint8_t* data, int32_t size) override {
    sentHandle = handle;
    sentBytes.assign(data, data + size);
  }
  void SendBlobFree(int32_t handle, int32_t size) override {
    sentHandle = handle;
    sentFreeSize = size;
  }

  bool remote = false;
  int resyncCalls = 0;
  std::function<bool()> onResync;
  int32_t sentHandle = 0;
  std::vector<uint8_t> sentBytes;
  int32_t sentFreeSize = -1;

 private:
  TBlobFile* file_;
};

// A blob file with block size 512 created in a temporary folder removed afterwards,
// on disk or, with the in-memory flag, in the in-memory database.
class BlobFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFileList();
    file_ = MakeFile();
    file_->CreateNew();
  }
  void TearDown() override {
    file_.reset();
    FinalizeFileList();
  }

  std::unique_ptr<TBlobFile> MakeFile() {
    auto file = std::make_unique<TBlobFile>(table_);
    file->Path = folder_.Win("CADRES.BLB");
    file->InMemory = inMemory_;
    file->SetBlockSize(512);
    return file;
  }
  // Writes the cached blocks and the header, as the table's flush does.
  void Flush() {
    file_->FlushBlocks();
    file_->WriteHeader(false);
  }
  // Closes and opens the file again with an empty cache.
  void Reopen() {
    Flush();
    file_->Close();
    file_->Open();
  }
  // Writes that reached the file so far.
  uint64_t Writes() const { return file_->File->TransferCounts().Writes; }
  // The whole file as stored.
  std::vector<uint8_t> FileBytes() const {
    std::vector<uint8_t> bytes(static_cast<size_t>(file_->GetSize()));
    if (!bytes.empty()) file_->Read(0, bytes.data(), static_cast<int32_t>(bytes.size()), false);
    return bytes;
  }
  // Overwrites bytes of the stored file, as another writer or a damaged file would.
  void PatchFile(int64_t offset, const std::vector<uint8_t>& bytes) {
    file_->Write(offset, bytes.data(), static_cast<int32_t>(bytes.size()));
  }

  bool inMemory_ = false;
  platform::TempTestFolder folder_;
  BlobTestTable table_;
  std::unique_ptr<TBlobFile> file_;
};

inline uint16_t ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EKORVELEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

}  // namespace korvel::blobtests
