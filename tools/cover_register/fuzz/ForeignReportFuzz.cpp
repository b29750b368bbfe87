// libFuzzer target: report files from elsewhere (see ForeignReportReplay.h), checked,
// read table by table and received as the cover/register tool does.

#include <cstdio>
#include <cstdlib>

#include "tools/cover_register/fuzz/ForeignReportReplay.h"

using namespace tools::cover_register::foreign_fuzz;

namespace {

TReceiver& Receiver() {
  static TReceiver* receiver = [] {
    auto* made = new TReceiver();  // lives until the process ends, its folder removed then
    std::atexit([] { delete &Receiver(); });
    return made;
  }();
  return *receiver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = Receiver().Run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "foreign report fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
