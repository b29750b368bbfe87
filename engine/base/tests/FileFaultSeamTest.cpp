/*
 * Arms the fault seam with a plan, runs real file handler steps and checks what the chosen step
 * does: fail with an engine code, write half its data or end the process. A plan picks kinds of
 * step and the number of the one to hit, and arming starts the count again from zero. The plan and
 * its count live outside the handlers, so files are prepared before arming and cleaned up after
 * disarming.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/base/OSErrorToEngineCode.h"
#include "engine/base/tests/FileLayerFixture.h"

using namespace korvel;

namespace {

// Handler is made public because the step functions in the table reach it through a reference to
// the fixture, where protected access isn't allowed.
class FileFaultSeamTest : public FileLayerTest {
 public:
  using FileLayerTest::Handler;

 protected:
  // Disarms first, so that a plan left over from a failed test can't hit the cleanup or the next
  // test.
  void TearDown() override {
    DisarmFileFaults();
    FileLayerTest::TearDown();
  }
};

}  // namespace

// Each kind of step fails at its turn without happening, on disk and in memory; the
// step after it runs normally.
TEST_F(FileFaultSeamTest, TheChosenStepFailsWithoutHappening) {
  // Create, rename and delete report the engine code mapped from this system error; reads and
  // writes have codes of their own.
  const uint16_t refused = OSErrorToEngineCode(EIO);
  struct Case {
    const char* name;
    TFileStep kind;
    uint16_t code;
    std::function<void(FileFaultSeamTest&, TFileHandler&)> step;
  } cases[] = {
      {"read", TFileStep::Read, KORVEL_READERR,
       [](FileFaultSeamTest&, TFileHandler& h) {
         char c[3];
         h.Read(0, c, 3, false);
       }},
      {"write", TFileStep::Write, KORVEL_WRITEERR, [](FileFaultSeamTest&, TFileHandler& h) { h.Write(1, "XY", 2); }},
      {"cut", TFileStep::Write, KORVEL_WRITEERR, [](FileFaultSeamTest&, TFileHandler& h) { h.Write(1, nullptr, 0); }},
      {"create", TFileStep::Create, refused,
       [](FileFaultSeamTest& t, TFileHandler& h) { t.Handler("new.dat", h.InMemory).CreateNew(); }},
      {"rename", TFileStep::Rename, refused,
       [](FileFaultSeamTest&, TFileHandler& h) {
         h.Close();
         h.Rename(h.Path + ".old");
       }},
      {"delete", TFileStep::Delete, refused,
       [](FileFaultSeamTest&, TFileHandler& h) {
         h.Close();
         h.Delete();
       }},
  };
  for (bool inMemory : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inMemory ? " in memory" : " on disk"));
      TFileHandler& h = Created("f.dat", inMemory, "abc");
      // Armed after Created, so the create and write that prepare the file don't count, and Step 1
      // is the step under test.
      ArmFileFaults({.Step = 1, .Kinds = static_cast<uint8_t>(c.kind)});
      EXPECT_EQ(RaisedCode([&] { c.step(*this, h); }), c.code);
      EXPECT_TRUE(FileFaultHappened());
      EXPECT_EQ(FileStepsCounted(), 1u);
      EXPECT_FALSE(Handler("new.dat", inMemory).Exists());
      h.Close();
      // A second handler reads the file under its old name, which shows that the failed step
      // changed neither name nor contents.
      TFileHandler& again = Handler("f.dat", inMemory);
      again.Open();
      EXPECT_EQ(ReadAll(again), "abc");
      // The fault happens once: the same step now succeeds.
      again.Close();
      if (c.kind != TFileStep::Create) {
        h.Open();
        // The plan is still armed here, but its count is already past step 1.
        EXPECT_EQ(RaisedCode([&] { c.step(*this, h); }), 0);
      }
      DisarmFileFaults();
      // Destroys the handlers behind h and again, so neither may be used below. The files outlive
      // them and must go before the next case creates "f.dat" anew.
      handlers_.clear();
      for (const char* name : {"f.dat", "f.dat.old", "new.dat"}) {
        if (Handler(name, inMemory).Exists()) Handler(name, inMemory).Delete();
      }
    }
  }
}

TEST_F(FileFaultSeamTest, ACutShortWriteLeavesItsFirstHalf) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on disk");
    TFileHandler& h = Created("cut.dat", inMemory, "..........");
    TFileFaultScope fault({.Step = 1, .Action = TFileFaultAction::CutShort});
    // Half of 7 bytes, rounded down, is 3: "ABC" lands at offsets 2 to 4 and the rest of the file
    // keeps its dots.
    EXPECT_EQ(RaisedCode([&] { h.Write(2, "ABCDEFG", 7); }), KORVEL_WRITEERR);
    EXPECT_EQ(GetErrorContext(kContextTable), Win("cut.dat"));
    EXPECT_EQ(ReadAll(h), "..ABC.....");
    handlers_.clear();
    if (inMemory) Handler("cut.dat", true).Delete();
  }
}

// Only the chosen kinds count; a plan with step 0 counts without failing; a disarmed
// seam counts nothing.
TEST_F(FileFaultSeamTest, CountsOnlyTheChosenKindsWhileArmed) {
  TFileHandler& h = Created("count.dat", false, "abc");
  char c[3];
  auto work = [&] {
    h.Read(0, c, 3, false);
    // Appends on the first run and rewrites the same byte later, so the file stays "abcd" however
    // often work runs.
    h.Write(3, "d", 1);
    h.Read(0, c, 3, false);
  };
  struct Case {
    uint8_t kinds;
    uint64_t counted;
  } cases[] = {{kEveryFileStep, 3},
               {static_cast<uint8_t>(TFileStep::Read), 2},
               {static_cast<uint8_t>(TFileStep::Write), 1},
               {static_cast<uint8_t>(TFileStep::Delete), 0}};
  for (const Case& c : cases) {
    ArmFileFaults({.Step = 0, .Kinds = c.kinds});
    work();
    EXPECT_EQ(FileStepsCounted(), c.counted) << int(c.kinds);
    EXPECT_FALSE(FileFaultHappened());
  }
  DisarmFileFaults();
  work();
  EXPECT_EQ(FileStepsCounted(), 0u);  // what the last plan counted, nothing more
  // Reads alone count, so step 2 is the second read, the third operation of work.
  ArmFileFaults({.Step = 2, .Kinds = static_cast<uint8_t>(TFileStep::Read)});
  EXPECT_EQ(RaisedCode(work), KORVEL_READERR);
  EXPECT_EQ(ReadAll(h), "abcd");  // the write between the two reads happened
}

// The process ends at the step, before it happens, as a killed writer would.
TEST_F(FileFaultSeamTest, EndProcessEndsBeforeTheStep) {
  TFileHandler& h = Created("end.dat", false, "");
  h.Flush();
  // The block runs in a child process, so the parent's seam stays disarmed. "first" is step 1 and
  // "second" step 2, where the child ends with 7; without the fault it would reach _Exit(0) and
  // fail the check.
  EXPECT_EXIT(
      {
        ArmFileFaults({.Step = 2, .Action = TFileFaultAction::EndProcess, .ExitCode = 7});
        h.Write(0, "first", 5);
        h.Write(5, "second", 6);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadText("end.dat"), "first");
}
