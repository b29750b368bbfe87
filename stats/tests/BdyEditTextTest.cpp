#include "stats/BdyEditText.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;

namespace {

// The editor's lines written in UTF-8 for the test, GBK inside.
BdyEditText EditorWith(std::initializer_list<const char*> lines, int caretLine, int caretColumn,
                       BdyLineMode mode = BdyLineMode::None) {
  std::string text;
  for (const char* line : lines) {
    if (!text.empty() || line != *lines.begin()) text += "\r\n";
    text += platform::Gbk(line);
  }
  BdyEditText editor;
  editor.SetText(text);
  editor.SetCaret(caretLine, caretColumn);
  editor.lineMode = mode;
  return editor;
}

std::vector<std::string> Shown(const BdyEditText& editor) {
  std::vector<std::string> lines;
  for (const std::string& line : editor.Lines()) lines.push_back(platform::GbkToUtf8(line));
  return lines;
}

using Lines = std::vector<std::string>;

void Press(BdyEditText& editor, std::initializer_list<BoxSide> keys) {
  for (BoxSide key : keys) editor.PressArrow(key);
}

TEST(BdyEditTextTest, ThinLinesRightThenDownJoinIntoACorner) {
  BdyEditText editor = EditorWith({""}, 0, 0, BdyLineMode::Thin);
  Press(editor, {BoxSide::Right, BoxSide::Right, BoxSide::Right});
  EXPECT_EQ(Shown(editor), (Lines{"───"}));
  EXPECT_EQ(editor.caretColumn(), 6);
  Press(editor, {BoxSide::Down});
  EXPECT_EQ(Shown(editor), (Lines{"───┐", "      "}));
  Press(editor, {BoxSide::Down});
  EXPECT_EQ(Shown(editor), (Lines{"───┐", "      │", "      "}));
  EXPECT_EQ(editor.caretLine(), 2);
  EXPECT_EQ(editor.caretColumn(), 6);
}

TEST(BdyEditTextTest, ThickLineCrossingAThinOne) {
  BdyEditText editor = EditorWith({"  │", "", "  │"}, 1, 0, BdyLineMode::Thick);
  Press(editor, {BoxSide::Right, BoxSide::Right, BoxSide::Right});
  EXPECT_EQ(Shown(editor), (Lines{"  │", "━┿━", "  │"}));
}

TEST(BdyEditTextTest, EraseKeepsTheLineAcross) {
  BdyEditText editor = EditorWith({"  │", "─┼─", "  │"}, 1, 0, BdyLineMode::Erase);
  // The blanks of an erased cell are two characters: the second Right only steps over
  // the odd column.
  Press(editor, {BoxSide::Right, BoxSide::Right, BoxSide::Right, BoxSide::Right});
  EXPECT_EQ(Shown(editor), (Lines{"  │", "  │  ", "  │"}));
}

TEST(BdyEditTextTest, UpDrawsAndPadsTheLineAbove) {
  BdyEditText editor = EditorWith({"", "──"}, 1, 4, BdyLineMode::Thin);
  // The caret line ends at the caret: nothing to its right; above is padded.
  Press(editor, {BoxSide::Up});
  EXPECT_EQ(Shown(editor), (Lines{"    ", "──┘"}));
  EXPECT_EQ(editor.caretLine(), 0);
  EXPECT_EQ(editor.caretColumn(), 4);
}

TEST(BdyEditTextTest, KeysThatDoNotDraw) {
  struct Case {
    const char* name;
    BdyLineMode mode;
    int line, column;
    BoxSide key;
    int expectedLine, expectedColumn;
  };
  const Case cases[] = {
      {"up on line 0 is swallowed", BdyLineMode::Thin, 0, 2, BoxSide::Up, 0, 2},
      {"left at column 0 is swallowed", BdyLineMode::Thin, 1, 0, BoxSide::Left, 1, 0},
      {"left at an odd column only moves", BdyLineMode::Thin, 1, 1, BoxSide::Left, 1, 0},
      {"right at an odd column only moves", BdyLineMode::Thick, 1, 1, BoxSide::Right, 1, 2},
      {"no drawing mode only moves", BdyLineMode::None, 1, 2, BoxSide::Down, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BdyEditText editor = EditorWith({"abcd", "abcd", "abcd"}, c.line, c.column, c.mode);
    EXPECT_FALSE(editor.PressArrow(c.key));
    EXPECT_EQ(Shown(editor), (Lines{"abcd", "abcd", "abcd"}));
    EXPECT_EQ(editor.caretLine(), c.expectedLine);
    EXPECT_EQ(editor.caretColumn(), c.expectedColumn);
  }
}

TEST(BdyEditTextTest, DrawingNeverSplitsACharacter) {
  // A cell over "a" and half of 表 replaces both and keeps the columns with a blank.
  BdyEditText editor = EditorWith({"a表c"}, 0, 0, BdyLineMode::Thin);
  editor.PressArrow(BoxSide::Right);
  EXPECT_EQ(Shown(editor), (Lines{"─ c"}));
}

TEST(BdyEditTextTest, F9CutsTheLineAtTheCaret) {
  BdyEditText editor = EditorWith({"宾栏 abc", "next"}, 0, 5);
  editor.CutLineAtCaret();
  EXPECT_EQ(Shown(editor), (Lines{"宾栏 ", "next"}));
  editor.SetCaret(1, 4);
  editor.CutLineAtCaret();
  EXPECT_EQ(Shown(editor), (Lines{"宾栏 ", "next"}));
}

const std::initializer_list<const char*> kTable = {
    "表名",
    "┌──┬──┐",
    "│abcd│efgh│",
    "└──┴──┘",
    "",
    "注释",
};

TEST(BdyEditTextTest, WidenAndNarrowAtEvenAndOddColumns) {
  struct Case {
    int column;
    Lines widened;
  };
  const Case cases[] = {
      {2, {"表名", "┌───┬──┐", "│  abcd│efgh│", "└───┴──┘", "", "注释"}},
      {3, {"表名", "┌───┬──┐", "│  abcd│efgh│", "└───┴──┘", "", "注释"}},
      {6, {"表名", "┌───┬──┐", "│abcd  │efgh│", "└───┴──┘", "", "注释"}},
      {8, {"表名", "┌──┬───┐", "│abcd│  efgh│", "└──┴───┘", "", "注释"}},
      {9, {"表名", "┌──┬───┐", "│abcd│  efgh│", "└──┴───┘", "", "注释"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    BdyEditText editor = EditorWith(kTable, 2, c.column);
    const std::string original = editor.Text();
    editor.WidenColumn();
    EXPECT_EQ(Shown(editor), c.widened);
    editor.NarrowColumn();
    EXPECT_EQ(editor.Text(), original);
  }
}

TEST(BdyEditTextTest, NarrowTakesTwoColumnsWithoutSplittingCharacters) {
  struct Case {
    const char* line;
    int column;
    const char* narrowed;
  };
  const Case cases[] = {
      {"│a表c│", 4, "│ac│"},     // the column splits 表: 表 goes
      {"│ab表│", 2, "│表│"},     // two single-byte characters
      {"│xy表a表│", 6, "│x表表│"},  // a single one between double-byte ones goes with
                                     // the nearest single one before it
      {"│表a表│", 4, "│表表│"},     // or alone when the line has no other
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    BdyEditText editor = EditorWith({"", c.line}, 1, c.column);
    editor.NarrowColumn();
    EXPECT_EQ(Shown(editor), (Lines{"", c.narrowed}));
  }
}

TEST(BdyEditTextTest, TheBlockOfTheCaretLine) {
  // On the empty line under a table the block is the table above it.
  BdyEditText editor = EditorWith(kTable, 4, 2);
  const std::string original = editor.Text();
  editor.WidenColumn();
  EXPECT_EQ(platform::GbkToUtf8(editor.Lines()[1]), "  ┌──┬──┐");  // the caret at column 0
  EXPECT_EQ(platform::GbkToUtf8(editor.Lines()[5]), "注释");
  // On line 0 there is none.
  BdyEditText onTitle = EditorWith(kTable, 0, 2);
  onTitle.WidenColumn();
  EXPECT_EQ(onTitle.Text(), original);
}

TEST(BdyEditTextTest, UnchangedLinesKeepTheirBytes) {
  const std::string text = std::string("\xFF\xFE lone \x81", 9) + "\r\n" + platform::Gbk("│ 表 │  ") + "\r\n\r\n" +
                           std::string("\x80\xA1\xA1", 3) + "\r\n";
  BdyEditText editor;
  editor.SetText(text);
  EXPECT_EQ(editor.Text(), text);
  editor.TakeDisplayLines(editor.DisplayLines());
  EXPECT_EQ(editor.Text(), text);
  // The user types on line 1: only that line is taken from the screen.
  std::vector<std::string> shown = editor.DisplayLines();
  shown[1] = "│ 表格 │  ";
  shown.insert(shown.begin() + 2, "新行");
  editor.TakeDisplayLines(shown);
  EXPECT_EQ(editor.Lines()[0], text.substr(0, 9));
  EXPECT_EQ(platform::GbkToUtf8(editor.Lines()[1]), "│ 表格 │  ");
  EXPECT_EQ(platform::GbkToUtf8(editor.Lines()[2]), "新行");
  EXPECT_EQ(editor.Lines()[4], std::string("\x80\xA1\xA1", 3));
  // LF line ends read as line ends; saving writes CR LF.
  editor.SetText("a\nb\r\n");
  EXPECT_EQ(editor.Text(), "a\r\nb\r\n");
}

}  // namespace
