/*
 * Keeps the text as GBK lines, at least one at any time, and edits it at a caret whose column is a
 * byte offset. An arrow press runs ArrowKeyDown, which makes room, reads the neighbour cells, asks
 * BoxJunctionChar for the joined character and overwrites the caret cell; MoveCaret then steps on
 * unless the key was swallowed. Column edits are handed to the box column functions, and lines
 * coming back from the screen are matched against DisplayLines so that only the changed stretch is
 * converted.
 */
#include "stats/BdyEditText.h"

#include <algorithm>

#include "platform/text/Gbk.h"
#include "stats/BoxColumnEdit.h"
#include "stats/ChangedStretch.h"
#include "stats/GbkLineColumns.h"

namespace stats {

void BdyEditText::SetText(std::string_view bytes) {
  lines_.clear();
  size_t begin = 0;
  for (size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', begin)) {
    size_t end = lf;
    if (end > begin && bytes[end - 1] == '\r') --end;
    lines_.emplace_back(bytes.substr(begin, end - begin));
    begin = lf + 1;
  }
  // The rest after the last LF is added even when empty: "a\r\n" gives "a" and "", and an empty
  // text gives one empty line, which the caret needs to stand on.
  lines_.emplace_back(bytes.substr(begin));
  caretLine_ = 0;
  caretColumn_ = 0;
}

void BdyEditText::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  if (lines_.empty()) lines_.emplace_back();
  caretLine_ = 0;
  caretColumn_ = 0;
}

std::string BdyEditText::Text() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

void BdyEditText::SetCaret(int line, int column) {
  caretLine_ = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
  // The upper bound is the size itself, so the caret can stand behind the last byte. The line has
  // to be clamped first because it selects the text measured here. The column is not aligned to a
  // character; the methods that use it do that through GbkCharStart.
  caretColumn_ = std::clamp(column, 0, static_cast<int>(lines_[caretLine_].size()));
}

bool BdyEditText::PressArrow(BoxSide key) {
  // Whole texts are compared because making room can change a line other than the caret's, and
  // because drawing a character over an equal one counts as no change.
  const std::vector<std::string> before = lines_;
  if (!ArrowKeyDown(key)) MoveCaret(key);
  return lines_ != before;
}

// The drawing modes draw the cell under the caret and let the editor move on, so
// holding an arrow draws a line.
bool BdyEditText::ArrowKeyDown(BoxSide key) {
  if (lineMode == BdyLineMode::None) return false;
  // Swallowed before anything is drawn; this also guarantees PrepareDrawing a line above the caret
  // for Up and a column of at least 2 for Left.
  if ((key == BoxSide::Up && caretLine_ == 0) || (key == BoxSide::Left && caretColumn_ == 0)) return true;
  const bool horizontal = key == BoxSide::Left || key == BoxSide::Right;
  // Horizontal lines are drawn on even columns only. At column 3 the key draws nothing, but false
  // lets the caret move as usual.
  if (horizontal && caretColumn_ % 2 == 1) return false;
  // Room comes before the neighbours are read, since this call may move caretColumn_ and the cells
  // are taken relative to it.
  PrepareDrawing(key);
  // The neighbour on the side of the movement stays empty and so counts as having no stroke; the
  // new stroke takes that side.
  const std::string above = key == BoxSide::Up ? std::string() : CellAbove();
  const std::string below = key == BoxSide::Down ? std::string() : CellBelow();
  const std::string left = key == BoxSide::Left ? std::string() : CellLeft();
  const std::string right = key == BoxSide::Right ? std::string() : CellRight();
  const std::string cell =
      BoxJunctionChar(lineMode, key, NeighbourClass(above, BoxSide::Up), NeighbourClass(left, BoxSide::Left),
                      NeighbourClass(below, BoxSide::Down), NeighbourClass(right, BoxSide::Right));
  PutAtCaret(cell);
  return false;
}

// Drawing at the edge of the text first makes room: a new last line, a neighbour
// line padded to the caret column, or two blanks at the end of the caret line.
void BdyEditText::PrepareDrawing(BoxSide key) {
  const size_t column = static_cast<size_t>(caretColumn_);
  if (key == BoxSide::Down) {
    if (caretLine_ + 1 == static_cast<int>(lines_.size())) lines_.emplace_back();
    // Padding the neighbour line lets MoveCaret keep the column; on a shorter line it would pull
    // the caret back to the line's end.
    PadLine(caretLine_ + 1, column);
  } else if (key == BoxSide::Up) {
    PadLine(caretLine_ - 1, column);
  } else if (CaretLineText().size() <= column) {
    PadLine(caretLine_, column);
    CaretLineText() += "  ";
    // Left at the end of a line draws in the cell before the caret: with 4 bytes and the caret at
    // 4, the line grows to 6 and the caret goes to 2.
    if (key == BoxSide::Left) caretColumn_ -= 2;
  }
}

void BdyEditText::PadLine(int line, size_t length) {
  std::string& text = lines_[line];
  if (text.size() < length) text.append(length - text.size(), ' ');
}

// The cell of another line under the caret column, aligned to that line's characters.
std::string BdyEditText::CellInLine(int line) const {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return {};
  const std::string& text = lines_[line];
  const size_t column = static_cast<size_t>(caretColumn_);
  if (text.size() <= column) return {};
  // A column on the second half of a double-byte character yields the whole character. At the end
  // of a line the result can be one byte, which StrokesOf treats as having no strokes.
  return text.substr(GbkCharStart(text, column), 2);
}

