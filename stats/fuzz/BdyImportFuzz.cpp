// libFuzzer target: .BDY definitions from elsewhere (see BdyImportReplay.h).

#include <cstdio>
#include <cstdlib>

#include "stats/fuzz/BdyImportReplay.h"

// Turns a non-empty fault text into an abort, which libFuzzer reports as a crash; a refused
// definition gives an empty text and passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = stats::bdy_fuzz::CheckDefinition(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, ".BDY fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
