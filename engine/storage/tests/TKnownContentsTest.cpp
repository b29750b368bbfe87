// What is known of a table's files, looked up again after each kind of change: a
// lookup never gives bytes that a later write, cut or forgetting replaced, nor misses a
// range written after an earlier lookup found nothing there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/TKnownContents.h"

using namespace korvel;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filled(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes Found(const TKnownContents& known, int file, int64_t offset, size_t count) {
  const std::span<const uint8_t> bytes = known.FindStart(file, offset, count);
  return Bytes(bytes.begin(), bytes.end());
}

TEST(KnownContentsTest, ALookupAfterAnyChangeFindsWhatIsKnownNow) {
  struct Case {
    const char* what;
    std::function<void(TKnownContents&)> change;  // made after page 1 of the index was written and looked up
    Bytes page;                                   // what a lookup of that page finds afterwards
  };
  const std::vector<Case> cases = {
      {"nothing", [](TKnownContents&) {}, Filled(4096, 1)},
      {"the page written again", [](TKnownContents& k) { k.Wrote(1, 4096, Filled(4096, 2)); }, Filled(4096, 2)},
      {"a run over it and its neighbour", [](TKnownContents& k) { k.Wrote(1, 4096, Filled(8192, 3)); }, Filled(8192, 3)},
      {"a write ending inside it", [](TKnownContents& k) { k.Wrote(1, 4000, Filled(200, 4)); }, {}},
      {"the file cut before it", [](TKnownContents& k) { k.Cut(1, 4096); }, {}},
      {"the file cut after it", [](TKnownContents& k) { k.Cut(1, 8192); }, Filled(4096, 1)},
      {"another file written there", [](TKnownContents& k) { k.Wrote(0, 4096, Filled(4096, 5)); }, Filled(4096, 1)},
      {"everything forgotten", [](TKnownContents& k) { k.Clear(); }, {}},
      {"more written than is kept", [](TKnownContents& k) {
         for (int64_t page = 16; page < 16 + 600; ++page) k.Wrote(1, page * 4096, Filled(4096, 6));
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKnownContents known;
    known.Wrote(1, 4096, Filled(4096, 1));
    EXPECT_EQ(Found(known, 1, 4096, 8192), Filled(4096, 1));
    EXPECT_TRUE(Found(known, 1, 8192, 4096).empty());  // looked up and found missing
    c.change(known);
    EXPECT_EQ(Found(known, 1, 4096, 8192), c.page);
    EXPECT_EQ(Found(known, 1, 4096, 8192), c.page);  // the same, looked up again
    // A range found missing and written afterwards is found.
    known.Wrote(1, 8192 + 8192, Filled(4096, 7));
    EXPECT_TRUE(Found(known, 1, 8192 + 4096, 4096).empty());
    known.Wrote(1, 8192 + 4096, Filled(4096, 8));
    EXPECT_EQ(Found(known, 1, 8192 + 4096, 4096), Filled(4096, 8));
  }
}

}  // namespace
