/*
 * Stores the settings as a text file in which a value is known only by its line number. Read first
 * copies the template when the data file is missing, then fills a Settings from the lines. Rewrite
 * goes the other way for one part: it reads the whole file, replaces the lines LinesOf gives to
 * that part and writes everything back, so the other parts keep their values. LineValue makes the
 * text of a line for both Rewrite and FormatAllLines, and kTextLines ties the text fields to their
 * lines in both directions.
 */
#include "platform/settings/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"

namespace platform {
namespace {

// Line numbers count from 0, so the fifteen lines are 0 to 14.
constexpr size_t kLineCount = 15;
constexpr size_t kGridColorLine = 12;
constexpr size_t kSupplementLine = 13;
constexpr size_t kMusicLine = 14;

struct PartLines {
  size_t first, last;
};

PartLines LinesOf(SettingsPart part) {
  switch (part) {
    case SettingsPart::CurrentSet: return {0, 1};
    case SettingsPart::Cover: return {2, 8};
    case SettingsPart::Look: return {9, 14};
  }
  return {0, 0};
}

// The fields of lines 0 to 11, which hold their line's text as it is.
constexpr std::string Settings::*kTextLines[] = {
    &Settings::setCaption, &Settings::setNo,    &Settings::periodFrom,  &Settings::periodTo,
    &Settings::reportUnit, &Settings::coverDate, &Settings::submitDate, &Settings::reporter,
    &Settings::phone,      &Settings::screenColor, &Settings::pictureFile, &Settings::musicFile};
// A text field added to or dropped from the table must also move the numbered lines after it;
// until then this does not compile.
static_assert(std::size(kTextLines) == kGridColorLine);

// The switches are stored inverted: "0" is on. Any other text reads as off, and so does the empty
// line of a file that is too short.
const char* SwitchText(bool on) { return on ? "0" : "1"; }
bool SwitchOn(std::string_view line) { return line == "0"; }

// A decimal integer: an optional sign and digits, nothing else.
std::optional<int32_t> DecimalValue(std::string_view text) {
  // from_chars takes a minus but no plus, so the plus is removed here: "+5" gives 5. In "+-5" it
  // stays and makes the parse fail.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12a"; a number too large for 32 bits comes back
  // as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The line must be 0 to 14: whatever is not one of the three special lines indexes the table.
std::string LineValue(const Settings& s, size_t line) {
  if (line == kGridColorLine) return std::to_string(s.gridColor);
  if (line == kSupplementLine) return SwitchText(s.supplementOn);
  if (line == kMusicLine) return SwitchText(s.musicOn);
  return s.*kTextLines[line];
}

}  // namespace

SettingsFile::SettingsFile(std::string exeDir) : exeDir_(std::move(exeDir)) {}

std::string SettingsFile::DataPath() const { return exeDir_ + "public\\data.dat"; }
std::string SettingsFile::TemplatePath() const { return exeDir_ + "public\\data.qv"; }

SettingsReadResult SettingsFile::Read(Settings& settings) const {
  SettingsReadResult result;
  if (platform::WinGetFileAttributes(DataPath()) == -1 &&
      !platform::WinCopyFile(TemplatePath(), DataPath(), false)) {
    return result;
  }
  std::string bytes;
  if (!platform::ReadWholeFile(DataPath(), bytes) || bytes.empty()) return result;  // as an empty file
  std::vector<std::string> lines = platform::SplitTextLines(bytes);
  // A short file is filled up with empty lines, so every index below exists.
  lines.resize(std::max(lines.size(), kLineCount));
  for (size_t line = 0; line < kGridColorLine; ++line) settings.*kTextLines[line] = lines[line];
  const std::string& grid = lines[kGridColorLine];
  if (grid.empty()) {
    settings.gridColor = kWhiteColor;
  } else if (const std::optional<int32_t> value = DecimalValue(grid)) {
    settings.gridColor = *value;
  } else {
    // By now the text fields have been taken over, but the colour and both switches keep the
    // caller's values and captionRead stays false.
    result.error = "'" + grid + "' is not a valid integer value";
    return result;
  }
  settings.supplementOn = SwitchOn(lines[kSupplementLine]);
  settings.musicOn = SwitchOn(lines[kMusicLine]);
  result.captionRead = true;
  return result;
}

bool SettingsFile::Rewrite(const Settings& settings, SettingsPart part, std::string& error,
                           size_t fewestLines) const {
  static const std::string kFailed = platform::Gbk("系统设置文件未能保存：");
  std::string bytes;
  // A missing file is started anew. Any other read error stops here, because going on would
  // replace the unread lines by empty ones.
  if (!platform::ReadWholeFile(DataPath(), bytes) && errno != ENOENT) {
    error = kFailed + ShownPath(DataPath());
    return false;
  }
  const PartLines owned = LinesOf(part);
  std::vector<std::string> lines = platform::SplitTextLines(bytes);
  // Saving the cover part into an empty file makes 9 lines, with 0 and 1 left empty. Lines beyond
  // the part are kept, and fewestLines can ask for a longer file.
  lines.resize(std::max({lines.size(), owned.last + 1, fewestLines}));
  static const std::string kLineBreak = platform::Gbk("设置值不能含换行：");
  for (size_t line = owned.first; line <= owned.last; ++line) {
    lines[line] = LineValue(settings, line);
    // A line break would move every later value to another line.
    if (lines[line].find_first_of("\r\n") != std::string::npos) {
      error = kLineBreak + lines[line];
      // Only the copy in memory has changed so far, so a refusal leaves the file as it was.
      return false;
    }
  }
  if (!platform::ReplaceWholeFile(DataPath(), platform::JoinTextLines(lines))) {
    error = kFailed + ShownPath(DataPath());
    return false;
  }
  return true;
}

std::string SettingsFile::FormatAllLines(const Settings& settings) {
  std::vector<std::string> lines;
  for (size_t line = 0; line < kLineCount; ++line) lines.push_back(LineValue(settings, line));
  return platform::JoinTextLines(lines);
}

}  // namespace platform
