#pragma once
// Damaged table files, as the table-files fuzzer and the tests that replay its saved
// inputs both use them: a sound table made once by the engine, an input read as a
// list of byte changes to its three files, and a walk that reads everything a user
// can reach (every index both ways, every record and memo, a filter answered from the
// indexes). The walk answers with an empty text when the engine either read the files
// or refused them with an engine error; anything else (another exception, a walk that
// does not end) is a fault that the text describes. Memory faults are the sanitizers'
// to report.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/FieldTypes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableCreateParams.h"
#include "platform/files/WinPath.h"

namespace korvel::fuzz {

inline constexpr const char* kDamagedTableName = "Damaged";
inline constexpr std::array<const char*, 3> kDamagedTableFiles = {"Damaged.DAT", "Damaged.IDX", "Damaged.BLB"};

// Fields of the seed table, numbered from 1.
inline constexpr int kSeedId = 1, kSeedName = 2, kSeedCode = 3, kSeedMemo = 4, kSeedPicture = 5;
inline constexpr int kSeedRecords = 90;  // few, so that a fuzzer runs many inputs

// A fresh folder with an engine session on it, for the life of the process (or test).
class TEngineFolder {
 public:
  TEngineFolder() {
    char pattern[] = "/tmp/korveldamageXXXXXX";
    path_ = ::mkdtemp(pattern);
    InitializeEngine();
    session_ = CreateSession();
    directory_ = session_->OpenDirectory("Damage", platform::LinuxPathToWin(path_ + "/"), false);
  }
  ~TEngineFolder() {
    FreeSession(session_);
    FinalizeEngine();
    std::filesystem::remove_all(path_);
  }
  TEngineFolder(const TEngineFolder&) = delete;
  TEngineFolder& operator=(const TEngineFolder&) = delete;

  TDataDirectory& Directory() { return *directory_; }
  std::string File(const char* name) const { return path_ + "/" + name; }

  // For a fixture that lives until the process ends (a fuzzer's): its folder goes at
  // the process's normal end. The engine is not finalised then, since other statics
  // it uses may be gone already; the folder is all it leaves behind.
  void RemoveAtExit() const {
    static std::string path;
    path = path_;
    std::atexit([] { std::filesystem::remove_all(path); });
  }

 private:
  std::string path_;
  TDataSession* session_ = nullptr;
  TDataDirectory* directory_ = nullptr;
};

inline TFieldDescriptor SeedField(const char* name, uint8_t type, uint8_t size = 0, uint8_t subType = 0) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = type;
  field.Size = size;
  field.SubType = subType;
  return field;
}

inline TIndexDescriptor SeedIndex(const char* name, uint16_t field, bool unique, uint8_t compression,
                                  bool caseInsensitive = false) {
  TIndexDescriptor index;
  index.Name = name;
  index.Unique = unique;
  index.Compression = compression;
  index.CaseInsensitive = caseInsensitive;
  index.FieldCount = 1;
  index.FieldNumbers[0] = field;
  return index;
}

