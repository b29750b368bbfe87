#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/base/OSCalls.h"
#include "engine/base/WritePieces.h"
#include "engine/base/tests/FileLayerFixture.h"

using namespace korvel;

namespace {

constexpr int32_t kFileBytes = 10000;

std::string Pattern(char first) {
  std::string bytes(kFileBytes, '\0');
  for (int32_t i = 0; i < kFileBytes; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(first + (i * 7 + i / 26) % 26);
  return bytes;
}

// Pieces over one buffer of new bytes: piece i writes `count` bytes of its own mark.
struct Pieces {
  std::vector<std::string> bytes;
  std::vector<TWritePiece> pieces;

  void Add(int32_t count) {
    bytes.emplace_back(static_cast<size_t>(count), static_cast<char>('A' + bytes.size() % 26));
  }
  // What a file holding `before` holds once the first `upTo` pieces were written in order.
  std::string Applied(std::string before, size_t upTo) const {
    for (size_t i = 0; i < upTo; ++i) {
      const auto at = static_cast<size_t>(pieces[i].Position);
      if (before.size() < at + bytes[i].size()) before.resize(at + bytes[i].size(), '\0');
      before.replace(at, bytes[i].size(), bytes[i]);
    }
    return before;
  }
};

Pieces Make(const std::vector<std::pair<int64_t, int32_t>>& wanted) {
  Pieces p;
  for (const auto& wantedPiece : wanted) p.Add(wantedPiece.second);
  for (size_t i = 0; i < wanted.size(); ++i) {
    p.pieces.push_back({wanted[i].first, reinterpret_cast<const uint8_t*>(p.bytes[i].data()), wanted[i].second});
  }
  return p;
}

// Pieces in no order of position, two that overlap (the later one's bytes stay), one
// that ends past the file's end, one past it with a gap, and more than a batch takes.
std::vector<std::pair<int64_t, int32_t>> Scattered() {
  std::vector<std::pair<int64_t, int32_t>> wanted = {
      {5000, 100}, {0, 10}, {5050, 100}, {kFileBytes - 10, 30}, {kFileBytes + 300, 8}, {20, 1}};
  for (unsigned i = 0; i < kWriteBatchPieces + 6; ++i) {
    wanted.push_back({static_cast<int64_t>(i * 1237 % (kFileBytes - 60)), 60});
  }
  return wanted;
}

class WritePiecesTest : public FileLayerTest {
 protected:
  void TearDown() override {
    DisarmFileFaults();
    UseWriteBatches(true);
    FileLayerTest::TearDown();
  }

  // The file at `name` holding `bytes`, opened again after its creation when `reopened`
  // (shared with other openers: no view of the file).
  TFileHandler& Holding(const std::string& name, bool inMemory, bool reopened, const std::string& bytes) {
    TFileHandler& h = Created(name, inMemory, bytes);
    if (reopened) {
      h.Close();
      h.Open();
    }
    return h;
  }

  // Checks the file holds `expected`, then lets it go, so that the next case starts
  // from a new file of the same name.
  void ExpectHoldsThenDrop(TFileHandler& h, const std::string& expected) {
    EXPECT_TRUE(ReadAll(h) == expected);
    h.Close();
    h.Delete();
    handlers_.clear();
  }
};

}  // namespace

// The batch leaves the file as positioned writes of the same pieces in the same order
// do, however the file is held.
TEST_F(WritePiecesTest, ABatchWritesWhatPositionedWritesWrite) {
  const std::string before = Pattern('a');
  const Pieces p = Make(Scattered());
  const std::string expected = p.Applied(before, p.pieces.size());
  struct Case {
    const char* name;
    bool inMemory;
    bool reopened;
  } cases[] = {{"in memory", true, false}, {"created", false, false}, {"opened again", false, true}};
  for (const Case& c : cases) {
    for (bool batches : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (batches ? ", batches" : ", piece by piece"));
      UseWriteBatches(batches);
      TFileHandler& h = Holding("f.dat", c.inMemory, c.reopened, before);
      h.WritePieces(p.pieces);
      EXPECT_EQ(h.GetSize(), static_cast<int64_t>(expected.size()));
      ExpectHoldsThenDrop(h, expected);
    }
  }
}

