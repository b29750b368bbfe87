#pragma once
// Report files from elsewhere, as the foreign-report fuzzer and the tests that replay
// its saved inputs both use them. An input makes a report file from the blank one
// the installation ships: its text up to the first zero byte is SQL run on the blank
// (whatever SQLite takes: new tables, views, triggers, values of any kind; failures
// are ignored), and every 5 bytes after the zero change the file's bytes: offset (3
// bytes, little-endian, modulo the file's length), operation (set or flip) and value.
// The file is then used as the suite uses a file from elsewhere: opened as foreign
// and checked, every table read through the Access layer, and its cover received into
// an installation's own file. The walk answers with an empty text when each step
// either worked or was refused with an error; anything else is a fault that the text
// describes. Memory faults and endless work are the sanitizers' and the fuzzer's.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ReportFile.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace tools::cover_register::foreign_fuzz {

// Rows read of one table: enough to reach every kind of value a table holds.
inline constexpr int kRowsReadPerTable = 200;
// SQLite steps the input's SQL may take to make the file.
inline constexpr int kMakingSteps = 2'000'000;

// An installation that receives report files, made once per process (or test).
class TReceiver {
 public:
  TReceiver() {
    char pattern[] = "/tmp/korvelforeignXXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(folder_ + "/own");
    ToolsInstallation(Win("own")).Complete();
    std::ifstream in(folder_ + "/own/vkqblank.dll", std::ios::binary);
    blank_.assign(std::istreambuf_iterator<char>(in), {});
    global_ = std::make_unique<CGlobalVariant>(Win("own") + "\\");
  }
  ~TReceiver() {
    global_.reset();
    std::filesystem::remove_all(folder_);
  }
  TReceiver(const TReceiver&) = delete;
  TReceiver& operator=(const TReceiver&) = delete;

  // Empty when every step worked or was refused with an error.
  std::string Run(std::string_view input) {
    const std::string winReport = MakeReport(input, "report.dat");
    if (winReport.empty()) return "";
    const std::string report = platform::WinPathToLinux(winReport);
    platform::ScriptedDialogService dialogs;
    platform::ScopedDialogService use(dialogs);
    std::string fault;
    const auto step = [&](const char* stage, auto action) {
      try {
        action();
      } catch (const std::exception&) {  // a refusal
      } catch (...) {
        if (fault.empty()) fault = std::string(stage) + ": not a std::exception";
      }
    };
    step("check and read", [&] { ReadEverything(platform::LinuxPathToWin(report)); });
    step("receive", [&] {
      platform::access::TADOConnection* own = Own();
      CDataOperate::ExecuteSql(own, platform::Gbk("Delete From 封面信息 Where 序号 > 1"));
      ReportFile(platform::LinuxPathToWin(report)).ReceiveCover(own);
    });
    return fault;
  }

  std::string Win(const std::string& name) const { return platform::LinuxPathToWin(folder_ + "/" + name); }
  // The receiving installation's own file.
  platform::access::TADOConnection* Own() { return global_->GetSharedConnection(); }

  // The report file `name` in the folder made of the input: the blank with the
  // input's SQL run on it and its bytes changed. Its Windows-form path; "" when SQLite
  // cannot open the blank (never, with a sound installation).
  std::string MakeReport(std::string_view input, const std::string& name) const {
    const std::string path = folder_ + "/" + name;
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-journal");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << blank_;
    const size_t zero = input.find('\0');
    const std::string sql(input.substr(0, zero));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return "";
    }
    int steps = kMakingSteps / 1000;
    sqlite3_progress_handler(db, 1000, [](void* left) { return --*static_cast<int*>(left) < 0 ? 1 : 0; }, &steps);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (zero == std::string_view::npos) return Win(name);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.empty()) return Win(name);
    for (size_t at = zero + 1; at + 5 <= input.size(); at += 5) {
      const auto byte = [&](size_t i) { return static_cast<uint8_t>(input[at + i]); };
      const size_t offset = (byte(0) | byte(1) << 8 | byte(2) << 16) % bytes.size();
      bytes[offset] = static_cast<char>(byte(3) % 2 == 0 ? byte(4) : bytes[offset] ^ byte(4));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return Win(name);
  }

 private:

  // The foreign open with its page check, then every table's rows and values.
  static void ReadEverything(const std::string& winPath) {
    platform::access::TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetForeign(true);
    connection.SetConnectionString("Data Source=" + winPath + ";");
    connection.Open();
    connection.IntegrityCheck();
    for (const std::string& table : connection.GetTableNames()) {
      try {
        platform::access::TADOQuery query;
        query.SetConnection(&connection);
        query.SQL().Add("Select * From [" + table + "]");
        query.Open();
        int rows = 0;
        for (query.First(); !query.Eof() && rows < kRowsReadPerTable; query.Next(), ++rows)
          for (int i = 0; i < query.FieldCount(); ++i) query.Fields(i)->AsString();
      } catch (const std::exception&) {  // this table refused: the others are still read
      }
    }
  }

  std::string folder_;
  std::string blank_;
  std::unique_ptr<CGlobalVariant> global_;
};

}  // namespace tools::cover_register::foreign_fuzz
