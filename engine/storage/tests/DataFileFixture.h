#pragma once
// Test doubles for the data file: an open table and a cursor as the data file sees
// them, a data file that counts its writes, and file bytes.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/TFileList.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/RaisedCode.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::testing {

using platform::TempTestFolder;

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline TFieldDescriptor Field(uint16_t no, const char* name, uint8_t type, uint8_t subType, uint8_t size,
                              uint8_t physicalSize, uint16_t offset, bool descending = false) {
  TFieldDescriptor d;
  d.FieldNo = no;
  d.Name = name;
  d.FieldType = type;
  d.SubType = subType;
  d.Size = size;
  d.PhysicalSize = physicalSize;
  d.Offset = offset;
  d.Descending = descending ? 1 : 0;
  return d;
}

// ID auto-increment (no bytes of its own), NAME string(20), AMOUNT float, BORN date:
// record size 9 + 22 + 9 + 5 = 45.
inline std::vector<TFieldDescriptor> KnownFields() {
  return {Field(1, "ID", edtInteger, edsAutoInc, 0, 4, 5), Field(2, "NAME", edtString, 0, 20, 21, 9),
          Field(3, "AMOUNT", edtFloat, 0, 0, 8, 31), Field(4, "BORN", edtDate, 0, 0, 4, 40)};
}
constexpr uint16_t kKnownFieldsRecordSize = 45;

// The process file list for the length of a test.
class FileListScope {
 public:
  FileListScope() { InitializeFileList(); }
  ~FileListScope() { FinalizeFileList(); }
};

// Also holds the process file list, so that it outlives the test's data files.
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

  FileListScope fileList;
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
  void Write(int64_t position, const void* buffer, int32_t count) override {
    writes.push_back(count);
    TDataFile::Write(position, buffer, count);
  }
  std::vector<int32_t> writes;
};

}  // namespace korvel::testing
