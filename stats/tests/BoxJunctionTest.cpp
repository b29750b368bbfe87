#include "stats/BoxJunction.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/BoxStrokes.h"

using namespace stats;

namespace {

std::string Shown(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

constexpr BoxSide kSides[] = {BoxSide::Up, BoxSide::Right, BoxSide::Down, BoxSide::Left};

// Drawing a character's own stroke in its own direction, with neighbours that show
// its other strokes towards the caret, gives the character back.
TEST(BoxJunctionTest, EveryStrokeBearingCharacterComesBackFromItsNeighbours) {
  const std::string& chars = StrokeBearingBoxChars();
  EXPECT_EQ(chars.size(), 2u * 68);  // the 76 box characters less the eight dashed lines
  int drawn = 0;
  for (size_t i = 0; i < chars.size(); i += 2) {
    const std::string ch = chars.substr(i, 2);
    const BoxStrokes strokes = StrokesOf(ch);
    for (BoxSide key : kSides) {
      if (strokes[key] == BoxStroke::None) continue;
      SCOPED_TRACE(Shown(ch) + " drawn towards side " + std::to_string(static_cast<int>(key)));
      const BdyLineMode mode = strokes[key] == BoxStroke::Heavy ? BdyLineMode::Thick : BdyLineMode::Thin;
      auto neighbour = [&](BoxSide side) { return side == key ? BoxStroke::None : strokes[side]; };
      EXPECT_EQ(Shown(BoxJunctionChar(mode, key, neighbour(BoxSide::Up), neighbour(BoxSide::Left),
                                      neighbour(BoxSide::Down), neighbour(BoxSide::Right))),
                Shown(ch));
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 0);
}

TEST(BoxJunctionTest, NeighbourClassesAndFallbacks) {
  using S = BoxStroke;
  struct Case {
    BdyLineMode mode;
    BoxSide key;
    S above, left, below, right;
    const char* expected;
  };
  const Case cases[] = {
      // Nothing around, or only the neighbour behind the movement: a straight line.
      {BdyLineMode::Thin, BoxSide::Right, S::None, S::None, S::None, S::None, "─"},
      {BdyLineMode::Thin, BoxSide::Down, S::Light, S::None, S::None, S::None, "│"},
      {BdyLineMode::Thick, BoxSide::Left, S::None, S::None, S::None, S::None, "━"},
      {BdyLineMode::Thick, BoxSide::Up, S::None, S::None, S::None, S::None, "┃"},
      // A heavy stroke behind a light movement has no character of its own.
      {BdyLineMode::Thin, BoxSide::Right, S::None, S::Heavy, S::None, S::None, "─"},
      {BdyLineMode::Thin, BoxSide::Down, S::None, S::Light, S::None, S::None, "┐"},
      {BdyLineMode::Thick, BoxSide::Right, S::Light, S::Heavy, S::Light, S::None, "┿"},
      {BdyLineMode::Thin, BoxSide::Right, S::Heavy, S::Light, S::Heavy, S::None, "╂"},
      // Erasing keeps the line across the movement when both of its ends are there.
      {BdyLineMode::Erase, BoxSide::Right, S::Light, S::Light, S::Light, S::None, "│"},
      {BdyLineMode::Erase, BoxSide::Right, S::Heavy, S::None, S::Heavy, S::None, "┃"},
      {BdyLineMode::Erase, BoxSide::Right, S::Heavy, S::Light, S::Heavy, S::None, "│"},
      {BdyLineMode::Erase, BoxSide::Down, S::None, S::Heavy, S::None, S::Heavy, "━"},
      {BdyLineMode::Erase, BoxSide::Up, S::None, S::Light, S::Heavy, S::Light, "─"},
      {BdyLineMode::Erase, BoxSide::Right, S::Light, S::Light, S::None, S::None, "  "},
      {BdyLineMode::Erase, BoxSide::Down, S::None, S::None, S::None, S::Light, "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Shown(BoxJunctionChar(c.mode, c.key, c.above, c.left, c.below, c.right)), c.expected);
  }
}

TEST(BoxJunctionTest, WhatIsNoStrokeBearingCharacter) {
  for (const char* text : {"  ", "表", "┄", "┋", "ab"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(StrokesOf(platform::Gbk(text)).Any());
  }
  EXPECT_FALSE(StrokesOf(platform::Gbk("─").substr(0, 1)).Any());
  // ┐ left of the caret shows nothing towards it; right of it, its light left stroke.
  EXPECT_EQ(NeighbourClass(platform::Gbk("┐"), BoxSide::Left), BoxStroke::None);
  EXPECT_EQ(NeighbourClass(platform::Gbk("┐"), BoxSide::Right), BoxStroke::Light);
  EXPECT_EQ(NeighbourClass(platform::Gbk("┓"), BoxSide::Up), BoxStroke::Heavy);
}

}  // namespace
