#pragma once
// Shared pieces of the blob tests: a table stand-in that owns a blob file in a fresh
// temporary folder, and a cursor stand-in whose change check and remote requests are
// scripted.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/storage/TBlobCursor.h"
#include "engine/storage/TBlobFile.h"
#include "engine/storage/TBlobFileOwner.h"
#include "engine/storage/TDataSession.h"

namespace korvel::testing {

class FakeTable : public TBlobFileOwner {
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

class FakeCursor : public TBlobCursor {
 public:
  explicit FakeCursor(TBlobFile* file) : file_(file) {}
  bool IsRemote() const override { return remote; }
  TBlobFile& BlobFile() override { return *file_; }
  bool LockForRead() override {
    ++lockForReadCalls;
    return onLockForRead ? onLockForRead() : false;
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
  int lockForReadCalls = 0;
  std::function<bool()> onLockForRead;
  int32_t sentHandle = 0;
  std::vector<uint8_t> sentBytes;
  int32_t sentFreeSize = -1;

 private:
  TBlobFile* file_;
};

// A blob file with block size 512 created in a temporary folder removed afterwards.
class BlobFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/blobtestXXXXXX";
    folder_ = ::mkdtemp(pattern);
    path_ = folder_ + "/CADRES.BLB";
    file_ = MakeFile();
    file_->CreateNew();
  }
  void TearDown() override {
    file_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::unique_ptr<TBlobFile> MakeFile() {
    auto file = std::make_unique<TBlobFile>(table_);
    file->Path = path_;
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
  int64_t Writes() const { return TFileHandler::writeCount_; }
  std::vector<uint8_t> FileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string folder_;
  std::string path_;
  FakeTable table_;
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

}  // namespace korvel::testing
