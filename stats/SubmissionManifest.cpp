#include "stats/SubmissionManifest.h"

#include "platform/files/WholeFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"

namespace stats {

std::string SubmissionManifest::Bytes() const {
  std::vector<std::string> lines = {unit, reporter, phone};
  lines.insert(lines.end(), sets.begin(), sets.end());
  return platform::JoinTextLines(lines);
}

SubmissionManifest SubmissionManifest::Parse(std::string_view bytes) {
  std::vector<std::string> lines = platform::SplitTextLines(bytes);
  SubmissionManifest manifest;
  std::string* head[] = {&manifest.unit, &manifest.reporter, &manifest.phone};
  for (size_t i = 0; i < lines.size(); ++i) {
    // Position alone decides the meaning: two lines fill unit and reporter and leave phone empty,
    // and a fifth line becomes sets[1].
    if (i < 3) *head[i] = std::move(lines[i]);
    else manifest.sets.push_back(std::move(lines[i]));
  }
  return manifest;
}

bool SubmissionManifest::IsManifestText(std::string_view bytes) {
  size_t lineStart = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // A CR passes only directly before an LF; a lone CR falls through to the control-byte test
    // below and fails.
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (b == '\n') {
      // The CR does not count towards the length: for "AB\r\n" i is 3 and end is 2. The test i >
      // lineStart keeps bytes[i - 1] from being read for an LF at index 0.
      const size_t end = i > lineStart && bytes[i - 1] == '\r' ? i - 1 : i;
      if (end - lineStart > kLongestLine) return false;
      lineStart = i + 1;
      continue;
    }
    if (platform::IsGbkLeadByte(b)) {
      if (!platform::IsGbkPairAt(bytes, i)) return false;
      // Skips the pair's second byte, which on its own could fail the ASCII test.
      ++i;
      continue;
    }
    if (b < 0x20 || b > 0x7E) return false;
  }
  return bytes.size() - lineStart <= kLongestLine;
}

std::optional<SubmissionManifest> SubmissionManifest::Load(const std::string& winPath) {
  std::string bytes;
  if (!platform::ReadWholeFile(winPath, bytes)) return std::nullopt;
  return Parse(bytes);
}

bool SubmissionManifest::Save(const std::string& winPath) const { return platform::ReplaceWholeFile(winPath, Bytes()); }

std::optional<std::string> SingleSubmissionUnitLine(const std::string& unitItem, const std::string& reportUnit) {
  static const std::string kSummaryItem = platform::Gbk("0.统计汇总");
  static const std::string kSummary = platform::Gbk("(统计汇总)");
  if (unitItem == kSummaryItem) return reportUnit + kSummary;
  const size_t dot = unitItem.find('.');
  if (dot != std::string::npos && dot + 1 == unitItem.size()) return std::nullopt;
  return unitItem;
}

std::string BatchSubmissionUnitLine(const std::string& reportUnit) {
  static const std::string kBatch = platform::Gbk("（套表数据批量报盘）");
  return reportUnit + kBatch;
}

}  // namespace stats
