#pragma once
// The failing-file seam: tests tell the file layer to fail at one chosen I/O step,
// so that they can sweep every failure point of an operation on real files instead
// of relying on permission bits (which do not stop root).
//
// Every file of the engine, on disk or in memory, goes through TAbstractFile, and
// TAbstractFile asks the seam before each of these steps: a read, a write (a count
// of 0, which sets the file's end, is a write too), a create, a rename and a delete.
// Opening, closing, locking and flushing are not steps. The platform's own whole-file
// calls ask it too: WinCopyFile (create, each write, rename), WinMoveFile (rename),
// WinDeleteFile (delete), ReplaceWholeFile and CreateWholeFile (create, write,
// rename) and the folder-tree removal (a delete per entry). A file layer that has
// asked for a step itself takes the platform call under TFileStepAlreadyAsked, so
// that one step is counted once.
//
// While the seam is off (the normal state) a step costs one relaxed atomic load.
// Once armed, it numbers the steps of the chosen kinds from 1 and, at the chosen
// step, does one of:
// - Fail: the step does not happen and fails as if the system had refused it with
//   `Error` (a read raises 9217, a write 9218, a create, rename or delete the engine
//   code of `Error`);
// - CutShort: a write puts its first half (rounded down) into the file, then fails as
//   above; any other step just fails;
// - EndProcess: the process ends there with `_exit(ExitCode)`, before the step, as a
//   killed process would (no destructors, no buffers flushed): the test of a crash-safe
//   write runs the operation in a child process and looks at the files afterwards.
// - Pause: the process stops itself with SIGSTOP before the step and, once continued
//   (SIGCONT), takes the step normally: the test of what other processes meet in the
//   middle of an operation sees the child stopped there through waitpid(WUNTRACED).
// The action happens once; the steps after it run normally and go on being counted.
// A plan with Step 0 only counts, which tells a sweep how many steps an operation has.
//
//   ArmFileFaults({.Step = 0});          // count the steps of one append
//   cursor.AppendRecord(...);
//   uint64_t steps = FileStepsCounted();
//   for (uint64_t n = 1; n <= steps; ++n) {
//     TFileFaultScope fault({.Step = n});  // disarmed again at the end of the scope
//     ... the append raises an engine error ...
//   }
//
// The seam is process-wide: arm it only while no other thread does file I/O that the
// test does not mean to count.

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace platform {

enum class TFileStep : uint8_t { Read = 1, Write = 2, Create = 4, Rename = 8, Delete = 16 };
constexpr uint8_t kEveryFileStep = 0x1F;

enum class TFileFaultAction : uint8_t { Fail, CutShort, EndProcess, Pause };

struct TFileFaultPlan {
  uint64_t Step = 0;               // the counted step that fails (from 1); 0 counts only
  uint8_t Kinds = kEveryFileStep;  // the TFileStep bits that are counted
  TFileFaultAction Action = TFileFaultAction::Fail;
  int Error = EIO;   // the system error a failing step reports
  int ExitCode = 0;  // the status of EndProcess
};

// What TAbstractFile does at a step.
enum class TFileStepOutcome : uint8_t { Proceed, Fail, CutShort };

// Arms the seam with the plan and sets the count to 0.
void ArmFileFaults(const TFileFaultPlan& plan);
// Turns the seam off; the count and whether the fault happened stay readable.
void DisarmFileFaults();
// Steps counted since the seam was last armed.
uint64_t FileStepsCounted();
// True once the armed plan's action has happened.
bool FileFaultHappened();
// The system error of the planned failure (errno value).
int FileFaultError();

namespace file_fault_detail {
extern std::atomic<bool> armed;
TFileStepOutcome CountStep(TFileStep step);
}  // namespace file_fault_detail

// Called by the file layer before each step; ends the process for EndProcess and
// stops it for Pause.
inline TFileStepOutcome FileStep(TFileStep step) {
  if (!file_fault_detail::armed.load(std::memory_order_relaxed)) return TFileStepOutcome::Proceed;
  return file_fault_detail::CountStep(step);
}

// Whether a plan is armed: a file layer that gathers steps into one request takes them
// one at a time instead, so that a planned fault stops them exactly where it would.
inline bool FileFaultsArmed() { return file_fault_detail::armed.load(std::memory_order_relaxed); }

// For the platform's file calls: true when the step may happen; false with errno set
// to the planned error when the seam fails it (CutShort fails such a step too).
bool FileStepAllowed(TFileStep step);

// While one exists on this thread, the platform's file calls take their steps
// without asking the seam: the caller asked for the step already.
class TFileStepAlreadyAsked {
 public:
  TFileStepAlreadyAsked();
  ~TFileStepAlreadyAsked();
  TFileStepAlreadyAsked(const TFileStepAlreadyAsked&) = delete;
  TFileStepAlreadyAsked& operator=(const TFileStepAlreadyAsked&) = delete;
};

// Arms the seam for a scope and turns it off at its end, also when the scope is left
// by an exception.
class TFileFaultScope {
 public:
  explicit TFileFaultScope(const TFileFaultPlan& plan) { ArmFileFaults(plan); }
  ~TFileFaultScope() { DisarmFileFaults(); }
  TFileFaultScope(const TFileFaultScope&) = delete;
  TFileFaultScope& operator=(const TFileFaultScope&) = delete;
};

}  // namespace platform
