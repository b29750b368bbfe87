#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/base/OSCalls.h"
#include "engine/base/ReadPieces.h"
#include "engine/base/tests/FileLayerFixture.h"

using namespace korvel;

namespace {

constexpr int32_t kFileBytes = 10000;

std::string Pattern() {
  std::string bytes(kFileBytes, '\0');
  for (int32_t i = 0; i < kFileBytes; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return bytes;
}

class ReadPiecesTest : public FileLayerTest {
 protected:
  void TearDown() override {
    DisarmFileFaults();
    UseReadBatches(true);
    FileLayerTest::TearDown();
  }

  // Pieces over `wanted` (position, count), each with a buffer of its own filled with
  // a byte no piece of the file holds.
  struct Pieces {
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<TReadPiece> pieces;
  };
  static Pieces Make(const std::vector<std::pair<int64_t, int32_t>>& wanted) {
    Pieces p;
    for (const auto& [position, count] : wanted) p.buffers.emplace_back(static_cast<size_t>(count), uint8_t{'#'});
    for (size_t i = 0; i < wanted.size(); ++i) {
      p.pieces.push_back({wanted[i].first, p.buffers[i].data(), wanted[i].second, -1});
    }
    return p;
  }

  // A file at `winPath` holding `bytes`, opened again after its creation: shared with
  // other openers, so read without a view of the file.
  TFileHandler& OpenedAgain(const std::string& winPath, const std::string& bytes) {
    TFileHandler& h = Handler("f.dat");
    h.Path = winPath;
    h.CreateNew();
    h.Write(0, bytes.data(), static_cast<int32_t>(bytes.size()));
    h.Close();
    h.Open();
    return h;
  }

  // Reads `wanted` from `h`, a file holding `bytes`, and expects each piece to hold the
  // file's bytes, a piece at the file's end short by what lies past it.
  static void ExpectEachPieceRead(TFileHandler& h, const std::string& bytes,
                                  const std::vector<std::pair<int64_t, int32_t>>& wanted) {
    Pieces p = Make(wanted);
    h.ReadPieces(p.pieces);
    const auto size = static_cast<int64_t>(bytes.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
      const auto [position, count] = wanted[i];
      const int64_t held = std::clamp<int64_t>(size - position, 0, count);
      ASSERT_EQ(p.pieces[i].Arrived, held) << "piece " << i;
      EXPECT_EQ(std::string(p.buffers[i].begin(), p.buffers[i].begin() + held),
                bytes.substr(static_cast<size_t>(std::min(position, size)), static_cast<size_t>(held)))
          << "piece " << i;
    }
  }

  // Pieces at the file's start and end, past it, and more than a batch takes, in no
  // order of position.
  static std::vector<std::pair<int64_t, int32_t>> Scattered() {
    std::vector<std::pair<int64_t, int32_t>> wanted = {
        {5000, 100}, {0, 10}, {kFileBytes - 10, 10}, {kFileBytes - 5, 10}, {kFileBytes, 4}, {kFileBytes + 300, 8}, {20, 1}};
    for (unsigned i = 0; i < kReadBatchPieces + 6; ++i) {
      wanted.push_back({static_cast<int64_t>(i * 1237 % (kFileBytes - 60)), 60});
    }
    return wanted;
  }
};

}  // namespace

// Every way the file is held reads each piece's bytes, a piece at the file's end short
// by what lies past it and one past the end empty; with and without the system's
// batches, over more pieces than one batch takes, in no order of position.
TEST_F(ReadPiecesTest, EachPieceHoldsItsBytesUpToTheFilesEnd) {
  const std::string bytes = Pattern();
  struct Case {
    const char* name;
    bool inMemory;
    bool reopened;  // shared with other openers: no view of the file
  } cases[] = {{"in memory", true, false}, {"created (read through its view)", false, false},
               {"opened again", false, true}};
  for (const Case& c : cases) {
    for (bool batches : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (batches ? ", batches" : ", piece by piece"));
      UseReadBatches(batches);
      TFileHandler& h = Created("f.dat", c.inMemory, bytes);
      if (c.reopened) {
        h.Close();
        h.Open();
      }
      ExpectEachPieceRead(h, bytes, Scattered());
      h.Close();
      h.Delete();
      handlers_.clear();
    }
  }
}

