/*
 * Turns Jet files into databases of this system by running a separate converter program and
 * judging its result. Convert starts it through RunConverter, whose Collect gathers the output and
 * enforces the time limit, and turns each kind of failure into an error with its reason.
 * TJetConvertedCopy keeps a conversion in a temporary folder for as long as the object lives,
 * while ConvertJetFileInPlace puts it in the original's place and keeps the original under a
 * second name. The program path and the time limit are process-wide settings, read at each run.
 */
#include "platform/access/JetConversion.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/errors/EDatabaseError.h"
#include "platform/errors/LayerFault.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/FileSwap.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/system/InstanceLock.h"
#include "platform/text/Gbk.h"

// POSIX leaves this declaration to the program; through it the child gets the parent's
// environment.
extern char** environ;

namespace platform::access {
namespace {

constexpr size_t kOutputLimit = 64 << 10;

struct Settings {
  std::string program;
  std::chrono::milliseconds limit{std::chrono::minutes(2)};
};

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

std::string ProgramPath() {
  // An empty setting means the default, jet-import in the folder of the running executable.
  if (!CurrentSettings().program.empty()) return CurrentSettings().program;
  return std::filesystem::path(InstanceLock::ExecutablePath()).parent_path() / "jet-import";
}

// The reason must already be in GBK, since it is joined to GBK text. It also goes into the fault
// record by itself.
[[noreturn]] void Refuse(const std::string& shownName, const std::string& reasonGbk) {
  static const std::string before = Gbk("文件“"), after = Gbk("”不能转换为本系统的数据库：");
  throw EFaultDatabaseError(before + shownName + after + reasonGbk,
                            {FaultKind::JetNotConverted, shownName, {}, {}, {}, 0, reasonGbk});
}

// `status` is in waitpid's form and has to be read with the W... macros; it means nothing unless
// `started` is true.
struct ChildRun {
  bool started = false, timedOut = false;
  int status = 0;
  std::string out, err;
};

// Reads both pipes until they close or the time is up; the child is then killed.
void Collect(pid_t pid, int outFd, int errFd, ChildRun& run) {
  // A steady clock, so setting the system time neither stretches nor cuts the limit.
  const auto deadline = std::chrono::steady_clock::now() + CurrentSettings().limit;
  std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    // Waits at most a second per round, after which the loop looks at the deadline again.
    if (::poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(left.count(), 1000))) < 0 && errno != EINTR)
      break;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // The event may be only a hang-up: read then gives the bytes still in the pipe and finally
      // 0, which ends this pipe.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        // Output past the limit is still read but dropped, so the child does not block on a full
        // pipe. The size is tested before appending, so a sink can reach 65535 + 4096 = 69631
        // bytes.
        if (sinks[i]->size() < kOutputLimit) sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors and reports no events for them, so the other pipe can go
        // on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Must precede waitpid, which would otherwise wait for a child that may not end.
  if (run.timedOut) ::kill(pid, SIGKILL);
  while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
}

ChildRun RunConverter(const std::string& sourceLinux, const std::string& targetLinux) {
  ChildRun run;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe ends themselves out of the child; the copies dup2 makes as its
  // stdout and stderr do not carry the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // argv wants writable char pointers, hence the local copies, which outlive the spawn call.
  std::string program = ProgramPath(), source = sourceLinux, target = targetLinux;
  char* argv[] = {program.data(), source.data(), target.data(), nullptr};
  pid_t pid = 0;
  run.started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent's write ends are closed by now. If they stayed open the pipes would not reach their
  // end, and Collect would run until the time limit.
  if (run.started) Collect(pid, outPipe[0], errPipe[0], run);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  return run;
}

// Empty lines are dropped and a last line without a newline counts: "a\n\nb" gives a and b.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Runs the converter from the Jet file to a new file at `targetLinux`; raises with the
// reason when it did not make the whole file, leaving none behind.
std::vector<std::string> Convert(const std::string& winPath, const std::string& targetLinux) {
  const ChildRun run = RunConverter(WinPathToLinux(winPath), targetLinux);
  if (!run.started) Refuse(winPath, Gbk("转换程序 jet-import 不能启动"));
  const bool done = !run.timedOut && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
  // Clears away partial output before the refusals below, since each of them throws.
  if (!done) {
    std::error_code ignored;
    std::filesystem::remove(targetLinux, ignored);
    std::filesystem::remove(targetLinux + ".part", ignored);
  }
  // Tested before the signal, because a child killed for being late also shows as ended by one.
  if (run.timedOut)
    Refuse(winPath, Gbk("读它的时间超过了 " + std::to_string(CurrentSettings().limit.count() / 1000) + " 秒"));
  if (WIFSIGNALED(run.status))
    Refuse(winPath, Gbk("读它的程序异常终止（信号 " + std::to_string(WTERMSIG(run.status)) + "），文件可能已损坏"));
  if (!done) {
    // The converter's reason is its last line; the reading library may write its own
    // diagnostics before it.
    const std::vector<std::string> reason = Lines(run.err);
    Refuse(winPath, reason.empty() ? Gbk("转换程序报告了失败") : reason.back());
  }
  // An exit status of 0 is not enough; the file must be there too.
  if (!std::filesystem::is_regular_file(targetLinux)) Refuse(winPath, Gbk("转换程序没有写出文件"));
  return Lines(run.out);
}

