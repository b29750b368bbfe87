// Reads of a small file this process holds alone come from a read-only view of it:
// they give the same bytes as positioned reads of the same file shared with others,
// through writes, cuts and growth by someone else, and never touch a byte beyond the
// file.

#include "engine/base/TFileReadView.h"

#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/OSCalls.h"
#include "engine/base/tests/FileLayerFixture.h"

using namespace korvel;

namespace {

using TFileReadViewTest = FileLayerTest;

// Appends bytes to the file by a descriptor of its own, as another writer would.
void GrowFromOutside(const std::string& linuxPath, const std::string& bytes) {
  std::ofstream out(linuxPath, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RandomBytes(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

}  // namespace

// The same random writes, cuts, outside growth and reads on a file held alone (read
// from its view) and on one opened shared (positioned reads): every read gives what
// a copy of the file kept in memory holds, and short reads end where the file does.
TEST_F(TFileReadViewTest, HeldAloneAndSharedReadTheSameBytes) {
  for (bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "held alone" : "shared");
    std::mt19937 random(61);
    const std::string name = exclusive ? "alone.dat" : "shared.dat";
    std::string model = RandomBytes(random, 50000);
    WriteText(name, model);
    TFileHandler& h = Handler(name);
    h.Exclusive = exclusive;
    h.Open();
    for (int step = 0; step < 600; ++step) {
      const int choice = static_cast<int>(random() % 20);
      if (choice == 0 && model.size() > 1000) {  // cut
        model.resize(model.size() - random() % 1000);
        h.Write(static_cast<int64_t>(model.size()), nullptr, 0);
      } else if (choice <= 2) {  // write, sometimes past the end
        const size_t at = random() % (model.size() + 100);
        const std::string bytes = RandomBytes(random, 1 + random() % 9000);
        if (at > model.size()) model.resize(at, '\0');
        model.replace(at, std::min(bytes.size(), model.size() - at), bytes);
        if (model.size() < at + bytes.size()) model.append(bytes.substr(model.size() - at));
        h.Write(static_cast<int64_t>(at), bytes.data(), static_cast<int32_t>(bytes.size()));
      } else if (choice == 3) {  // someone else makes the file longer
        const std::string bytes = RandomBytes(random, 1 + random() % 20000);
        GrowFromOutside(Linux(name), bytes);
        model += bytes;
      } else {  // read, sometimes across the end
        const size_t at = random() % (model.size() + 50);
        const int32_t count = static_cast<int32_t>(1 + random() % 5000);
        std::string got(static_cast<size_t>(count), '\0');
        const int32_t arrived = h.Read(static_cast<int64_t>(at), got.data(), count, true);
        const std::string expected = at < model.size() ? model.substr(at, static_cast<size_t>(count)) : "";
        ASSERT_EQ(arrived, static_cast<int32_t>(expected.size())) << "step " << step;
        ASSERT_EQ(got.substr(0, expected.size()), expected) << "step " << step;
      }
    }
    h.Close();
  }
}

// Once a file held alone is mapped, reading what it held makes no system call; a
// shared file, and one too large to map, read by a call each time.
TEST_F(TFileReadViewTest, ReadsOfASmallFileHeldAloneMakeNoSystemCall) {
  struct Case {
    const char* name;
    int64_t size;
    bool exclusive;
    bool mapped;
  };
  const Case cases[] = {
      {"alone.dat", 100000, true, true},
      {"shared.dat", 100000, false, false},
      {"large.dat", TFileReadView::kLargestView + 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(c.name, std::string(static_cast<size_t>(c.size), 'a'));
    TFileHandler& h = Handler(c.name);
    h.Exclusive = c.exclusive;
    h.Open();
    char byte = 0;
    h.Read(0, &byte, 1, false);
    const uint64_t before = FileSystemCallsMade();
    uint64_t reads = 0;
    for (int64_t at = 0; at < c.size; at += c.size / 100, ++reads) h.Read(at, &byte, 1, false);
    EXPECT_EQ(byte, 'a');
    EXPECT_EQ(FileSystemCallsMade() - before, c.mapped ? 0u : reads);
    h.Close();
  }
}

// A file that holds less than a read asks for: the read is short, or the read error
// when it must be whole, as for a shared file; never a byte of the view beyond the file.
TEST_F(TFileReadViewTest, AFileShorterThanAskedGivesAShortReadOrTheReadError) {
  WriteText("short.dat", std::string(5000, 'x'));
  TFileHandler& h = Handler("short.dat");
  h.Exclusive = true;
  h.Open();
  std::string buffer(8192, '\0');
  EXPECT_EQ(h.Read(0, buffer.data(), 8192, true), 5000);
  EXPECT_EQ(RaisedCode([&] { h.Read(4096, buffer.data(), 4096, false); }), KORVEL_READERR);
  h.Write(100, nullptr, 0);  // cut by this process: the view goes with it
  EXPECT_EQ(h.Read(0, buffer.data(), 4096, true), 100);
  EXPECT_EQ(RaisedCode([&] { h.Read(50, buffer.data(), 100, false); }), KORVEL_READERR);
  h.Close();
}
