/*
 * Picks the two-byte text for the caret cell from the stroke weights around it. Drawing merges the
 * new stroke with the neighbours' strokes and looks up the character having exactly that set;
 * erasing takes its own path through ErasedCell, which yields a straight line or two blanks.
 */
#include "stats/BoxJunction.h"

#include "platform/text/Gbk.h"

namespace stats {
namespace {

bool Horizontal(BoxSide key) { return key == BoxSide::Left || key == BoxSide::Right; }

const std::string& LineChar(bool horizontal, bool heavy) {
  static const std::string thin[2] = {platform::Gbk("│"), platform::Gbk("─")};
  static const std::string thick[2] = {platform::Gbk("┃"), platform::Gbk("━")};
  return (heavy ? thick : thin)[horizontal ? 1 : 0];
}

// Erasing keeps the straight line between the two neighbours across the movement.
std::string ErasedCell(BoxSide key, BoxStroke above, BoxStroke left, BoxStroke below, BoxStroke right) {
  const bool acrossIsVertical = Horizontal(key);
  const BoxStroke first = acrossIsVertical ? above : left;
  const BoxStroke second = acrossIsVertical ? below : right;
  // A line reaching the cell from one side only does not run across it, so the cell becomes blank.
  if (first == BoxStroke::None || second == BoxStroke::None) return "  ";
  // The third neighbour is the one behind the movement.
  const BoxStroke third = key == BoxSide::Right ? left : key == BoxSide::Left ? right : key == BoxSide::Down ? above : below;
  // Erasing to the right between two heavy vertical neighbours leaves "┃", but a light stroke on
  // the left turns it into "│".
  const bool heavy = first == BoxStroke::Heavy && second == BoxStroke::Heavy && third != BoxStroke::Light;
  return LineChar(!acrossIsVertical, heavy);
}

}  // namespace

std::string BoxJunctionChar(BdyLineMode mode, BoxSide key, BoxStroke above, BoxStroke left, BoxStroke below,
                            BoxStroke right) {
  if (mode == BdyLineMode::Erase) return ErasedCell(key, above, left, below, right);
  const bool heavy = mode == BdyLineMode::Thick;
  BoxStrokes strokes;
  strokes[BoxSide::Up] = above;
  strokes[BoxSide::Left] = left;
  strokes[BoxSide::Down] = below;
  strokes[BoxSide::Right] = right;
  // Set last, so the new stroke replaces whatever was passed for the side of the movement.
  strokes[key] = heavy ? BoxStroke::Heavy : BoxStroke::Light;
  const std::string joined = BoxCharWithStrokes(strokes);
  // Some stroke sets have no character: a lone light stroke to the right finds none, and the plain
  // "─" is drawn.
  return joined.empty() ? LineChar(Horizontal(key), heavy) : joined;
}

}  // namespace stats