// The saved inputs are changes to the files of this very table: a change to it changes
// what they test (they still must pass, but no longer reach the same damage).
//
// A table with an index of two levels (long names), compressed and plain leaves, a
// case-blind index, memos of one and of many blocks, and deleted slots on the free
// list; its three files are returned.
inline std::array<std::string, 3> MakeSeedTable(TEngineFolder& folder) {
  TTableCreateParams params;
  params.Fields = {SeedField("Id", edtInteger), SeedField("Name", edtString, 60), SeedField("Code", edtString, 6),
                   SeedField("Memo", edtBlob, 0, edsMemo), SeedField("Picture", edtBlob, 0, edsBinary)};
  for (size_t i = 0; i < params.Fields.size(); ++i) params.Fields[i].FieldNo = static_cast<uint16_t>(i + 1);
  params.RecordOrderPrimary = false;
  params.Indexes[0] = SeedIndex("", kSeedId, true, 0);
  params.Indexes[1] = SeedIndex("ByName", kSeedName, false, 0);
  params.Indexes[2] = SeedIndex("ByCode", kSeedCode, false, 3, true);
  params.Indexes[kTextIndex].FieldCount = 1;
  params.Indexes[kTextIndex].FieldNumbers[0] = kSeedMemo;
  params.SecondaryCount = 2;
  {
    TDataCursor creator(folder.Directory());
    creator.SetTableName(kDamagedTableName);
    creator.SetExclusive(true);
    creator.CreateTable(params);
  }
  {
    TDataCursor cursor(folder.Directory());
    cursor.SetTableName(kDamagedTableName);
    cursor.SetExclusive(true);
    cursor.Open();
    std::vector<uint8_t> record(cursor.RecordBufferSize());
    const auto putBlob = [&](int field, const std::string& value) {
      cursor.OpenBlob(field, record.data(), false, nullptr, false, false, 2);
      cursor.PutBlob(field, record.data(), false, static_cast<int32_t>(value.size()),
                     reinterpret_cast<const uint8_t*>(value.data()), 0);
    };
    for (int32_t id = 1; id <= kSeedRecords; ++id) {
      cursor.InitRecord(record.data());
      uint8_t number[4];
      std::memcpy(number, &id, 4);
      cursor.SetFieldData(kSeedId, record.data(), false, false, number);
      const std::string name = "name " + std::to_string(id * 7919 % 1000) + std::string(id % 50, 'x');
      cursor.SetFieldData(kSeedName, record.data(), false, false, reinterpret_cast<const uint8_t*>(name.c_str()));
      const std::string code = std::string(1, static_cast<char>('a' + id % 26)) + std::to_string(id % 50);
      cursor.SetFieldData(kSeedCode, record.data(), false, false, reinterpret_cast<const uint8_t*>(code.c_str()));
      const std::string memo(static_cast<size_t>(id * 37 % 1500), static_cast<char>('a' + id % 26));
      if (id % 3 != 0) putBlob(kSeedMemo, memo);
      if (id % 10 == 0) putBlob(kSeedPicture, std::string(static_cast<size_t>(id % 700), '\x7F'));
      cursor.AppendRecord(record.data(), false);
      cursor.FreeRecordBlobs(record.data());
    }
    // Every seventh record deleted: the data file's free list and freed blob blocks.
    cursor.SetToBegin();
    for (int32_t n = 1; cursor.GetNextRecord(record.data()) == 0; ++n) {
      if (n % 7 == 0) cursor.DeleteRecord(record.data(), false);
    }
    cursor.FreeAllBlobs(true);
  }
  std::array<std::string, 3> files;
  for (size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(folder.File(kDamagedTableFiles[i]), std::ios::binary);
    files[i].assign(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The first input byte holds the open options (bit 0: exclusive); then every 6 bytes
// change the files: file (0 .DAT, 1 .IDX, 2 .BLB, by the byte modulo 3), offset (3
// bytes, little-endian, modulo the file's length), operation and value: set the byte,
// flip its bits, or write one of the 32-bit numbers that counts and links go wrong
// with.
struct TDamage {
  bool exclusive = false;
  std::array<std::string, 3> files;
};

inline TDamage ApplyDamage(const std::array<std::string, 3>& seed, const uint8_t* data, size_t size) {
  static constexpr std::array<int64_t, 12> kNumbers = {0,     1,      -1,         2,         3,      64,
                                                       4095,  65535,  0x7FFFFFFF, INT32_MIN, 976562, 0x10000};
  TDamage damage;
  damage.files = seed;
  if (size == 0) return damage;
  damage.exclusive = (data[0] & 1) != 0;
  for (size_t at = 1; at + 6 <= size; at += 6) {
    std::string& file = damage.files[data[at] % 3];
    if (file.empty()) continue;
    const size_t offset = (data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16) % file.size();
    const uint8_t value = data[at + 5];
    switch (data[at + 4] % 3) {
      case 0: file[offset] = static_cast<char>(value); break;
      case 1: file[offset] = static_cast<char>(file[offset] ^ value); break;
      default: {
        const uint32_t number = static_cast<uint32_t>(kNumbers[value % kNumbers.size()]);
        for (size_t i = 0; i < 4 && offset + i < file.size(); ++i) {
          file[offset + i] = static_cast<char>(number >> (8 * i));
        }
      }
    }
  }
  return damage;
}

// Reads everything through a cursor on the damaged files; empty when every failure
// was an engine error.
class TDamagedTableWalk {
 public:
  explicit TDamagedTableWalk(TEngineFolder& folder) : folder_(folder) {}

  std::string Run(const TDamage& damage) {
    for (size_t i = 0; i < damage.files.size(); ++i) {
      std::ofstream(folder_.File(kDamagedTableFiles[i]), std::ios::binary | std::ios::trunc) << damage.files[i];
    }
    fault_.clear();
    firstError_ = 0;
    auto cursor = std::make_unique<TDataCursor>(folder_.Directory());
    cursor->SetTableName(kDamagedTableName);
    cursor->SetExclusive(damage.exclusive);
    if (Step("open", [&] { cursor->Open(); })) {
      std::vector<uint8_t> record(cursor->RecordBufferSize() + 64);
      // Slots and records bound every sound walk; damage must not make one endless.
      const int64_t bound = 4 * (int64_t{kSeedRecords} + 1000);
      std::vector<int> indexes = {kRecordOrderIndex};
      Step("index count", [&] {
        for (int i = 0; i <= cursor->GetSecondaryIndexCount(); ++i) indexes.push_back(i);
      });
      indexes.push_back(kDeletedIndex);
      for (int index : indexes) {
        if (!fault_.empty()) break;
        const std::string name = "index " + std::to_string(index);
        if (!Step(name, [&] { cursor->SetIndexNumber(static_cast<uint8_t>(index)); })) continue;
        Step(name + " count", [&] { cursor->GetRecordCount(); });
        // Memos are read on the first walk: the records are the same on every one.
        const bool readBlobs = index == kRecordOrderIndex;
        Step(name + " forward", [&] {
          cursor->SetToBegin();
          for (int64_t n = 0; cursor->GetNextRecord(record.data()) == 0; ++n) {
            if (n > bound) return Fault(name + ": endless forward walk");
            if (readBlobs) ReadBlobs(*cursor, record);
            cursor->GetBookmark();
          }
        });
        Step(name + " backward", [&] {
          cursor->SetToEnd();
          for (int64_t n = 0; cursor->GetPriorRecord(record.data()) == 0; ++n) {
            if (n > bound) return Fault(name + ": endless backward walk");
          }
        });
      }
      // A filter answered from the indexes walks their leaves and collects their slots
      // (release 3.24 answers text comparisons of a table without a language there).
      if (fault_.empty()) {
        const EngineRelease previous = CurrentRelease();
        SetEngineRelease(EngineRelease::R324);
        Step("filter", [&] {
          cursor->SetIndexNumber(0);
          const std::string text = "Id >= 10 AND Name <> 'name 5' AND Code = 'B*'";
          TFilter* filter =
              cursor->AddFilter(text, {});
          cursor->ActivateFilter(filter);
          cursor->SetToBegin();
          for (int64_t n = 0; cursor->GetNextRecord(record.data()) == 0; ++n) {
            if (n > bound) return Fault("filter: endless walk");
          }
          cursor->GetRecordCount();
          cursor->DropFilter(filter);
        });
        SetEngineRelease(previous);
      }
    }
    Step("close", [&] { cursor.reset(); });
    return fault_;
  }

  // The code of the first engine error the last walk met; 0 when none.
  int FirstEngineError() const { return firstError_; }

 private:
  void Fault(const std::string& text) {
    if (fault_.empty()) fault_ = text;
  }

  // Runs one stage; false when it raised (an engine error is the expected answer to
  // damage, any other exception a fault).
  template <typename F>
  bool Step(const std::string& stage, F action) {
    try {
      action();
      return true;
    } catch (const EKORVELEngineError& e) {
      if (firstError_ == 0) firstError_ = e.ErrorCode;
      return false;
    } catch (const std::exception& e) {
      Fault(stage + ": " + e.what());
    } catch (...) {
      Fault(stage + ": unknown exception");
    }
    return false;
  }

  static void ReadBlobs(TDataCursor& cursor, std::vector<uint8_t>& record) {
    for (int field : {kSeedMemo, kSeedPicture}) {
      int32_t size = 0;
      if (cursor.OpenBlob(field, record.data(), false, &size, true, false, 1) != 0) continue;
      std::vector<uint8_t> value(static_cast<size_t>(std::clamp(size, 0, 1 << 20)) + 1);
      int32_t read = 0;
      cursor.GetBlob(field, record.data(), false, read, static_cast<int32_t>(value.size() - 1), value.data(), 0);
      cursor.FreeBlob(field, record.data(), 0, false);
    }
  }

  TEngineFolder& folder_;
  std::string fault_;
  int firstError_ = 0;
};

}  // namespace korvel::fuzz
