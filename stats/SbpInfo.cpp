/*
 * Reads the submission text into lines and builds the shown unit and the list prefix from fixed
 * line positions.
 */
#include "stats/SbpInfo.h"

#include "platform/files/WholeFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"

namespace stats {
namespace {

// A line the file lacks reads as empty, so short files need no checks in the callers.
std::string Line(const std::vector<std::string>& lines, size_t index) {
  return index < lines.size() ? lines[index] : std::string();
}

}  // namespace

SbpInfo SbpInfo::Load(std::string_view winPath) {
  std::string bytes;
  if (!platform::ReadWholeFile(winPath, bytes)) return SbpInfo{{platform::Gbk("批量接收")}};
  return SbpInfo{platform::SplitTextLines(bytes)};
}

std::string SbpInfo::Text() const { return platform::JoinTextLines(lines); }

std::string SbpInfo::UnitText() const { return Line(lines, 1) + "(" + Line(lines, 2) + ")"; }

// "105" gives "15."; a line without such digits gives just ".".
std::string SbpInfo::UnitPrefix() const {
  std::string prefix;
  for (char c : Line(lines, 0))
    if (c >= '1' && c <= '9') prefix += c;
  return prefix + ".";
}

}  // namespace stats