// The name the original keeps beside the converted file: a free one, or one that is
// the original already (a conversion cut short after it was kept).
std::string AsideName(const std::string& winPath) {
  struct stat original {};
  ::stat(WinPathToLinux(winPath).c_str(), &original);
  for (int n = 1;; ++n) {
    // For a.mdb the names tried are a.mdb.jet, a.mdb.jet.2, a.mdb.jet.3 and so on.
    const std::string aside = winPath + ".jet" + (n == 1 ? "" : "." + std::to_string(n));
    struct stat existing {};
    if (::stat(WinPathToLinux(aside).c_str(), &existing) != 0) return aside;
    // The same inode on the same device means this name is already a hard link to the original.
    if (existing.st_ino == original.st_ino && existing.st_dev == original.st_dev) return aside;
  }
}

}  // namespace

bool HasJetSignature(std::string_view header) {
  if (header.size() < 19) return false;
  const std::string_view engine = header.substr(4, 15);
  // The length is given because the literal holds zero bytes, at the first of which a plain C
  // string would end.
  return header.substr(0, 4) == std::string_view("\x00\x01\x00\x00", 4) &&
         (engine == "Standard Jet DB" || engine == "Standard ACE DB");
}

bool IsJetDatabaseFile(const std::string& winPath) {
  std::array<char, 19> header{};
  std::ifstream in(WinPathToLinux(winPath), std::ios::binary);
  // A file that is short or cannot be opened gives fewer than 19 bytes and so counts as not Jet,
  // without an error.
  in.read(header.data(), header.size());
  return HasJetSignature(std::string_view(header.data(), static_cast<size_t>(in.gcount())));
}

TJetConvertedCopy::TJetConvertedCopy(const std::string& jetWinPath) {
  std::string pattern = (std::filesystem::temp_directory_path() / "jet-import-XXXXXX").string();
  // mkdtemp writes the name it made into `pattern`, so folder_ is taken from it afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) Refuse(jetWinPath, Gbk("临时文件夹不能建立"));
  folder_ = pattern;
  const std::string target = folder_ + "/converted.mdb";
  try {
    notes_ = Convert(jetWinPath, target);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the folder has to be removed here.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
  path_ = LinuxPathToWin(target);
}

TJetConvertedCopy::~TJetConvertedCopy() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool ConvertJetFileInPlace(const std::string& winPath, std::vector<std::string>* notes, std::string* keptAs) {
  if (!IsJetDatabaseFile(winPath)) return false;
  // Beside the original, so the later rename stays within one folder.
  const std::string converted = winPath + ".converted";
  std::vector<std::string> made = Convert(winPath, WinPathToLinux(converted));
  // The name may already be a link to the original, which is why the link call below accepts
  // EEXIST.
  const std::string aside = AsideName(winPath);
  // The original gets its second name first: from then on the file is either the Jet
  // file or the conversion, and the Jet file stays reachable as `aside`.
  if (::link(WinPathToLinux(winPath).c_str(), WinPathToLinux(aside).c_str()) != 0 && errno != EEXIST) {
    ::unlink(WinPathToLinux(converted).c_str());
    Refuse(winPath, Gbk("原文件不能另存为“") + aside + Gbk("”"));
  }
  // Comes before the rename, which takes the original's first name away.
  FlushFolderOf(aside);
  // On failure the original still has its own name, and the second one stays; a later try finds it
  // through AsideName's inode test.
  if (!RenameOver(converted, winPath)) {
    ::unlink(WinPathToLinux(converted).c_str());
    Refuse(winPath, Gbk("转换出的文件不能改名为原文件名"));
  }
  // Filled only once the swap is done; notes are appended to what the caller already has.
  if (notes) notes->insert(notes->end(), made.begin(), made.end());
  if (keptAs) *keptAs = aside;
  return true;
}

std::vector<TJetFileConversion> ConvertJetFilesOfDataFolder(const std::string& dataFolderWinPath) {
  std::vector<TJetFileConversion> outcomes;
  for (const char* pattern : {"*.mdb", "vkq.dat"}) {
    for (const WinFindData& found : WinFindFiles(JoinWinPath(dataFolderWinPath, pattern))) {
      if ((found.Attributes & kFileAttributeDirectory) != 0) continue;
      TJetFileConversion outcome{JoinWinPath(dataFolderWinPath, found.Name)};
      try {
        // A file that is not Jet leaves no entry in the outcomes.
        if (!ConvertJetFileInPlace(outcome.file, &outcome.notes, &outcome.keptAs)) continue;
      } catch (const EDatabaseError& error) {
        // A database error is recorded with its file and the loop goes on to the next; other
        // exceptions leave the function.
        outcome.problem = ErrorReportText(error);
      }
      outcomes.push_back(std::move(outcome));
    }
  }
  return outcomes;
}

std::string SetJetImportProgram(std::string linuxPath) {
  // Returns the previous setting so a caller can put it back; an empty path restores the default.
  return std::exchange(CurrentSettings().program, std::move(linuxPath));
}

// Applies to runs started afterwards. The timeout message shows whole seconds, so 1500 ms reads as
// 1.
void SetJetImportTimeLimit(std::chrono::milliseconds limit) { CurrentSettings().limit = limit; }

}  // namespace platform::access
