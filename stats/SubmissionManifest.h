#pragma once
// SubmissionManifest: the text file sbtb<n>.dat that heads a submission medium: the
// submitting unit, the reporter, the telephone and one line "<编号>.<名称>" per
// submitted report set, every line ended by CR LF. A reader takes the first three
// lines as the submitter's information and every later line as a report set; a
// manifest of three lines or fewer lists no set.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

struct SubmissionManifest {
  std::string unit;      // line 1
  std::string reporter;  // line 2
  std::string phone;     // line 3
  std::vector<std::string> sets;  // lines 4 and on

  // The file's bytes.
  std::string Bytes() const;
  // Reads the lines of a file's bytes (CR LF or LF ends); missing lines read empty.
  static SubmissionManifest Parse(std::string_view bytes);
  // Whether bytes read as a manifest at all: GBK text (printable ASCII and whole
  // two-byte characters, no control byte) in lines of at most kLongestLine bytes,
  // each ended by CR LF or LF (the last may lack it). Bytes of anything else would
  // show as the submitter's name and reporter.
  static bool IsManifestText(std::string_view bytes);
  static constexpr size_t kLongestLine = 255;
  // Reads the file; nothing when it cannot be read.
  static std::optional<SubmissionManifest> Load(const std::string& winPath);
  // Writes the file whole; false when it could not be written.
  bool Save(const std::string& winPath) const;
};

// Line 1 of a single submission: the unit's list text, or for the summary unit
// "0.统计汇总" the reporting organisation followed by "(统计汇总)". Nothing when the
// unit's name is empty (the list text's first "." is its last character).
std::optional<std::string> SingleSubmissionUnitLine(const std::string& unitItem, const std::string& reportUnit);
// Line 1 of a batch submission.
std::string BatchSubmissionUnitLine(const std::string& reportUnit);

}  // namespace stats
