#pragma once
// IniFile: an INI-style key store ("[section]" lines, "key=value" lines), kept in GBK
// bytes. It stands in for the registry and for the installation's own settings files.
// Section and key names match without regard to ASCII case. Changes are made in
// memory and saved whole with Save, which writes the file aside and renames it over
// the old one, so a failed save keeps the old file. Lines the store does not change
// (comments, other sections, other keys) are written back as they were read.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
 public:
  // Nothing is read until Load.
  explicit IniFile(std::string winPath);

  const std::string& Path() const { return path_; }

  // Reads the file. A missing file is an empty store (true); false (reason in errno)
  // when the file exists but cannot be read, and the store is then empty.
  bool Load();

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The value of the key, with the blanks around it removed; `fallback` when absent.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  // Key names of one section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;

  // Sets the key (adding it, and its section, when absent). Refused (false) for a
  // name or value that would change the file's structure: a line break anywhere, an
  // "=" or a leading "[" or ";" in a key, a "]" in a section name, an empty key or section name.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Removes every line of the key in the section; false when there was none.
  bool DeleteKey(std::string_view section, std::string_view key);

  // Adds an empty section at the end when there is none of that name (a key store's
  // key that holds no value yet); false for a name WriteString would refuse.
  bool AddSection(std::string_view section);
  // Removes the section: its header and every line up to the next section; false when
  // there was none.
  bool EraseSection(std::string_view section);

  // Whether WriteString or DeleteKey changed anything since the last Load or Save.
  bool Modified() const { return modified_; }
  // Writes the store (lines ended by CR LF) aside and renames it over the file; false
  // (reason in errno) when that fails, the old file then being untouched.
  bool Save();

 private:
  struct Line {
    std::string text;     // the line as read or written, without its line end
    std::string section;  // the section it belongs to ("" before the first one)
    std::string key;      // the key of a "key=value" line, "" for any other line
    bool header = false;  // a "[section]" line
  };
  static Line ParseLine(std::string text, const std::string& section);
  const Line* FindKey(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<Line> lines_;
  bool modified_ = false;
};

}  // namespace platform
