#include "bench/EngineSide.h"

#include <stdexcept>

namespace bench {

void RunEngineSide(const TBenchData& data, const std::string& folder, TSideReport& report) {
  throw std::runtime_error("record editing through TDataCursor is not in the engine yet");
}

}  // namespace bench
