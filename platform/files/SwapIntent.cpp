#include "platform/files/SwapIntent.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/files/FileFaultSeam.h"
#include "platform/files/FileSwap.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"

namespace platform {
namespace {

constexpr const char* kIntentHeading = "swap intent 1\n";
constexpr size_t kLongestIntent = 1024;

// The intents of this process's running swaps, by Linux path, each held open under an
// exclusive flock: another process, or a settle in this one, finds the swap running.
// The hold of a killed process ends with it.
std::mutex heldIntentsMutex;
std::map<std::string, int>& HeldIntents() {
  static std::map<std::string, int> held;
  return held;
}

std::string IntentPath(const std::string& winFile) { return WinPathToLinux(SwapIntentFile(winFile)); }

bool IsOwnIntent(const std::string& winFile) {
  const std::lock_guard<std::mutex> lock(heldIntentsMutex);
  return HeldIntents().count(IntentPath(winFile)) != 0;
}

// The intent opened under the exclusive flock, taken without waiting, and still the
// file at its name; -1 when there is none or another open holds it.
int HoldIntent(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held {}, named {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
      held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Makes `fd` (or nothing, for -1) this process's hold of the intent, ending an earlier one.
void SetHold(const std::string& winFile, int fd) {
  const std::lock_guard<std::mutex> lock(heldIntentsMutex);
  auto& held = HeldIntents();
  const auto it = held.find(IntentPath(winFile));
  if (it != held.end()) {
    ::close(it->second);
    held.erase(it);
  }
  if (fd >= 0) held[IntentPath(winFile)] = fd;
}

bool IsHexDigest(const std::string& text) {
  return text.size() == 2 * crypto_generichash_BYTES &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool SwapFileExists(const std::string& winFile) { return WinGetFileAttributes(winFile) >= 0; }

// Whether both names are links of one file, as after a swap stopped between keeping
// the old file aside and renaming the new one in.
bool SameFile(const std::string& winA, const std::string& winB) {
  struct stat a {}, b {};
  return ::stat(WinPathToLinux(winA).c_str(), &a) == 0 && ::stat(WinPathToLinux(winB).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string SwapIntentFile(const std::string& winFile) { return winFile + ".swap"; }
std::string SwapAsideFile(const std::string& winFile) { return winFile + ".old"; }

bool WriteSwapIntent(const std::string& winFile, const SwapIntent& intent) {
  const std::string text =
      std::string(kIntentHeading) + "old=" + (intent.hadOldFile ? "1" : "0") + "\ndigest=" + intent.digest + "\n";
  if (!ReplaceWholeFile(SwapIntentFile(winFile), text)) return false;
  // The new file is held before the earlier one's hold ends.
  const int fd = HoldIntent(IntentPath(winFile));
  if (fd < 0) return false;
  SetHold(winFile, fd);
  return true;
}

bool BeginSwap(const std::string& winFile, const SwapIntent& intent) {
  const std::string aside = SwapAsideFile(winFile);
  if (SwapFileExists(aside) && (!WinDeleteFile(aside) || !FlushFolderOf(aside))) return false;
  return WriteSwapIntent(winFile, intent);
}

bool RecordSwapDigest(const std::string& winFile, const std::string& digest) {
  if (digest.empty() || !IsOwnIntent(winFile)) return false;
  std::optional<SwapIntent> intent = ReadSwapIntent(winFile);
  if (!intent) return false;
  intent->digest = digest;
  return WriteSwapIntent(winFile, *intent);
}

std::optional<SwapIntent> ReadSwapIntent(const std::string& winFile) {
  const std::string file = SwapIntentFile(winFile);
  if (!SwapFileExists(file)) return std::nullopt;
  std::string text;
  SwapIntent intent;
  // Unreadable or not written here: no digest, so the swap is undone, and only by
  // putting back an old file that waits aside, never by deleting the file.
  intent.hadOldFile = true;
  if (!ReadWholeFile(file, text) || text.size() > kLongestIntent || !text.starts_with(kIntentHeading)) return intent;
  const std::string body = text.substr(std::string(kIntentHeading).size());
  for (const char* old : {"old=0\ndigest=", "old=1\ndigest="}) {
    const std::string prefix = old;
    if (!body.starts_with(prefix) || !body.ends_with("\n")) continue;
    const std::string digest = body.substr(prefix.size(), body.size() - prefix.size() - 1);
    if (!digest.empty() && !IsHexDigest(digest)) return intent;
    intent.hadOldFile = prefix[4] == '1';
    intent.digest = digest;
    return intent;
  }
  return intent;
}

bool RemoveSwapIntent(const std::string& winFile) {
  // Unlinked under its hold (a delete of the file layer would refuse a file held open).
  const std::string file = SwapIntentFile(winFile);
  if (SwapFileExists(file) &&
      (!FileStepAllowed(TFileStep::Delete) || ::unlink(IntentPath(winFile).c_str()) != 0 || !FlushFolderOf(file)))
    return false;
  SetHold(winFile, -1);
  return true;
}

bool UndoSwap(const std::string& winFile, const SwapIntent& intent) {
  const std::string aside = SwapAsideFile(winFile);
  if (intent.hadOldFile) {
    // An aside that is a second link of the file (stopped before the new file was
    // renamed in) is only deleted: a rename between two links of one file does
    // nothing. No aside: the swap had not begun, or the old file is back already.
    if (SameFile(aside, winFile)) {
      if (!WinDeleteFile(aside) || !FlushFolderOf(aside)) return false;
    } else if (SwapFileExists(aside) && !RenameOver(aside, winFile)) {
      return false;
    }
  } else if (SwapFileExists(winFile) && (!WinDeleteFile(winFile) || !FlushFolderOf(winFile))) {
    return false;
  }
  return RemoveSwapIntent(winFile);
}

bool FinishSwap(const std::string& winFile) {
  const std::string aside = SwapAsideFile(winFile);
  if (SwapFileExists(aside) && (!WinDeleteFile(aside) || !FlushFolderOf(aside))) return false;
  return RemoveSwapIntent(winFile);
}

std::string RowsDigest(std::vector<std::vector<std::optional<std::string>>> rows) {
  static const bool sodiumReady = sodium_init() >= 0;
  (void)sodiumReady;
  std::sort(rows.begin(), rows.end());
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
  // Each cell as a marker and, for a text, its length and bytes: no two tables share
  // an encoding.
  const auto add = [&state](const std::string& bytes) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  for (const auto& row : rows) {
    add("R" + std::to_string(row.size()) + ";");
    for (const auto& cell : row) {
      if (!cell) {
        add("N");
        continue;
      }
      add("T" + std::to_string(cell->size()) + ";");
      add(*cell);
    }
  }
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash_final(&state, hash, sizeof hash);
  char hex[2 * crypto_generichash_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

SwapSettlement SettleSwap(const std::string& winFile, const std::function<std::string()>& currentDigest) {
  if (IsOwnIntent(winFile)) return SwapSettlement::Running;
  if (!SwapFileExists(SwapIntentFile(winFile))) return SwapSettlement::None;
  // Held while it is settled, so that two users never settle one swap at once.
  const int fd = HoldIntent(IntentPath(winFile));
  if (fd < 0) return SwapFileExists(SwapIntentFile(winFile)) ? SwapSettlement::Running : SwapSettlement::None;
  SwapSettlement settled = SwapSettlement::None;
  if (const std::optional<SwapIntent> intent = ReadSwapIntent(winFile)) {
    if (!intent->digest.empty() && currentDigest() == intent->digest)
      settled = FinishSwap(winFile) ? SwapSettlement::Finished : SwapSettlement::Failed;
    else
      settled = UndoSwap(winFile, *intent) ? SwapSettlement::Undone : SwapSettlement::Failed;
  }
  ::close(fd);
  return settled;
}

}  // namespace platform
