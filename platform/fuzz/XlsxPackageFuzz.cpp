// libFuzzer target: workbooks from elsewhere (see XlsxPackageReplay.h), read as the
// comparison tool and the register templates read them and laid onto pages.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fuzz/XlsxPackageReplay.h"

using namespace platform::xlsx_fuzz;

namespace {

// The package file, in a folder of its own that goes at the process's normal end.
const std::string& PackagePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/korvelxlsxXXXXXX";
    static std::string folder = ::mkdtemp(pattern);
    std::atexit([] { std::filesystem::remove_all(folder); });
    return folder + "/in.xlsx";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!WritePackageOf(input, PackagePath())) return 0;
  const std::string fault = CheckPackage(PackagePath());
  if (!fault.empty()) {
    std::fprintf(stderr, "workbook fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
