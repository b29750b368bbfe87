/*
 * Edits Windows-form paths purely as text, without looking at the disk. Separator and dot searches
 * share one forward walk over whole characters, since a scan back from the end cannot tell a trail
 * byte from a character of its own. The extension routines build on that walk, and table-name
 * extraction cuts the folder off first and then the extension. Results are new strings, so the
 * caller's text stays unchanged.
 */
#include "engine/base/EnginePaths.h"

#include <algorithm>

#include "engine/base/EngineRelease.h"
#include "engine/base/EngineText.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

// Offsets of the single-byte characters of a GBK text that equal one of `chars`;
// calls found(offset) for each, in order.
template <typename Found>
void ForEachSingleByteChar(std::string_view text, std::string_view chars, Found found) {
  for (size_t at = 0; at < text.size(); at += CharLengthAt(text, at)) {
    if (CharLengthAt(text, at) == 1 && chars.find(text[at]) != std::string_view::npos) found(at);
  }
}

// Offset of the last character of `chars` in the text, npos when there is none.
size_t LastDelimiter(std::string_view text, std::string_view chars) {
  size_t last = std::string_view::npos;
  ForEachSingleByteChar(text, chars, [&](size_t at) { last = at; });
  return last;
}

bool EndsWithDelimiter(std::string_view text) {
  // The empty test matters: size() - 1 would wrap to npos, which is also what LastDelimiter
  // returns for no match, so empty text would pass.
  return !text.empty() && LastDelimiter(text, "\\") == text.size() - 1;
}

// Offset of the "." that starts the name's extension, npos when it has none.
size_t ExtensionStart(std::string_view name) {
  // Searching for both characters at once lets a later "\" rule out a dot in a folder name: in
  // "C:\a.b\t" the last hit is offset 6, so there is no extension.
  const size_t at = LastDelimiter(name, ".\\");
  return at != std::string_view::npos && name[at] == ExtensionDelimiter ? at : std::string_view::npos;
}

}  // namespace

std::string AddPathDelimiter(std::string_view folder) {
  std::string result(platform::TrimText(folder));
  if (!result.empty() && !EndsWithDelimiter(result)) result += PathDelimiter;
  return result;
}

std::string RemovePathDelimiter(std::string_view folder) {
  std::string result(platform::TrimText(folder));
  if (EndsWithDelimiter(result)) result.pop_back();
  return result;
}

std::string StripPathDelimiters(std::string_view folder) {
  if (!IsRelease324()) {
    std::string result = RemovePathDelimiter(folder);
    if (!result.empty() && result.front() == PathDelimiter) result.erase(0, 1);
    return result;
  }
  std::string result(platform::TrimText(folder));
  while (EndsWithDelimiter(result)) result.pop_back();
  // A text of delimiters alone is already empty here, so the npos returned erases nothing.
  result.erase(0, result.find_first_not_of(PathDelimiter));
  return result;
}

std::string ForwardSlashesToBackslashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '/', PathDelimiter);  // "/" is never a GBK trail byte
  return result;
}

bool ContainsPath(std::string_view name) { return name.empty() || LastDelimiter(name, ":\\") != std::string_view::npos; }

std::string RemoveFileExt(std::string_view name, std::string_view extension) {
  const size_t dot = ExtensionStart(name);
  if (dot == std::string_view::npos) return std::string(name);
  // The compared part includes its dot, so the argument needs one too.
  if (!extension.empty() && !platform::GbkSameTextIgnoreAsciiCase(name.substr(dot), extension))
    return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string ReplaceFileExt(std::string_view name, std::string_view oldExtension, std::string_view newExtension) {
  const std::string_view trimmed = platform::TrimText(name);
  const size_t dot = ExtensionStart(trimmed);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : trimmed.substr(dot);
  // Changing ".DAT" to ".IDX" turns "T.DAT" into "T.IDX", but "T.BAK" into "T.BAK.IDX".
  if (platform::GbkSameTextIgnoreAsciiCase(extension, oldExtension))
    return std::string(trimmed.substr(0, trimmed.size() - extension.size())) + std::string(newExtension);
  return std::string(trimmed) + std::string(newExtension);
}

std::string ExtractTableName(std::string_view path, std::string_view extension) {
  // With ":" counted as well, "C:t.dat" is cut after offset 1 and, given ".dat", yields "t".
  const size_t slash = LastDelimiter(path, ":\\");
  return RemoveFileExt(slash == std::string_view::npos ? path : path.substr(slash + 1), extension);
}

}  // namespace korvel
