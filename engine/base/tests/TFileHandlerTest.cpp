/*
 * Drives a file handler through reads, writes, cuts, flushes and copies, often once on disk and
 * once in memory, since both must behave alike. Handlers made by Handler and Created are kept in
 * handlers_; clearing it closes them and ends the references a test still holds. That has to come
 * before a delete, as an open file can't be deleted, and in-memory files need the delete because
 * they outlive their last close. RaisedCode turns a raised error into its code, with 0 for none.
 */
#include "engine/base/TFileHandler.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/OSCalls.h"
#include "engine/base/tests/FileLayerFixture.h"

using namespace korvel;

namespace {

using TFileHandlerTest = FileLayerTest;

// The term i / 251 keeps 64 KiB chunks from being alike: byte 0 is 0 but byte 65536 is 261 & 0xFF
// = 5, so a repeated or swapped chunk shows.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

void Remember(void* userData, int percentage) { static_cast<std::vector<int>*>(userData)->push_back(percentage); }

}  // namespace

TEST_F(TFileHandlerTest, WithoutAFileNothingHappensOrItRaises) {
  TFileHandler& h = Handler("none.dat");
  char c;
  EXPECT_EQ(RaisedCode([&] { h.Read(0, &c, 1, true); }), KORVEL_READERR);
  EXPECT_EQ(GetErrorContext(kContextTable), Win("none.dat"));
  EXPECT_EQ(RaisedCode([&] { h.Write(0, &c, 1); }), KORVEL_WRITEERR);
  EXPECT_EQ(RaisedCode([&] { h.Flush(); }), 0);
  EXPECT_EQ(h.GetSize(), 0);
  EXPECT_FALSE(h.LockRange(true, 1, 0));
  EXPECT_EQ(RaisedCode([&] { h.Open(); }), KORVEL_OSENOENT);
  // A failed open leaves the handler closed, so the Close below has nothing to release.
  EXPECT_FALSE(h.Opened);
  h.Close();  // never raises
}

TEST_F(TFileHandlerTest, ReadsWritesAndCutsAtPositions) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    TFileHandler& h = Created("rw.dat", inMemory, "0123456789");
    h.Flush();
    char buffer[8];
    // Only 4 of the 8 bytes remain from position 6. With false the read must be whole and raises;
    // with true it returns 4.
    EXPECT_EQ(RaisedCode([&] { h.Read(6, buffer, 8, false); }), KORVEL_READERR);
    EXPECT_EQ(GetErrorContext(kContextTable), Win("rw.dat"));
    EXPECT_EQ(h.Read(6, buffer, 8, true), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(RaisedCode([&] { h.Read(-1, buffer, 1, true); }), KORVEL_READERR);
    EXPECT_EQ(RaisedCode([&] { h.Write(-1, buffer, 1); }), KORVEL_WRITEERR);
    EXPECT_EQ(h.GetSize(), 10);
    // A write of no bytes cuts the file at its position, here from 10 bytes to 3.
    h.Write(3, nullptr, 0);
    EXPECT_EQ(h.GetSize(), 3);
    EXPECT_EQ(ReadAll(h), "012");
    handlers_.clear();
    if (inMemory) Handler("rw.dat", true).Delete();
  }
  // The disk pass came first, and the in-memory pass on the same path left its file alone.
  EXPECT_EQ(ReadText("rw.dat"), "012");
}

// Two handlers of one path write and read at their own positions; neither moves
// anything the other relies on.
TEST_F(TFileHandlerTest, HandlersOfOnePathTransferIndependently) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    TFileHandler& a = Created("two.dat", inMemory, "aaaaaaaa");
    // Creating holds the file alone, so it is reopened shared before a second handler can open it.
    a.Close();
    a.Open();
    TFileHandler& b = Handler("two.dat", inMemory);
    b.Open();
    a.Write(2, "XY", 2);
    b.Write(6, "Z", 1);
    char buffer[8];
    EXPECT_EQ(b.Read(0, buffer, 8, false), 8);
    EXPECT_EQ(std::string(buffer, 8), "aaXYaaZa");
    handlers_.clear();
    if (inMemory) Handler("two.dat", true).Delete();
  }
}

