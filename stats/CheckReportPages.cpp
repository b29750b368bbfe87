/*
 * Lays a report out as pages of positioned text. Each non-empty line gets its font from the
 * heading test and its place from the scaled design positions; a full page is closed with its
 * footer, and the next resumes at the following line.
 */
#include "stats/CheckReportPages.h"

#include <cmath>

#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"

namespace stats {
namespace {

const std::string& HeiTi() {
  static const std::string name = platform::Gbk("黑体");
  return name;
}
const std::string& SongTi() {
  static const std::string name = platform::Gbk("宋体");
  return name;
}

// Design positions scaled to the printer, truncated as the page was laid out.
struct Scaled {
  float p;
  int operator()(int designPixels) const { return static_cast<int>(std::trunc(designPixels * p)); }
};

}  // namespace

// A width of 4960 at 96 per inch gives 4141.6 / 1122.24, about 3.69, so design x 40 lands at 147.
float CheckReportScale(int physicalWidth, int screenDpi) {
  return static_cast<float>(physicalWidth) * 0.835f / (static_cast<float>(screenDpi) * 11.69f);
}

bool IsCheckReportHeading(const std::string& line) {
  static const std::string kBookTitleMark = platform::Gbk("《");
  static const std::string kLabels = platform::Gbk("行校核:,列校核:,行列校:,表间校:");
  if (line.empty() || static_cast<unsigned char>(line[0]) <= 'P') return false;
  if (line.starts_with(kBookTitleMark)) return false;
  // The whole line is sought within the joined labels, so a label with more text after it is still
  // a heading.
  return kLabels.find(line) == std::string::npos;
}

std::vector<PrintedPage> CheckReportPages(const std::string& report, float scale) {
  static const std::string kTitle = platform::Gbk("校  核  结  果");
  static const std::string kPage = platform::Gbk("第");
  static const std::string kPageEnd = platform::Gbk("页");
  const Scaled T{scale};
  const float bottom = 1730 * scale;
  const std::vector<std::string> lines = platform::SplitTextLines(report);

  std::vector<PrintedPage> pages;
  size_t next = 0;
  while (next < lines.size()) {
    PrintedPage page;
    page.push_back({T(480), T(30), HeiTi(), 16, kTitle});
    // Tests the previous line's position: at scale 1, k = 55 passes (1720 < 1730) and prints at
    // 1750, above the footer at 1760.
    for (int k = 1; next < lines.size() && T(100) + (k - 1) * T(30) < bottom; ++k, ++next) {
      const std::string& line = lines[next];
      if (line.empty()) continue;
      page.push_back({T(40), T(100) + k * T(30), IsCheckReportHeading(line) ? HeiTi() : SongTi(), 10, line});
    }
    // The page is not yet stored, hence the + 1.
    const std::string footer = kPage + std::to_string(pages.size() + 1) + kPageEnd;
    page.push_back({T(580), T(1760), SongTi(), 10, footer});
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace stats
