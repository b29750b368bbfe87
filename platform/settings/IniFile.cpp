/*
 * Keeps an INI file as a list of parsed lines and does every lookup and change on that list. Load
 * hands each line to ParseLine together with the section of the line before it, so a line knows
 * its own section and a search needs no other index. Changes edit the list and set modified_; Save
 * joins the raw texts, which is why untouched lines go back as they were. Load empties the list
 * first, so unsaved changes are lost by it.
 */
#include "platform/settings/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files/WholeFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"

namespace platform {
namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The line break is looked for in the untrimmed name, so one at the very end is refused too. A "]"
// would end the header early: "a]b" would be read back as section "a".
bool UsableSectionName(std::string_view section) {
  const std::string_view trimmed = TrimText(section);
  return !trimmed.empty() && !HasLineBreak(section) && trimmed.find(']') == std::string_view::npos;
}

bool SameName(std::string_view a, std::string_view b) { return GbkSameTextIgnoreAsciiCase(a, b); }

}  // namespace

IniFile::IniFile(std::string winPath) : path_(std::move(winPath)) {}

// Text after the "]" does not count for the name: "[ a ] x" opens section "a". A "[" without "]"
// is neither header nor key and stays in the section around it. The first "=" ends the key, so
// "k=a=b" has key "k".
IniFile::Line IniFile::ParseLine(std::string text, const std::string& section) {
  Line line;
  line.section = section;
  const std::string_view trimmed = TrimText(text);
  if (!trimmed.empty() && trimmed.front() == '[') {
    const size_t close = trimmed.find(']');
    if (close != std::string_view::npos) {
      line.header = true;
      line.section = std::string(TrimText(trimmed.substr(1, close - 1)));
    }
  } else if (!trimmed.empty() && trimmed.front() != ';') {
    const size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos) line.key = std::string(TrimText(trimmed.substr(0, equals)));
  }
  // The view trimmed points into text, so the move has to wait until section and key have been
  // copied out.
  line.text = std::move(text);
  return line;
}

bool IniFile::Load() {
  lines_.clear();
  modified_ = false;
  std::string bytes;
  if (!ReadWholeFile(path_, bytes)) return errno == ENOENT;
  std::string section;
  for (std::string& text : SplitTextLines(bytes)) {
    lines_.push_back(ParseLine(std::move(text), section));
    // A header carries its own name as its section, so this one assignment both opens a new
    // section and passes the current one on.
    section = lines_.back().section;
  }
  return true;
}

// With a repeated key the first line wins. The pointer leads into lines_ and holds only until the
// list changes.
const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
  for (const Line& line : lines_) {
    if (!line.header && !line.key.empty() && SameName(line.section, section) && SameName(line.key, key)) {
      return &line;
    }
  }
  return nullptr;
}

bool IniFile::SectionExists(std::string_view section) const {
  for (const Line& line : lines_) {
    if (line.header && SameName(line.section, section)) return true;
  }
  return false;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const Line* line = FindKey(section, key);
  if (line == nullptr) return std::string(fallback);
  // The value is cut from the raw text at the first "=": "k = a=b " gives "a=b". The find succeeds
  // because a line has a key only when it has an "=".
  return std::string(TrimText(std::string_view(line->text).substr(line->text.find('=') + 1)));
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.header) names.push_back(line.section);
  }
  return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  for (const Line& line : lines_) {
    if (!line.header && !line.key.empty() && SameName(line.section, section)) keys.push_back(line.key);
  }
  return keys;
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  const std::string_view trimmedKey = TrimText(key);
  const std::string_view trimmedSection = TrimText(section);
  const auto erased = std::erase_if(lines_, [&](const Line& line) {
    return !line.header && !line.key.empty() && SameName(line.section, trimmedSection) && SameName(line.key, trimmedKey);
  });
  if (erased > 0) modified_ = true;
  return erased > 0;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view trimmedKey = TrimText(key);
  const std::string_view trimmedSection = TrimText(section);
  // A key starting with "[" or ";" would be read back as a header or a comment, and one with "="
  // would be cut short. The value may hold "=", since only the first one splits the line.
  if (!UsableSectionName(section) || trimmedKey.empty() || HasLineBreak(key) || HasLineBreak(value) ||
      trimmedKey.find('=') != std::string_view::npos || trimmedKey.front() == '[' || trimmedKey.front() == ';') {
    return false;
  }
  for (Line& line : lines_) {
    if (!line.header && SameName(line.section, trimmedSection) && SameName(line.key, trimmedKey)) {
      // The key keeps the spelling it has in the file, while blanks around the "=" go. Later lines
      // with the same key stay; FindKey returns this first one.
      line.text = line.key + "=" + std::string(value);
      modified_ = true;
      return true;
    }
  }
  // A new key goes after the last non-blank line of its section, or into a new
  // section at the end.
  const std::string name(trimmedSection);
  Line added = ParseLine(std::string(trimmedKey) + "=" + std::string(value), name);
  size_t insertAt = lines_.size();
  bool found = false;
  // For "[a]", "x=1", "", "[b]" the new key of section a gets index 2: the header sets 1, "x=1"
  // sets 2 and the blank line leaves it, so the gap before "[b]" stays.
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!SameName(lines_[i].section, name)) continue;
    if (!found || !TrimText(lines_[i].text).empty()) insertAt = i + 1;
    found = found || lines_[i].header;
  }
  if (!found) {
    if (!lines_.empty() && !TrimText(lines_.back().text).empty()) {
      // The separating blank line is counted to the section before it, as Load would do.
      lines_.push_back(ParseLine("", lines_.back().section));
    }
    lines_.push_back(ParseLine("[" + name + "]", name));
    insertAt = lines_.size();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(added));
  modified_ = true;
  return true;
}

bool IniFile::AddSection(std::string_view section) {
  if (!UsableSectionName(section)) return false;
  // A section that is there already counts as success but leaves modified_ as it was.
  if (SectionExists(TrimText(section))) return true;
  const std::string name(TrimText(section));
  if (!lines_.empty() && !TrimText(lines_.back().text).empty()) lines_.push_back(ParseLine("", lines_.back().section));
  lines_.push_back(ParseLine("[" + name + "]", name));
  modified_ = true;
  return true;
}

bool IniFile::EraseSection(std::string_view section) {
  const std::string_view trimmed = TrimText(section);
  if (!SectionExists(trimmed)) return false;
  // Lines before the first header belong to the nameless section, never to this one.
  bool inside = false;
  // The flag inside is captured by reference, so it carries over from each header to the lines
  // after it. A section that occurs twice loses both blocks.
  std::erase_if(lines_, [&](const Line& line) {
    if (line.header) inside = SameName(line.section, trimmed);
    return inside;
  });
  modified_ = true;
  return true;
}

bool IniFile::Save() {
  std::vector<std::string> texts;
  texts.reserve(lines_.size());
  for (const Line& line : lines_) texts.push_back(line.text);
  if (!ReplaceWholeFile(path_, JoinTextLines(texts))) return false;
  // Cleared only once the file is replaced, so after a failed save Modified still reports the
  // changes.
  modified_ = false;
  return true;
}

}  // namespace platform
