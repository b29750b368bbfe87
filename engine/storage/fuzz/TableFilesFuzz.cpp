// libFuzzer target: damaged table files. Each input changes bytes of a sound table's
// .DAT, .IDX and .BLB; the engine must then read them or refuse them with an engine
// error, in bounded time and without a memory fault.

#include <cstdio>
#include <cstdlib>

#include "engine/storage/fuzz/DamagedTableReplay.h"

using namespace korvel::fuzz;

namespace {

struct TSeed {
  TEngineFolder folder;
  std::array<std::string, 3> files = MakeSeedTable(folder);
  TDamagedTableWalk walk{folder};
};

TSeed& Seed() {
  static TSeed* seed = [] {
    auto* made = new TSeed();  // lives until the process ends
    made->folder.RemoveAtExit();
    return made;
  }();
  return *seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSeed& seed = Seed();
  const std::string fault = seed.walk.Run(ApplyDamage(seed.files, data, size));
  if (!fault.empty()) {
    std::fprintf(stderr, "damaged table fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
