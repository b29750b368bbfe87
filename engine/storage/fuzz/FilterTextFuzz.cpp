// libFuzzer target: filter texts. Each input is a filter (with its options) that a
// table without indexes answers record by record and a table with indexes through
// them where it can; both must give the same rows or the same engine error.

#include <cstdio>
#include <cstdlib>

#include "engine/storage/fuzz/FilterTextReplay.h"

using namespace korvel::fuzz;

namespace {

struct TTables {
  TEngineFolder folder;
  TFilterTables tables{folder};
};

TTables& Tables() {
  static TTables* tables = [] {
    auto* made = new TTables();  // lives until the process ends
    made->folder.RemoveAtExit();
    return made;
  }();
  return *tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string difference = Tables().tables.Check(data, size);
  if (!difference.empty()) {
    std::fprintf(stderr, "filter paths differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
