#pragma once
// A canvas that keeps the calls made on it, in order, so tests can state what a page
// drawing put where.

#include <string>
#include <vector>

#include "stats/PageCanvas.h"

namespace stats {

struct CanvasCall {
  enum class Kind { Text, Line, Erase };
  Kind kind = Kind::Text;
  CanvasFont font;   // Text
  std::string text;  // Text (GBK)
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // Text: x0, y0 (in columns: x1 their right end); Line and Erase: both corners
  int penWidth = 0;                    // Line
  bool fromLeft = false;               // Text in columns: set from their left end
  bool operator==(const CanvasCall&) const = default;
};

class RecordingCanvas : public PageCanvas {
 public:
  void Text(const CanvasFont& font, int x, int y, std::string_view text) override;
  void TextInColumns(const CanvasFont& font, int left, int right, int y, std::string_view text,
                     bool fromLeft) override;
  void Line(int x0, int y0, int x1, int y1, int penWidth) override;
  void Erase(int left, int top, int right, int bottom) override;

  std::vector<CanvasCall> calls;

  // The calls of one kind, in order.
  std::vector<CanvasCall> TextCalls() const;
  std::vector<CanvasCall> LineCalls() const;
};

// Shorthands for the calls a test expects.
CanvasCall TextCall(const CanvasFont& font, int x, int y, std::string text);
CanvasCall ColumnsCall(const CanvasFont& font, int left, int right, int y, std::string text, bool fromLeft = false);
CanvasCall LineCall(int x0, int y0, int x1, int y1, int penWidth);

}  // namespace stats
