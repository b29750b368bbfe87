#include "bench/EngineSide.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchWorkloads.h"
#include "bench/EngineTables.h"
#include "bench/StatsTable.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TOpenTableIndexFile.h"
#include "engine/storage/TTableFiles.h"
#include "platform/WinPath.h"

namespace bench {

namespace {

using korvel::TDataCursor;

constexpr char kRecordTable[] = "BENCH";
constexpr char kMemoTable[] = "MEMO";
constexpr char kStatsTable[] = "DATA";
constexpr char kSharedTable[] = "SHARED";

// Blob open modes.
constexpr uint8_t kBlobRead = 1;
constexpr uint8_t kBlobWrite = 2;

// A record buffer of the cursor's size.
using TRecordBuffer = std::vector<uint8_t>;

// A string field's value as the field-data operations take it: the text, zero-filled
// to the field's physical size.
class TTextValue {
 public:
  void Set(std::string_view text) {
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, text.data(), std::min(text.size(), sizeof bytes_ - 1));
  }
  const char* Data() const { return bytes_; }

 private:
  char bytes_[256] = {};
};

class TEngineBench {
 public:
  TEngineBench(const TBenchData& data, const std::string& folder, TSideReport& report)
      : data_(data), report_(report) {
    korvel::InitializeEngine();
    korvel::SetTableFilesFactory([](korvel::TDataTable& table) {
      korvel::TTableFiles files;
      files.Data = std::make_unique<korvel::TOpenTableDataFile>(table);
      files.Index = std::make_unique<korvel::TOpenTableIndexFile>(table);
      return files;
    });
    session_ = korvel::DefaultSession();
    directory_ = session_->OpenDirectory("BENCH", platform::LinuxPathToWin(folder), false);
  }
  ~TEngineBench() {
    session_->CloseDirectory(directory_, false);
    korvel::SetTableFilesFactory(nullptr);
    korvel::FinalizeEngine();
  }

  void Run() {
    throw std::runtime_error(
        "the engine has no record editing through TDataCursor yet (InitRecord, SetFieldData, GetFieldData, "
        "AppendRecord, GetCurrentRecord, ModifyRecord, DeleteRecord, OpenBlob, PutBlob, GetBlob, FreeBlob) "
        "and no blob file for open tables");
  }

  // One table's workloads: a failure is reported and the next table's run anyway.
  template <typename Work>
  void Group(Work work) {
    try {
      work();
    } catch (const std::exception& error) {
      report_.Failure += (report_.Failure.empty() ? "" : "; ") + std::string(error.what());
    }
  }

  void CreateTable(const char* name, const korvel::TTableDefinition& definition) {
    korvel::TDataTable* table = nullptr;
    CheckDirectoryResult(directory_->CreateTable(name, false, false, definition, table), name);
    CheckDirectoryResult(directory_->CloseTable(table, false, true, false), name);
  }

  static void CheckDirectoryResult(int32_t result, const char* table) {
    if (result < 0) {
      throw std::runtime_error(std::string("table ") + table + ": engine error " + std::to_string(-result));
    }
  }

  // A cursor on one table, open for the length of one workload: the time of each
  // workload includes opening and closing, so that every write has reached the files.
  std::unique_ptr<TDataCursor> OpenCursor(const char* table, bool exclusive) {
    auto cursor = std::make_unique<TDataCursor>(*directory_);
    cursor->SetTableName(table);
    cursor->SetExclusive(exclusive);
    cursor->Open();
    return cursor;
  }

  const TBenchData& data_;
  TSideReport& report_;
  korvel::TDataSession* session_ = nullptr;
  korvel::TDataDirectory* directory_ = nullptr;
};

}  // namespace

void RunEngineSide(const TBenchData& data, const std::string& folder, TSideReport& report) {
  TEngineBench(data, folder, report).Run();
}

}  // namespace bench
