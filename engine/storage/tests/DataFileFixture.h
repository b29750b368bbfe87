#pragma once
// Test doubles for the data file: an open table and a cursor as the data file sees
// them, a data file that counts its writes, and a temporary folder.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"

namespace korvel::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "datafileXXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  std::string path_;
};

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class FakeTable : public TDataFileOwner {
 public:
  const TDataSession& Session() const override { return session; }
  std::string_view TableName() const override { return "TEST"; }
  std::string_view DatabaseName() const override { return "DB"; }
  void MarkWrittenTo() override { writtenTo = true; }
  bool WrittenToSinceOpen() const override { return writtenTo; }
  bool HeldExclusively() const override { return exclusive; }
  bool LockedForTransaction() const override { return inTransaction; }
  bool KeepsRecordOrder() const override { return recordOrder; }

  TDataSession session;
  bool writtenTo = false;
  bool exclusive = false;
  bool inTransaction = false;
  bool recordOrder = false;
};

class FakeCursor : public TDataFileCursor {
 public:
  bool ResyncIfChanged() override {
    ++checks;
    return changed;
  }
  int32_t ReadAheadEstimate(TReadDirection) override { return estimate; }

  bool changed = false;
  int checks = 0;
  int32_t estimate = 1;
};

// Counts the writes that reach the file layer.
class CountingDataFile : public TDataFile {
 public:
  using TDataFile::TDataFile;
  void Write(const void* buffer, int32_t count) override {
    writes.push_back(count);
    TDataFile::Write(buffer, count);
  }
  std::vector<int32_t> writes;
};

}  // namespace korvel::testing