TEST_F(TFileHandlerTest, TransferCountsShowEachPhysicalCall) {
  TFileHandler& h = Created("count.dat");
  h.File->ResetTransferCounts();
  h.Write(100, "abc", 3);
  TFileTransferCounts counts = h.File->TransferCounts();
  EXPECT_EQ(counts.Writes, 1u);
  EXPECT_EQ(counts.Reads, 0u);
}

// A file held alone (created, or opened exclusively) knows its size through its own
// writes and cuts and asks the system at most once per open; a shared one asks each
// time, since another process may have made it longer.
TEST_F(TFileHandlerTest, AFileHeldAloneKnowsItsSizeWithoutAskingTheSystem) {
  for (bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "held alone" : "shared");
    const std::string name = exclusive ? "alone.dat" : "shared.dat";
    WriteText(name, "0123456789");
    TFileHandler& h = Handler(name);
    h.Exclusive = exclusive;
    h.Open();
    const uint64_t before = FileSystemCallsMade();
    // Sizes after the steps: 15, 31, 4 (cut), 5, 0 (cut), 9. Writing at 30 or 7 starts past the
    // end and still sets the size to position plus count.
    const std::vector<std::pair<int64_t, int32_t>> steps = {{10, 5}, {30, 1}, {4, 0}, {2, 3}, {0, 0}, {7, 2}};
    int64_t size = 10;
    for (const auto& [position, count] : steps) {
      h.Write(position, "abcde", count);
      size = count == 0 ? position : std::max(size, position + count);
      EXPECT_EQ(h.GetSize(), size);
      EXPECT_EQ(static_cast<int64_t>(ReadText(name).size()), size);
    }
    // Each write and cut is one call; a shared file adds one per question of its size.
    const uint64_t questions = exclusive ? 1 : steps.size();
    // Six steps give 6 + 1 = 7 calls when held alone and 6 + 6 = 12 when shared.
    EXPECT_EQ(FileSystemCallsMade() - before, steps.size() + questions);
    h.Close();
    h.Open();
    EXPECT_EQ(h.GetSize(), 9);
    h.Close();
  }
}

// A temporary file goes with its last close and is never read after a crash: its
// flush does not wait for the disk. Any other file's does.
TEST_F(TFileHandlerTest, OnlyAFileThatStaysIsFlushedToTheDisk) {
  for (bool temporary : {false, true}) {
    SCOPED_TRACE(temporary ? "temporary" : "kept");
    TFileHandler& h = Handler(temporary ? "temp.dat" : "kept.dat");
    h.Temporary = temporary;
    h.CreateNew();
    h.Write(0, "abc", 3);
    h.File->ResetTransferCounts();
    h.Flush();
    EXPECT_EQ(h.File->TransferCounts().Flushes, temporary ? 0u : 1u);
    // Skipping the wait for the disk must not make the written bytes unreadable.
    char buffer[3];
    EXPECT_EQ(h.Read(0, buffer, 3, false), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
  }
}

TEST_F(TFileHandlerTest, CopyOutMovesChunksOf64KiB) {
  struct Case {
    size_t size;
    // A copy reads until a chunk comes back short, so a size that is a multiple of 64 KiB costs
    // one more, empty read: 65535 bytes take one read, 65536 take two, 65537 also two (65536 + 1).
    uint64_t sourceReads;
  } cases[] = {
      {0, 1}, {1, 1}, {65535, 1}, {65536, 2}, {65537, 2}, {3 * 65536, 4},
  };
  for (bool inMemory : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.size) + (inMemory ? " in memory" : " on disk"));
      std::string data = Pattern(c.size);
      TFileHandler& source = Created("src.dat", inMemory, data);
      source.File->ResetTransferCounts();
      std::vector<int> reported;
      source.CopyOut(Win("dst.dat"), false, 1, Remember, &reported);
      EXPECT_EQ(source.File->TransferCounts().Reads, c.sourceReads);
      EXPECT_EQ(reported.empty(), c.size == 0);  // an empty file reports no progress
      if (!reported.empty()) {
        EXPECT_EQ(reported.back(), 100);
      }
      TFileHandler& copy = Handler("dst.dat", inMemory);
      copy.Open();
      EXPECT_EQ(ReadAll(copy), data);
      handlers_.clear();
      Handler("dst.dat", inMemory).Delete();
      Handler("src.dat", inMemory).Delete();
    }
  }
}

