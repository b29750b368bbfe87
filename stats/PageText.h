#pragma once
// The page renderer's text routines over GBK texts whose lines are separated by CR LF.
// Bytes are counted from 1 where a routine takes a byte position; widths are bytes.

#include <string>
#include <string_view>
#include <vector>

namespace stats {

// Every line cut to the bytes from .. from + count - 1 (shorter lines give what they
// have, possibly nothing).
std::string mystrcat(std::string_view text, int from, int count);
// Lines skip + 1 .. skip + take, each with its CR LF (only lines that have one),
// followed by the text's last line (after its last line break); an empty text when
// no line break is left after skipping.
std::string mystrcat1(std::string_view text, int skip, int take);
// Line by line: the left line (without trailing blanks when `trim` is set, one byte
// kept of a blank line) followed by the right line. A left text that is exactly one
// CR LF gives the right text. A side with fewer lines contributes empty lines.
std::string mystrjoin(std::string_view left, std::string_view right, bool trim);
// Two page texts side by side with a double-rule seam between them (all-blocks
// mode). Below the right text's bottom line its rows go on as empty rows and rules
// until the left reaches its own bottom; the right text's lines after its bottom (its
// notes) follow the joined lines.
std::string mystrjoin1(std::string_view left, std::string_view right);
// Lines ended by a line break, plus one for a non-empty remainder.
int linejs(std::string_view text);
// Line breaks plus one.
int myline(std::string_view text);

// A cell text at `width` bytes: from a width of 10 on, (width div 2) - 4 blanks are
// appended first; blanks then go in front up to `width` bytes; a text still longer
// becomes "*" and its first width - 1 bytes (nothing at all at width 0).
std::string PadCell(std::string_view text, int width);
// The longest text PadCell shows whole at `width` bytes, without the "*".
int PadCellRoom(int width);
// 1 .. 99 as Chinese numerals ("一" .. "九十九"); any other number an empty text.
std::string ChineseNumber(int n);
// Whether lines n + 1 and n + 2 (counted from 1) can be drawn closer together: false
// when at some byte position both hold a Chinese character (not below "啊") that
// starts at the same column; always true for n = 0.
bool LinesClearOfHanzi(std::string_view text, int n);

// The lines of a text as the renderer counts them: a final CR LF ends the last line
// instead of starting an empty one.
std::vector<std::string> PageLines(std::string_view text);

}  // namespace stats
