#pragma once
// PageCanvas: what the page drawing needs of a surface: text in a font at a point, a
// straight line with a pen width, and a white rectangle to start a sheet on. The
// preview draws on a page image and printing on the printer's page; tests record the
// calls. Coordinates and sizes are device pixels, already truncated to integers.

#include <string>
#include <string_view>

namespace stats {

// A font by the program's (GBK) name, "宋体" or "黑体", and its height in pixels: the
// height of the character cell, which a two-byte character fills.
struct CanvasFont {
  std::string name;
  int height = 0;
  bool operator==(const CanvasFont&) const = default;
};

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;

  // `text` (GBK) with its character cell's top left corner at (x, y).
  virtual void Text(const CanvasFont& font, int x, int y, std::string_view text) = 0;
  // A run of single-byte characters (a figure, a word) in the byte columns from `left`
  // to `right`, its cells' top at `y`: set as one text at the font's own spacing,
  // ending at `right` (figures are right-aligned in their columns) or, `fromLeft`,
  // starting at `left` (a run that goes on from the Chinese text before it), and
  // narrowed to the columns when the font sets it wider. A figure so reads as one
  // ("162.5", never "1 6 2 . 5") whatever the columns' width.
  virtual void TextInColumns(const CanvasFont& font, int left, int right, int y, std::string_view text,
                             bool fromLeft) = 0;
  // A line from (x0, y0) to (x1, y1) in black, `penWidth` pixels wide.
  virtual void Line(int x0, int y0, int x1, int y1, int penWidth) = 0;
  // The rectangle from (left, top) to (right, bottom), both corners included, white.
  virtual void Erase(int left, int top, int right, int bottom) = 0;
};

}  // namespace stats