TEST_F(TFileHandlerTest, ProgressIsReportedInSteps) {
  // Four chunks advance the copy by 25% each. With step 30, 25 is too small a gain, 50 is
  // reported, 75 is only 25 further and is held back, and 100 is reported.
  TFileHandler& source = Created("src.dat", false, Pattern(4 * 65536));
  struct Case {
    uint16_t step;
    std::vector<int> reported;
  } cases[] = {{25, {25, 50, 75, 100}}, {30, {50, 100}}, {100, {100}}};
  for (const Case& c : cases) {
    std::vector<int> reported;
    source.CopyOut(Win("dst.dat"), false, c.step, Remember, &reported);
    EXPECT_EQ(reported, c.reported) << c.step;
    Handler("dst.dat").Delete();
  }
}

TEST_F(TFileHandlerTest, CopyInReplacesTheWholeContents) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    Created("backup.dat", inMemory, "short").Close();
    // 70000 bytes span two chunks and are longer than the source, so leftovers of the old contents
    // would show behind the 5 new bytes.
    TFileHandler& table = Created("table.dat", inMemory, Pattern(70000));
    table.CopyIn(Win("backup.dat"), false, 0, nullptr, nullptr);
    EXPECT_EQ(ReadAll(table), "short");
    // The source is opened exclusively: a source open elsewhere is refused.
    TFileHandler& holder = Handler("backup.dat", inMemory);
    holder.Open();
    EXPECT_EQ(RaisedCode([&] { table.CopyIn(Win("backup.dat"), false, 0, nullptr, nullptr); }), KORVEL_OSEACCES);
    EXPECT_EQ(RaisedCode([&] { table.CopyIn(Win("missing.dat"), false, 0, nullptr, nullptr); }),
              KORVEL_OSENOENT);
    handlers_.clear();
    Handler("backup.dat", inMemory).Delete();
    Handler("table.dat", inMemory).Delete();
  }
}

TEST_F(TFileHandlerTest, CompressedCopyWritesEachChunkDeflated) {
  // 1000 bytes fit in one chunk, so the output is a single zlib stream that one uncompress call
  // can take.
  std::string data(1000, 'q');
  TFileHandler& source = Created("src.dat", true, data);
  source.CopyOut(Win("dst.dat"), true, 0, nullptr, nullptr);
  TFileHandler& copy = Handler("dst.dat", true);
  copy.Open();
  std::string packed = ReadAll(copy);
  EXPECT_LT(packed.size(), data.size());
  std::string unpacked(data.size(), '\0');
  // On entry this is the room in unpacked; uncompress sets it to the number of bytes produced and
  // fails if the room is too small.
  uLongf size = static_cast<uLongf>(unpacked.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())),
            Z_OK);
  EXPECT_EQ(unpacked, data);
}

TEST_F(TFileHandlerTest, CopyOutRefusesAnOpenDestination) {
  TFileHandler& source = Created("src.dat", false, "abc");
  TFileHandler& busy = Created("busy.dat", false, "keep");
  EXPECT_EQ(RaisedCode([&] { source.CopyOut(busy.Path, false, 0, nullptr, nullptr); }), KORVEL_OSEACCES);
  // The refusal must come before the destination is emptied.
  EXPECT_EQ(ReadAll(busy), "keep");
}
