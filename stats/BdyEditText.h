#pragma once
// The text of the definition editor as GBK byte lines with a caret at a byte column,
// and everything the editor does to it besides ordinary typing: drawing box lines
// with the arrow keys, cutting a line at the caret (F9), widening and narrowing the
// box-drawn table around the caret, and taking the user's typing back from the
// screen. A line the user did not change keeps its bytes, invalid GBK included; only
// the screen sees converted text.

#include <string>
#include <string_view>
#include <vector>

#include "stats/BoxJunction.h"

namespace stats {

class BdyEditText {
 public:
  // Lines end at LF, a CR before it dropped; a text ending in a line end has an empty
  // last line. The caret goes to the start.
  void SetText(std::string_view bytes);
  // The lines joined by CR LF: a text set and not changed comes back byte for byte
  // when it used CR LF.
  std::string Text() const;
  const std::vector<std::string>& Lines() const { return lines_; }
  // The lines as they are (at least one); the caret goes to the start.
  void SetLines(std::vector<std::string> lines);

  int caretLine() const { return caretLine_; }
  int caretColumn() const { return caretColumn_; }
  // Places the caret; it is kept inside the text.
  void SetCaret(int line, int column);

  BdyLineMode lineMode = BdyLineMode::None;

  // An arrow key pressed in the editor: draws in a drawing mode and then moves the
  // caret as the editor does, unless the key is swallowed. True when the text changed.
  bool PressArrow(BoxSide key);
  // The drawing step alone; true when the key is swallowed (the caret stays).
  bool ArrowKeyDown(BoxSide key);
  // The editor's own caret movement by one character.
  void MoveCaret(BoxSide key);

  // F9: the caret line keeps its first caretColumn bytes.
  void CutLineAtCaret();
  // 列扩充 and 列压缩 on the box-drawn block around the caret.
  void WidenColumn();
  void NarrowColumn();

  // The lines as the screen shows them (UTF-8).
  std::vector<std::string> DisplayLines() const;
  // Takes the screen's lines after the user typed: lines equal to what the screen
  // showed keep their bytes, the others are converted from the screen.
  void TakeDisplayLines(const std::vector<std::string>& shown);

 private:
  std::string& CaretLineText() { return lines_[caretLine_]; }
  void PadLine(int line, size_t length);
  // The neighbour cells of the caret as 2-byte texts.
  std::string CellAbove() const;
  std::string CellBelow() const;
  std::string CellLeft() const;
  std::string CellRight() const;
  std::string CellInLine(int line) const;
  void PrepareDrawing(BoxSide key);
  void PutAtCaret(const std::string& cell);

  std::vector<std::string> lines_{std::string()};
  int caretLine_ = 0;
  int caretColumn_ = 0;
};

}  // namespace stats
