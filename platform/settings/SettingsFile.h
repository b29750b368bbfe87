#pragma once
// SettingsFile: the statistics program's per-installation settings in
// <exeDir>public\data.dat, one value per line (GBK, CR LF), 15 lines:
//   0 current set caption, 1 set number, 2-8 cover data, 9 main-screen colour,
//   10 picture file, 11 music file, 12 grid colour (decimal), 13 supplementary text
//   and 14 background music ("0" on, anything else off).
// The template <exeDir>public\data.qv stands in for a missing data.dat.
//
// Other programs of the suite rewrite some of these lines (the comparison tool lines
// 0-1, the cover tool lines 2-8), so a rewrite replaces only the lines of the part
// its caller owns and keeps every other line as the file holds it. A rewrite goes to
// a file beside data.dat that is then renamed over it: a failure keeps the old file
// and is reported to the caller.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

constexpr int32_t kWhiteColor = 16777215;

// The values of the file's lines, as the main window holds them.
struct Settings {
  std::string setCaption;   // 0
  std::string setNo;        // 1
  std::string periodFrom;   // 2
  std::string periodTo;     // 3
  std::string reportUnit;   // 4
  std::string coverDate;    // 5
  std::string submitDate;   // 6
  std::string reporter;     // 7
  std::string phone;        // 8
  std::string screenColor;  // 9: six hex digits, red, green, blue
  std::string pictureFile;  // 10
  std::string musicFile;    // 11
  int32_t gridColor = 0;    // 12
  bool supplementOn = false;  // 13
  bool musicOn = false;       // 14
};

// The lines one rewrite replaces.
enum class SettingsPart {
  CurrentSet,  // lines 0-1: switching the report set
  Cover,       // lines 2-8: the cover form
  Look,        // lines 9-14: the settings dialog
};

struct SettingsReadResult {
  // The file was read to its end: the caller makes line 0 the current caption. False
  // when there was no file, an empty one, or a bad line 12.
  bool captionRead = false;
  // The conversion error of a line 12 that is not a decimal integer (GBK); the lines
  // after it are not read. Empty otherwise.
  std::string error;
};

class SettingsFile {
 public:
  // `exeDir`: the program folder in Windows form, with its trailing "\".
  explicit SettingsFile(std::string exeDir);

  std::string DataPath() const;      // <exeDir>public\data.dat
  std::string TemplatePath() const;  // <exeDir>public\data.qv

  // Reads data.dat into `settings`, first copying the template over a missing
  // data.dat. Lines the file does not have read as empty (line 12 as white). Fields
  // stay as they were when there is no file to read or it is empty.
  SettingsReadResult Read(Settings& settings) const;

  // Writes the lines of `part` from `settings`, every other line as the file holds it
  // (empty where it has none). The file then has at least `fewestLines` lines (and at
  // least the part's): the statistics program writes all 15, the cover tool up to its
  // own last line, so a file it makes has nine. False with a message (GBK) in `error` when the file
  // could not be replaced or a value to write holds a line break; the old file is
  // then unchanged.
  bool Rewrite(const Settings& settings, SettingsPart part, std::string& error, size_t fewestLines = 15) const;

  // All 15 lines of `settings`, each ended by CR LF: the template's contents.
  static std::string FormatAllLines(const Settings& settings);

 private:
  std::string exeDir_;
};

}  // namespace platform
