#pragma once
// The strokes of the GB2312 box-drawing characters, as the definition editor draws
// with them: each character has, towards each of the four sides, no stroke, a light
// stroke or a heavy one. Drawing asks what a neighbour of the caret cell shows
// towards the caret, and which character joins a new stroke to its neighbours.

#include <string>
#include <string_view>

namespace stats {

enum class BoxSide { Up, Right, Down, Left };

// Stroke weights, which are also the classes of a neighbour towards the caret cell.
enum class BoxStroke { None = 0, Light = 1, Heavy = 2 };

// The strokes of a character, indexed by BoxSide.
struct BoxStrokes {
  BoxStroke side[4] = {BoxStroke::None, BoxStroke::None, BoxStroke::None, BoxStroke::None};
  BoxStroke& operator[](BoxSide s) { return side[static_cast<int>(s)]; }
  BoxStroke operator[](BoxSide s) const { return side[static_cast<int>(s)]; }
  bool operator==(const BoxStrokes&) const = default;
  bool Any() const;
};

BoxSide OppositeSide(BoxSide side);

// The strokes of a 2-byte GBK text; all none for anything that is not a
// stroke-bearing box character (blanks, text, dashed lines, a cut character).
BoxStrokes StrokesOf(std::string_view twoBytes);

// The class of a neighbour lying on side `from` of the caret cell: the stroke it
// shows towards the caret.
BoxStroke NeighbourClass(std::string_view twoBytes, BoxSide from);

// The box character with exactly these strokes, or empty when GB2312 has none.
std::string BoxCharWithStrokes(const BoxStrokes& strokes);

// Every stroke-bearing box character (GBK), in code order.
const std::string& StrokeBearingBoxChars();

}  // namespace stats
