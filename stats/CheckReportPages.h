#pragma once
// The pages of the printed check report: the report text laid out line by line in
// the printer's device pixels, for a canvas to draw. The layout is made for a page of
// the printer's physical width: every position of the design (in screen pixels of an
// A4-wide page) is scaled by p = physical width × 0.835 / (screen pixels per inch ×
// 11.69) and truncated.
//
// Each page has the title "校  核  结  果" (黑体 16 pt), then the report's lines one
// after another (10 pt; a line starting with a Chinese character is a heading in 黑体,
// except the "《" lines and the short labels 行校核:, 列校核:, 行列校:, 表间校:; every
// other line in 宋体; an empty line leaves its place empty), and the footer "第N页".

#include <string>
#include <vector>

namespace stats {

struct PrintedText {
  int x = 0, y = 0;       // device pixels
  std::string fontName;   // GBK: 黑体 or 宋体
  int pointSize = 0;
  std::string text;       // GBK
  bool operator==(const PrintedText&) const = default;
};

using PrintedPage = std::vector<PrintedText>;

// The scale factor, computed in single precision as the printer metrics are.
float CheckReportScale(int physicalWidth, int screenDpi);

// The pages of `report` (GBK lines; a last line without a line end is printed too).
// An empty report gives no page.
std::vector<PrintedPage> CheckReportPages(const std::string& report, float scale);

// Whether a report line prints in 黑体.
bool IsCheckReportHeading(const std::string& line);

}  // namespace stats
