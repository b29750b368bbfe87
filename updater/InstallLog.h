#pragma once
// InstallLog: the outside installer's log INSTALL.LOG of an installation folder, GBK
// text lines. It is read whole (any line end) before the update changes anything and
// written back with CR LF line ends; bytes that are not valid GBK stay as they were.

#include <string>
#include <string_view>
#include <vector>

namespace updater {

// Larger logs are refused: the installer writes a few hundred lines.
constexpr uint64_t kMaxInstallLogBytes = 16u << 20;

// Every occurrence of `from` in the text replaced by `to`, comparing ASCII letters
// without case. A match starts only at a character's first byte, never at the trail
// byte of a two-byte GBK character; the text after a replacement is searched on.
std::string ReplaceIgnoringAsciiCase(std::string_view text, std::string_view from, std::string_view to);

class InstallLog {
 public:
  enum class ReadResult { Read, Missing, Unreadable, TooLarge };

  // Reads `winPath` into lines.
  ReadResult Read(const std::string& winPath);

  const std::vector<std::string>& Lines() const { return lines_; }
  // ReplaceIgnoringAsciiCase on every line.
  void Replace(std::string_view from, std::string_view to);
  // The replacements the update makes after any change of the folder's name:
  // the suite's names and titles of the older release become the newer ones.
  void ReplaceReleaseNames();

  // Writes the lines to `winPath` (CR LF), aside and renamed over the old file; false
  // (reason in errno) when that fails.
  bool Write(const std::string& winPath) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace updater