// A fault at a piece's step in the middle of a gather fails the whole read before any
// piece is read; the next gather reads them all.
TEST_F(ReadPiecesTest, AFaultMidGatherReadsNoPiece) {
  const std::string bytes = Pattern();
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    TFileHandler& h = Created("f.dat", inMemory, bytes);
    Pieces p = Make({{100, 10}, {4000, 10}, {200, 10}, {9000, 10}, {300, 10}});
    ArmFileFaults({.Step = 3, .Kinds = static_cast<uint8_t>(TFileStep::Read)});
    EXPECT_EQ(RaisedCode([&] { h.ReadPieces(p.pieces); }), KORVEL_READERR);
    EXPECT_TRUE(FileFaultHappened());
    EXPECT_EQ(FileStepsCounted(), 3u);
    for (size_t i = 0; i < p.pieces.size(); ++i) {
      EXPECT_EQ(p.pieces[i].Arrived, -1) << "piece " << i;
      EXPECT_EQ(std::string(p.buffers[i].begin(), p.buffers[i].end()), std::string(10, '#')) << "piece " << i;
    }
    DisarmFileFaults();
    h.ReadPieces(p.pieces);
    EXPECT_EQ(std::string(p.buffers[1].begin(), p.buffers[1].end()), bytes.substr(4000, 10));
    h.Close();
    h.Delete();
    handlers_.clear();
  }
}

// A file cut by another opener between the gathers: a piece past the new end arrives
// short (the caller's cue to look again), not with stale bytes.
TEST_F(ReadPiecesTest, APieceOfACutFileArrivesShort) {
  const std::string bytes = Pattern();
  TFileHandler& h = OpenedAgain(Win("f.dat"), bytes);
  TFileHandler& other = Handler("f.dat");
  other.Open();
  Pieces before = Make({{100, 10}, {8000, 10}});
  h.ReadPieces(before.pieces);
  EXPECT_EQ(before.pieces[1].Arrived, 10);
  other.Write(6000, nullptr, 0);
  Pieces after = Make({{100, 10}, {5995, 10}, {8000, 10}});
  h.ReadPieces(after.pieces);
  EXPECT_EQ(after.pieces[0].Arrived, 10);
  EXPECT_EQ(after.pieces[1].Arrived, 5);
  EXPECT_EQ(after.pieces[2].Arrived, 0);
  other.Close();
  h.Close();
}

// Pieces whose pages the system no longer caches: the batch does not wait for the
// disk (a killed reader's pending read would hold the file past its end), and every
// piece still arrives whole, read by positioned reads.
TEST_F(ReadPiecesTest, PiecesOfPagesNotCachedArriveWhole) {
  const std::string bytes = Pattern();
  TFileHandler& h = Created("f.dat", false, bytes);
  h.Close();
  {
    const int fd = ::open(Linux("f.dat").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  h.Open();
  Pieces p = Make({{9000, 100}, {10, 50}, {4096, 8}, {kFileBytes - 3, 3}});
  h.ReadPieces(p.pieces);
  const std::pair<int64_t, int32_t> wanted[] = {{9000, 100}, {10, 50}, {4096, 8}, {kFileBytes - 3, 3}};
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    ASSERT_EQ(p.pieces[i].Arrived, wanted[i].second) << "piece " << i;
    EXPECT_EQ(std::string(p.buffers[i].begin(), p.buffers[i].end()),
              bytes.substr(static_cast<size_t>(wanted[i].first), static_cast<size_t>(wanted[i].second)));
  }
  h.Close();
}

// A file on a memory file system, which refuses reads that must not wait: every piece
// the batch brings back refused is read by a positioned read, not taken for a failure.
TEST_F(ReadPiecesTest, PiecesOfAFileOnAMemoryFileSystemArrive) {
  const std::string parent = platform::MemoryFileSystemFolder();
  if (parent.empty()) GTEST_SKIP() << "no memory file system at /dev/shm";
  platform::TempTestFolder memory(parent);
  const std::string bytes = Pattern();
  TFileHandler& h = OpenedAgain(memory.Win("f.dat"), bytes);
  ExpectEachPieceRead(h, bytes, Scattered());
  h.Close();
}

// A thread whose ring could not be set up for a passing want (no descriptor free) reads
// its pieces one by one, and sets up its ring at a later batch: the process keeps its
// batches. Skipped where the system gives no batches at all.
TEST_F(ReadPiecesTest, ABatchAfterARingLackedADescriptorUsesTheRing) {
  const std::string bytes = Pattern();
  TFileHandler& h = OpenedAgain(Win("f.dat"), bytes);
  const std::vector<std::pair<int64_t, int32_t>> wanted = {{100, 10}, {8000, 10}, {4000, 10}};
  const auto callsOf = [&] {
    const uint64_t before = FileSystemCallsMade();
    ExpectEachPieceRead(h, bytes, wanted);
    return FileSystemCallsMade() - before;
  };
  if (callsOf() != 1) GTEST_SKIP() << "the system reads no batches here";
  // A thread of its own, whose ring is set up at its first batch.
  uint64_t callsWithoutDescriptors = 0, callsAfter = 0;
  std::thread([&] {
    rlimit limit;
    ::getrlimit(RLIMIT_NOFILE, &limit);
    rlimit none = limit;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_NOFILE, &none);
    const int raised = RaisedCode([&] { callsWithoutDescriptors = callsOf(); });
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(raised, 0);
    callsAfter = callsOf();
  }).join();
  EXPECT_EQ(callsWithoutDescriptors, wanted.size());
  EXPECT_EQ(callsAfter, 1u);
  h.Close();
}
