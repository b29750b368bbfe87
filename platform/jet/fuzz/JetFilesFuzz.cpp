// libFuzzer target: a Jet fixture whose bytes the input changes, converted through the
// child program as the programs convert a file from elsewhere. The reading library
// may fail inside the child (the child then ends, and that is what the child is
// for); a fault is anything else: the caller failing other than with its message
// naming the file, a conversion reported done whose file is not a whole Access file
// of the suite, something left in the target's folder, or a sanitizer report that
// names the suite's own converting code.
//
// An input: byte 0 chooses the fixture; then 5-byte changes, bytes 0..3 an offset
// (little-endian, modulo the file's size) and byte 4 the value written there; 1 to 4
// bytes left over cut the file at their value (modulo its size).

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/access/JetConversion.h"
#include "platform/access/TADOConnection.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace {

namespace fs = std::filesystem;

const char* const kFixtures[] = {"testV1997.mdb", "test2V2003.mdb", "overflowTestV2003.mdb",
                                 "testUnicodeCompV2003.mdb", "fixedNumericTestV2003.mdb", "delTestV2003.mdb"};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t Little(const uint8_t* at, size_t count) {
  uint32_t value = 0;
  for (size_t i = count; i-- > 0;) value = value << 8 | at[i];
  return value;
}

std::string Damaged(const uint8_t* data, size_t size) {
  static std::string fixtures[std::size(kFixtures)];
  const size_t which = size ? data[0] % std::size(kFixtures) : 0;
  if (fixtures[which].empty()) fixtures[which] = Bytes(std::string(JET_FIXTURE_DIR) + "/" + kFixtures[which]);
  std::string bytes = fixtures[which];
  size_t at = 1;
  for (; at + 5 <= size; at += 5) bytes[Little(data + at, 4) % bytes.size()] = static_cast<char>(data[at + 4]);
  if (at < size) bytes.resize(Little(data + at, size - at) % bytes.size());
  return bytes;
}

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// The frame a sanitizer report blames: its first stack frame outside the sanitizer.
std::string BlamedFrame(const std::string& report) {
  size_t at = 0;
  while ((at = report.find("    #", at)) != std::string::npos) {
    const size_t end = report.find('\n', at);
    const std::string frame = report.substr(at, end - at);
    at = end;
    if (frame.find("sanitizer") == std::string::npos && frame.find("asan_") == std::string::npos &&
        frame.find("ubsan") == std::string::npos)
      return frame;
  }
  return report.substr(0, report.find('\n'));
}

// Sanitizer reports the child wrote (log_path) whose blamed frame is the suite's own
// converting code are faults; the reading library's own are contained by the child.
void CheckChildReports(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string report = Bytes(entry.path());
    fs::remove(entry.path());
    const std::string frame = BlamedFrame(report);
    if (frame.find("/platform/") != std::string::npos || frame.find("/apps/") != std::string::npos)
      Fault("the converting program's own code failed:\n" + report);
    static int contained = 0;
    if (++contained % 100 == 1) std::fprintf(stderr, "contained in the child (%d so far): %s\n", contained, frame.c_str());
  }
}

struct Setting {
  std::string folder;
  Setting() {
    char pattern[] = "/tmp/jet-fuzz-XXXXXX";
    folder = ::mkdtemp(pattern);
    fs::create_directories(folder + "/work");
    fs::create_directories(folder + "/reports");
    ::setenv("ASAN_OPTIONS", ("log_path=" + folder + "/reports/asan").c_str(), 1);
    ::setenv("UBSAN_OPTIONS", ("print_stacktrace=1:log_path=" + folder + "/reports/ubsan").c_str(), 1);
    platform::access::SetJetImportProgram(JET_IMPORT_PROGRAM);
    platform::access::SetJetImportTimeLimit(std::chrono::seconds(20));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Setting setting;
  const std::string jet = setting.folder + "/work/TOVU_DAT01.mdb";
  { std::ofstream(jet, std::ios::binary | std::ios::trunc) << Damaged(data, size); }
  const std::string shown = platform::LinuxPathToWin(jet);
  const std::string named = platform::Gbk("文件“") + shown + platform::Gbk("”不能转换为本系统的数据库：");
  try {
    platform::access::TJetConvertedCopy copy(shown);
    platform::access::TADOConnection connection;
    connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy.Path());
    const std::string verdict = connection.IntegrityCheck();
    if (verdict != "ok") Fault("a conversion reported done fails its check: " + verdict);
  } catch (const platform::EDatabaseError& error) {
    if (std::string(error.what()).rfind(named, 0) != 0) Fault(std::string("a message that names no file: ") + error.what());
  }
  CheckChildReports(setting.folder + "/reports");
  for (const auto& entry : fs::directory_iterator(setting.folder + "/work"))
    if (entry.path() != jet) Fault("left behind: " + entry.path().string());
  return 0;
}
