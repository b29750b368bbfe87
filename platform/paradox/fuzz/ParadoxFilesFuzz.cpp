// libFuzzer target: a small Paradox table whose .DB and .MB bytes the input changes
// (see ParadoxDamage.h), read through the layer's reader. Anything but rows or the
// damaged-file error is a fault.

#include <cstdio>
#include <cstdlib>

#include "platform/paradox/fuzz/ParadoxDamage.h"

using namespace platform::paradox_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const platform::ParadoxFileSet seed = MakeSeedTable();
  const auto [db, mb] = ApplyDamage(seed, data, size);
  const std::string fault = ReadDamaged(db, mb);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
