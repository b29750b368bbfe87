#pragma once
// A table file that records where each of its writes lands and how many bytes it
// carries, so that tests can check how a cache writes back.

#include <cstdint>
#include <ostream>
#include <vector>

namespace korvel::testing {

struct TRecordedWrite {
  int64_t position;
  int32_t bytes;
  bool operator==(const TRecordedWrite&) const = default;
};

inline void PrintTo(const TRecordedWrite& write, std::ostream* out) {
  *out << "{at " << write.position << ", " << write.bytes << " bytes}";
}

template <typename File>
class TWriteRecorder : public File {
 public:
  using File::File;
  void Write(int64_t position, const void* buffer, int32_t count) override {
    writes.push_back({position, count});
    File::Write(position, buffer, count);
  }
  std::vector<TRecordedWrite> writes;
};

}  // namespace korvel::testing
