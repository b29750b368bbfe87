#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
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

namespace {

// A file's bytes: the pattern turned by `shift`, so that files of one gather differ.
std::string PatternOf(int shift) {
  std::string bytes = Pattern();
  std::rotate(bytes.begin(), bytes.begin() + shift, bytes.end());
  return bytes;
}

// One piece of a gather over several files, and what it must hold.
struct FileSpan {
  int file;
  int64_t position;
  int32_t count;
  bool allowShort;
};

}  // namespace

// Pieces of several files in one gather: files shared with other openers, a file held
// alone (read through its view) and a file in memory, interleaved, or a piece at a
// file's end; each piece holds its own file's bytes, with and without the system's
// batches. Where the system takes batches, whole pieces of shared files are one call.
TEST_F(ReadPiecesTest, PiecesOfSeveralFilesHoldEachFilesBytes) {
  const std::string contents[] = {PatternOf(0), PatternOf(1000), PatternOf(3000), PatternOf(7000)};
  TFileHandler* files[] = {&OpenedAgain(Win("a.dat"), contents[0]), nullptr, nullptr, nullptr};
  {
    TFileHandler& b = Handler("b.dat");
    b.CreateNew();
    b.Write(0, contents[1].data(), kFileBytes);
    b.Close();
    b.Open();
    files[1] = &b;
  }
  files[2] = &Created("alone.dat", false, contents[2]);
  files[3] = &Created("memory.dat", true, contents[3]);
  const std::vector<FileSpan> shared = {{0, 0, 4, false}, {1, 0, 127, false}, {0, 600, 512, false}};
  std::vector<FileSpan> mixed = shared;
  mixed.insert(mixed.begin() + 1, {{2, 100, 40, false}, {3, 5000, 70, false}});
  std::vector<FileSpan> sharedToAnEnd = shared;
  sharedToAnEnd.push_back({1, kFileBytes - 30, 60, true});
  const auto read = [&](const std::vector<FileSpan>& spans) {
    std::vector<std::vector<uint8_t>> buffers;
    for (const FileSpan& s : spans) buffers.emplace_back(static_cast<size_t>(s.count), uint8_t{'#'});
    std::vector<TFilePiece> pieces;
    for (size_t i = 0; i < spans.size(); ++i) {
      pieces.push_back(files[spans[i].file]->GatherPiece(spans[i].position, buffers[i].data(), spans[i].count,
                                                          spans[i].allowShort));
    }
    const uint64_t before = FileSystemCallsMade();
    TAbstractFile::ReadPiecesOfFiles(pieces);
    const uint64_t calls = FileSystemCallsMade() - before;
    for (size_t i = 0; i < spans.size(); ++i) {
      const FileSpan& s = spans[i];
      const int64_t held = std::min<int64_t>(kFileBytes - s.position, s.count);
      EXPECT_EQ(pieces[i].Piece.Arrived, held) << "piece " << i;
      EXPECT_EQ(std::string(buffers[i].begin(), buffers[i].begin() + held),
                contents[s.file].substr(static_cast<size_t>(s.position), static_cast<size_t>(held)))
          << "piece " << i;
    }
    return calls;
  };
  for (bool batches : {true, false}) {
    SCOPED_TRACE(batches ? "batches" : "piece by piece");
    UseReadBatches(batches);
    read(mixed);
    read(sharedToAnEnd);
    const uint64_t calls = read(shared);
    if (!batches) EXPECT_EQ(calls, shared.size());
  }
  UseReadBatches(true);
  // The system takes batches where one file's pieces go in one call.
  std::vector<uint8_t> probe(20);
  TReadPiece two[] = {{0, probe.data(), 10, -1}, {5000, probe.data() + 10, 10, -1}};
  const uint64_t before = FileSystemCallsMade();
  files[0]->ReadPieces(two);
  if (FileSystemCallsMade() - before == 1) EXPECT_EQ(read(shared), 1u);
  for (TFileHandler* h : files) h->Close();
}

// A gather over several files fails naming the file at fault: a piece at a file's end
// that must arrive whole, or a fault at a piece's step (then no piece is read).
TEST_F(ReadPiecesTest, AGatherOverSeveralFilesFailsNamingTheFileAtFault) {
  const std::string bytes = Pattern();
  TFileHandler& a = OpenedAgain(Win("a.dat"), bytes);
  TFileHandler& b = Handler("b.dat");
  b.CreateNew();
  b.Write(0, bytes.data(), 500);
  b.Close();
  b.Open();
  std::vector<uint8_t> first(10, '#'), second(512, '#');
  const auto raised = [&] {
    TFilePiece pieces[] = {a.GatherPiece(100, first.data(), 10, false), b.GatherPiece(0, second.data(), 512, false)};
    try {
      TAbstractFile::ReadPiecesOfFiles(pieces);
    } catch (const EKORVELEngineError& e) {
      return std::pair<int, std::string>(e.ErrorCode, e.ErrorTable);
    }
    return std::pair<int, std::string>(0, "");
  };
  for (bool batches : {true, false}) {
    SCOPED_TRACE(batches ? "batches" : "piece by piece");
    UseReadBatches(batches);
    EXPECT_EQ(raised(), std::make_pair(int{KORVEL_READERR}, b.Path));
  }
  std::fill(first.begin(), first.end(), '#');
  ArmFileFaults({.Step = 2, .Kinds = static_cast<uint8_t>(TFileStep::Read)});
  EXPECT_EQ(raised(), std::make_pair(int{KORVEL_READERR}, b.Path));
  EXPECT_TRUE(FileFaultHappened());
  EXPECT_EQ(std::string(first.begin(), first.end()), std::string(10, '#'));
  DisarmFileFaults();
  a.Close();
  b.Close();
}
