// Several ranges of a file read in one call give what positioned reads give: ranges
// that end past the file come back short, ranges after the end empty, more ranges than
// one ring holds and a ring's process forked alike.

#include "platform/ScatteredRead.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"

namespace {

// Reads `count` random ranges of the file (some across or past its end) in one call
// and checks each against the file's bytes; true when all matched.
bool RandomRangesMatch(int fd, const std::string& bytes, std::mt19937& random, size_t count) {
  std::vector<platform::TScatteredRead> reads(count);
  std::vector<std::string> buffers(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t length = 1 + random() % 3000;
    buffers[i].assign(length, '\0');
    reads[i] = {static_cast<int64_t>(random() % (bytes.size() + 2000)), buffers[i].data(), length, 0};
  }
  if (!platform::ReadScattered(fd, reads.data(), reads.size())) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(reads[i].Offset);
    const std::string expected = at < bytes.size() ? bytes.substr(at, reads[i].Count) : "";
    if (reads[i].Result != static_cast<int64_t>(expected.size())) return false;
    if (buffers[i].compare(0, expected.size(), expected) != 0) return false;
  }
  return true;
}

}  // namespace

TEST(ScatteredRead, GivesWhatPositionedReadsGiveAlsoInAForkedChild) {
  TempTestFolder folder;
  std::mt19937 random(7);
  std::string bytes(300000, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  std::ofstream(folder.Linux("data.bin"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const int fd = ::open(folder.Linux("data.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (size_t count : {1u, 2u, 63u, 64u, 65u, 200u}) {
    EXPECT_TRUE(RandomRangesMatch(fd, bytes, random, count)) << count << " ranges";
  }
  // The child shares the parent's ring memory after the fork: it must read through
  // one of its own, while the parent goes on with its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool all = true;
    for (int round = 0; round < 20; ++round) all = all && RandomRangesMatch(fd, bytes, random, 50);
    ::_exit(all ? 0 : 1);
  }
  for (int round = 0; round < 20; ++round) EXPECT_TRUE(RandomRangesMatch(fd, bytes, random, 50));
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(fd);
}

TEST(ScatteredRead, AFailingRangeFailsTheCall) {
  char byte = 0;
  platform::TScatteredRead read{0, &byte, 1, 0};
  EXPECT_FALSE(platform::ReadScattered(-1, &read, 1));
  EXPECT_EQ(read.Result, -1);
}
