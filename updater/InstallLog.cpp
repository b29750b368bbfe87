/*
 * Loads an installer log into lines, replaces names in them and writes them back. Read must come
 * first, since Replace and Write work on the lines it stored. The search walks the text by GBK
 * characters, because the second byte of a pair can have the value of an ASCII letter or a
 * backslash.
 */
#include "updater/InstallLog.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"

namespace updater {

namespace {

unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool StartsGbkPair(std::string_view text, size_t i) {
  return platform::IsGbkPairAt(text, i);
}

// Whether `wanted` (already upper-cased) stands at `i`, a character's first byte of
// `text`; trail bytes compare exactly, as GbkUpperAscii leaves them.
bool MatchesAt(std::string_view text, size_t i, std::string_view wanted) {
  // i must not exceed the text's length, or the unsigned subtraction would wrap.
  if (text.size() - i < wanted.size()) return false;
  bool trail = false;
  for (size_t k = 0; k < wanted.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    // A trail byte is compared as it stands: folding its case would make two different characters
    // equal.
    if ((trail ? c : AsciiUpper(c)) != static_cast<unsigned char>(wanted[k])) return false;
    // Set after a lead byte and cleared again after its trail byte, so a trail byte is never taken
    // for the start of another pair.
    trail = !trail && StartsGbkPair(text, i + k);
  }
  return true;
}

}  // namespace

std::string ReplaceIgnoringAsciiCase(std::string_view text, std::string_view from, std::string_view to) {
  // An empty search text would match everywhere without moving i forward, and the loop would not
  // end.
  if (from.empty()) return std::string(text);
  const std::string wanted = platform::GbkUpperAscii(from);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (MatchesAt(text, i, wanted)) {
      // The inserted text is not searched again, so a replacement containing the search text
      // cannot loop.
      out += to;
      i += from.size();
      continue;
    }
    // A lead byte carries its trail byte along, so no match starts inside a character.
    const size_t step = StartsGbkPair(text, i) ? 2 : 1;
    out.append(text.substr(i, step));
    i += step;
  }
  return out;
}

InstallLog::ReadResult InstallLog::Read(const std::string& winPath) {
  // Cleared first, so a failed read leaves no lines of an earlier log.
  lines_.clear();
  const std::string path = platform::WinPathToLinux(winPath);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
  if (!S_ISREG(st.st_mode)) return ReadResult::Unreadable;
  // A log of exactly 16 MiB is still accepted.
  if (static_cast<uint64_t>(st.st_size) > kMaxInstallLogBytes) return ReadResult::TooLarge;
  std::string bytes;
  if (!platform::ReadWholeFile(winPath, bytes)) return ReadResult::Unreadable;
  // It may have grown between the two looks.
  if (bytes.size() > kMaxInstallLogBytes) return ReadResult::TooLarge;
  lines_ = platform::SplitTextLines(bytes);
  return ReadResult::Read;
}

void InstallLog::Replace(std::string_view from, std::string_view to) {
  for (std::string& line : lines_) line = ReplaceIgnoringAsciiCase(line, from, to);
}

void InstallLog::ReplaceReleaseNames() {
  static const std::pair<std::string, std::string> kNames[] = {
      {"Tovusys2014", "Tovusys2015"},
      {platform::Gbk("统计汇总系统Winzur 2014"), platform::Gbk("统计汇总系统Winzur 2015")},
      {platform::Gbk("统计汇总系统Winzur2014"), platform::Gbk("统计汇总系统Winzur2015")},
      {"\\Tovu2014.exe", "\\Tovu2015.exe"},
  };
  // The pairs run in order over every line. "C:\X\TOVU2014.EXE" becomes "C:\X\Tovu2015.exe". No
  // new name contains an old one, so a second pass changes nothing.
  for (const auto& [from, to] : kNames) Replace(from, to);
}

bool InstallLog::Write(const std::string& winPath) const {
  return platform::ReplaceWholeFile(winPath, platform::JoinTextLines(lines_));
}

}  // namespace updater
