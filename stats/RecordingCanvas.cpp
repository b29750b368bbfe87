/*
 * Stores each drawing call as a CanvasCall, built by the same helper functions a test uses for its
 * expected calls, so the two compare equal field by field. Nothing is drawn, and calls grows until
 * its owner clears it.
 */
#include "stats/RecordingCanvas.h"

namespace stats {
namespace {

std::vector<CanvasCall> CallsOf(const std::vector<CanvasCall>& calls, CanvasCall::Kind kind) {
  std::vector<CanvasCall> chosen;
  for (const CanvasCall& call : calls)
    if (call.kind == kind) chosen.push_back(call);
  return chosen;
}

}  // namespace

void RecordingCanvas::Text(const CanvasFont& font, int x, int y, std::string_view text) {
  calls.push_back(TextCall(font, x, y, std::string(text)));
}

void RecordingCanvas::TextInColumns(const CanvasFont& font, int left, int right, int y, std::string_view text,
                                    bool fromLeft) {
  calls.push_back(ColumnsCall(font, left, right, y, std::string(text), fromLeft));
}

void RecordingCanvas::Line(int x0, int y0, int x1, int y1, int penWidth) {
  calls.push_back(LineCall(x0, y0, x1, y1, penWidth));
}

void RecordingCanvas::Erase(int left, int top, int right, int bottom) {
  // Borrows the line's four corners; pen width 0 equals the default, so it adds no difference to a
  // comparison.
  CanvasCall call = LineCall(left, top, right, bottom, 0);
  call.kind = CanvasCall::Kind::Erase;
  calls.push_back(call);
}

// Texts set in columns are included, since ColumnsCall keeps the kind Text.
std::vector<CanvasCall> RecordingCanvas::TextCalls() const { return CallsOf(calls, CanvasCall::Kind::Text); }
std::vector<CanvasCall> RecordingCanvas::LineCalls() const { return CallsOf(calls, CanvasCall::Kind::Line); }

CanvasCall TextCall(const CanvasFont& font, int x, int y, std::string text) {
  // Fields not set here keep their defaults, which the comparison also covers.
  CanvasCall call;
  call.kind = CanvasCall::Kind::Text;
  call.font = font;
  call.text = std::move(text);
  call.x0 = x;
  call.y0 = y;
  return call;
}

CanvasCall LineCall(int x0, int y0, int x1, int y1, int penWidth) {
  CanvasCall call;
  call.kind = CanvasCall::Kind::Line;
  call.x0 = x0;
  call.y0 = y0;
  call.x1 = x1;
  call.y1 = y1;
  call.penWidth = penWidth;
  return call;
}

CanvasCall ColumnsCall(const CanvasFont& font, int left, int right, int y, std::string text, bool fromLeft) {
  CanvasCall call = TextCall(font, left, y, std::move(text));
  // From 10 to 50, x0 is 10 and x1 is 50; y1 stays 0.
  call.x1 = right;
  call.fromLeft = fromLeft;
  return call;
}

}  // namespace stats