std::string BdyEditText::CellAbove() const { return CellInLine(caretLine_ - 1); }
std::string BdyEditText::CellBelow() const { return CellInLine(caretLine_ + 1); }

std::string BdyEditText::CellLeft() const {
  const std::string& text = lines_[caretLine_];
  const size_t column = static_cast<size_t>(caretColumn_);
  if (column < 2 || text.size() < column) return {};
  const size_t start = GbkCharStart(text, column);
  // Alignment can bring start below 2 although column is 2, as with a single-byte character
  // followed by a double-byte one; the subtraction would then wrap around.
  return start < 2 ? std::string() : text.substr(start - 2, 2);
}

std::string BdyEditText::CellRight() const {
  const std::string& text = lines_[caretLine_];
  const size_t column = static_cast<size_t>(caretColumn_);
  if (text.size() <= column) return {};
  const size_t after = GbkCharStart(text, column) + 2;
  return after >= text.size() ? std::string() : text.substr(after, 2);
}

// The cell replaces the characters it covers (a single-byte character and half of a
// double-byte one are replaced together, the column filled with a blank), so no
// character is ever split.
void BdyEditText::PutAtCaret(const std::string& cell) {
  std::string& text = CaretLineText();
  const size_t start = GbkCharStart(text, static_cast<size_t>(caretColumn_));
  PadLine(caretLine_, start);
  const size_t end = GbkCoveredEnd(text, start, 2);
  std::string replacement = cell;
  // When the covered characters end 3 bytes after start, one blank follows the 2-byte cell, so the
  // text behind it keeps its columns.
  if (end > start + 2) replacement.append(end - start - 2, ' ');
  text.replace(start, end - start, replacement);
  // The caret goes to the start of the drawn cell, so the movement that follows sets out from
  // there.
  caretColumn_ = static_cast<int>(start);
}

void BdyEditText::MoveCaret(BoxSide key) {
  const int lastLine = static_cast<int>(lines_.size()) - 1;
  const std::string& text = lines_[caretLine_];
  const size_t column = static_cast<size_t>(caretColumn_);
  switch (key) {
    case BoxSide::Left:
      if (column > 0) {
        // The byte before the caret belongs to the previous character, whose start is the target:
        // from 4, behind a double-byte character at 2, the caret goes to 2.
        caretColumn_ = static_cast<int>(GbkCharStart(text, column - 1));
      } else if (caretLine_ > 0) {
        --caretLine_;
        caretColumn_ = static_cast<int>(lines_[caretLine_].size());
      }
      break;
    case BoxSide::Right:
      if (column < text.size()) {
        const size_t start = GbkCharStart(text, column);
        caretColumn_ = static_cast<int>(start + GbkCharWidthAt(text, start));
      } else if (caretLine_ < lastLine) {
        ++caretLine_;
        caretColumn_ = 0;
      }
      break;
    case BoxSide::Up:
    case BoxSide::Down: {
      const int target = caretLine_ + (key == BoxSide::Up ? -1 : 1);
      if (target < 0 || target > lastLine) break;
      caretLine_ = target;
      const std::string& line = lines_[target];
      // A shorter line pulls the caret to its end, and a column inside a double-byte character
      // goes back to its start. The former column is not remembered for the next move.
      caretColumn_ = static_cast<int>(GbkCharStart(line, std::min(column, line.size())));
      break;
    }
  }
}

void BdyEditText::CutLineAtCaret() {
  std::string& text = CaretLineText();
  // Without the size test, resize could lengthen a shorter line with NUL bytes.
  if (text.size() > static_cast<size_t>(caretColumn_)) text.resize(static_cast<size_t>(caretColumn_));
}

void BdyEditText::WidenColumn() { WidenBoxColumn(lines_, caretLine_, static_cast<size_t>(caretColumn_)); }

void BdyEditText::NarrowColumn() {
  NarrowBoxColumn(lines_, caretLine_, static_cast<size_t>(caretColumn_));
  // The caret line may have become shorter than the caret column, so the caret is clamped again.
  SetCaret(caretLine_, caretColumn_);
}

std::vector<std::string> BdyEditText::DisplayLines() const {
  std::vector<std::string> shown;
  shown.reserve(lines_.size());
  for (const std::string& line : lines_) shown.push_back(GbkDisplayLine(line));
  return shown;
}

// The lines before and after the changed stretch are matched from both ends, so an
// insertion or deletion of lines keeps the bytes of every line around it.
void BdyEditText::TakeDisplayLines(const std::vector<std::string>& shown) {
  const std::vector<std::string> before = DisplayLines();
  const auto [head, tail] = CommonEnds(before, shown);
  // If the screen showed A, B, C and now holds A, X, C, head and tail are both 1: A and C are
  // copied from lines_ and X alone is converted. The result is built apart because lines_ still
  // supplies the tail.
  std::vector<std::string> lines(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(head));
  for (size_t i = head; i < shown.size() - tail; ++i) lines.push_back(platform::Utf8ToGbk(shown[i]));
  lines.insert(lines.end(), lines_.end() - static_cast<std::ptrdiff_t>(tail), lines_.end());
  if (lines.empty()) lines.emplace_back();
  lines_ = std::move(lines);
  SetCaret(caretLine_, caretColumn_);
}

}  // namespace stats
