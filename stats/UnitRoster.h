#pragma once
// UnitRoster: the pages of the printed unit roster ("统 计 人 员 花 名 册"): the rows
// of a unit grid drawn as boxes, in the printer's device pixels, for a canvas to draw.
//
// Each page has the title (黑体 16 pt, padded with blanks on both sides to at least 50
// bytes) near its top, a first row with the column titles in bold (宋体 13 pt) 3 cm
// from the top, one row per unit after it, and the footer "第N页". Margins: left 2 cm,
// right and bottom 1 cm. A column whose right edge passes the right margin is left
// out, its width still counting for the columns after it.

#include <string>
#include <vector>

namespace stats {

struct RosterMetrics {
  int dpiX = 600, dpiY = 600;  // the printer's pixels per inch
  int screenDpi = 96;          // the screen's, which the grid's column widths are in
  int pageWidth = 0, pageHeight = 0;  // the printable page in device pixels
  int bodyTextHeight = 0;      // line height of 宋体 13 pt on the printer
};

struct RosterColumn {
  std::string title;  // GBK
  int width = 0;      // screen pixels, as the grid shows it
};

struct RosterItem {
  enum class Kind { Text, Box } kind = Kind::Text;
  int x = 0, y = 0;           // top left, device pixels
  int width = 0, height = 0;  // boxes only
  std::string fontName;       // texts only: GBK 黑体 or 宋体
  int pointSize = 0;
  bool bold = false;
  std::string text;           // GBK
  bool operator==(const RosterItem&) const = default;
};

using RosterPage = std::vector<RosterItem>;

// The title padded with one blank on both sides at a time until it has 50 bytes or more.
std::string PaddedRosterTitle(std::string title);

// The pages for `records` (one text per column each); no page without records.
std::vector<RosterPage> RosterPages(const std::string& title, const RosterMetrics& metrics,
                                    const std::vector<RosterColumn>& columns,
                                    const std::vector<std::vector<std::string>>& records);

}  // namespace stats