// A batch costs one call of the system where the system takes batches, else one a
// piece: the batch is not made of positioned writes in disguise.
TEST_F(WritePiecesTest, ABatchIsOneCallWhereTheSystemTakesBatches) {
  TFileHandler& h = Holding("f.dat", false, true, Pattern('a'));
  const Pieces p = Make({{100, 10}, {8000, 10}, {4000, 4096}});
  const auto callsOf = [&](bool batches) {
    UseWriteBatches(batches);
    const uint64_t before = FileSystemCallsMade();
    h.WritePieces(p.pieces);
    return FileSystemCallsMade() - before;
  };
  EXPECT_EQ(callsOf(false), p.pieces.size());
  aio_context_t queue = 0;
  const bool systemTakesBatches = ::syscall(__NR_io_setup, 1, &queue) == 0;
  if (systemTakesBatches) ::syscall(__NR_io_destroy, queue);
  EXPECT_EQ(callsOf(true), systemTakesBatches ? 1u : p.pieces.size());
  h.Close();
}

// A fault at any piece's step leaves the pieces before it written and it and those after
// it not (a cut-short step the first half of its piece), as single writes would.
TEST_F(WritePiecesTest, AFaultAtAPieceStopsTheBatchThere) {
  const std::string before = Pattern('a');
  const Pieces p = Make({{4000, 100}, {100, 10}, {9000, 300}, {4050, 100}, {kFileBytes + 20, 10}});
  for (TFileFaultAction action : {TFileFaultAction::Fail, TFileFaultAction::CutShort}) {
    for (uint64_t step = 1; step <= p.pieces.size(); ++step) {
      SCOPED_TRACE((action == TFileFaultAction::Fail ? "fail at piece " : "cut short at piece ") + std::to_string(step));
      TFileHandler& h = Holding("f.dat", false, true, before);
      {
        TFileFaultScope fault({.Step = step, .Kinds = static_cast<uint8_t>(TFileStep::Write), .Action = action});
        EXPECT_EQ(RaisedCode([&] { h.WritePieces(p.pieces); }), KORVEL_WRITEERR);
        EXPECT_EQ(FileStepsCounted(), step);
      }
      std::string expected = p.Applied(before, step - 1);
      if (action == TFileFaultAction::CutShort) {
        const TWritePiece& cut = p.pieces[step - 1];
        const std::string half = p.bytes[step - 1].substr(0, static_cast<size_t>(cut.Count / 2));
        const auto at = static_cast<size_t>(cut.Position);
        if (expected.size() < at + half.size()) expected.resize(at + half.size(), '\0');
        expected.replace(at, half.size(), half);
      }
      ExpectHoldsThenDrop(h, expected);
    }
  }
}

// A piece the system refuses (a position before the file's start) fails the batch: the
// failure is raised, not taken for a write made, with and without the system's batches.
TEST_F(WritePiecesTest, APieceTheSystemRefusesFailsTheBatch) {
  TFileHandler& h = Holding("f.dat", false, true, Pattern('a'));
  const Pieces p = Make({{100, 10}, {-4096, 10}, {8000, 10}});
  for (bool batches : {true, false}) {
    SCOPED_TRACE(batches ? "batches" : "piece by piece");
    UseWriteBatches(batches);
    EXPECT_EQ(RaisedCode([&] { h.WritePieces(p.pieces); }), KORVEL_WRITEERR);
  }
  h.Close();
}

// A child forked after its parent wrote a batch writes its own batches (the queue the
// parent set up is not the child's).
TEST_F(WritePiecesTest, AForkedChildWritesItsBatches) {
  const std::string before = Pattern('a');
  TFileHandler& h = Holding("f.dat", false, true, before);
  const Pieces first = Make({{100, 10}, {8000, 10}});
  h.WritePieces(first.pieces);
  const Pieces second = Make({{9000, 20}, {200, 30}, {5000, 40}});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int raised = RaisedCode([&] { h.WritePieces(second.pieces); });
    ::_exit(raised == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ReadAll(h) == second.Applied(first.Applied(before, first.pieces.size()), second.pieces.size()));
  h.Close();
}
