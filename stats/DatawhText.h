#pragma once
// Text routines of the entry form over texts made of lines separated by CR LF: they
// cut the box-drawn heads and stubs of a sub-table into the parts the form, the page
// renderer and the formula run show. Texts are GBK bytes and every width is counted
// in bytes. A fixed-byte cut never splits a two-byte character: it cuts before the
// character and pads one blank, so the counted width stays what it was.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The parts of a text between the occurrences of `separator` (at least one part).
std::vector<std::string> SplitOn(std::string_view text, std::string_view separator);
// The lines of a text split at CR LF (a text without CR LF is one line).
std::vector<std::string> SplitCrLfLines(std::string_view text);
std::string JoinCrLfLines(const std::vector<std::string>& lines);

// The first `width` bytes of `text`; when byte `width` - 1 is the lead byte of a
// character, that character is dropped and one blank takes its place.
std::string CutToWidth(std::string_view text, size_t width);
// `text` without its first `width` bytes; a trail byte left without its lead byte
// by the cut becomes one blank.
std::string DropWidth(std::string_view text, size_t width);
// Padded with blanks, or cut, to exactly `width` bytes.
std::string FitToWidth(std::string_view text, size_t width);
// `unit` written `count` times in a row, as a rule of box-drawing characters.
std::string Repeat(std::string_view unit, size_t count);

// The text before the first CR LF, or the whole text.
std::string firstline(std::string_view text);
// With `from` 0 the text after the last LF. Otherwise the text from the start of line
// `from` on (lines start after each CR; empty when there are fewer lines), cut, when
// `count` is above 0, two bytes after the LF that ends its line `count` - 1.
std::string lastline(std::string_view text, int from, int count);
// Every line after the first, each cut to its first `n` bytes; a text starting with a
// rule ("━" or "─") keeps its first line.
std::string catline1(std::string_view text, size_t n);
// Every line after the first (same rule), each without its first `n` bytes; a line
// not longer than `n` becomes two blanks, or an empty line when it comes first.
std::string catline2(std::string_view text, size_t n);

// The kinds of line `line_sc` draws from a head line.
enum class DrawnLineKind { Cross = 1, Bars = 2, Bottom = 3 };
// A line built per two-byte unit of `line`: Cross turns "│" into "┼" and the rest
// into "─"; Bars keeps "│" and turns the rest into two blanks; Bottom turns "│" into
// "┷" and the rest into "━".
std::string line_sc(std::string_view line, DrawnLineKind kind);

// Every occurrence of `find` replaced, left to right, without rescanning replaced
// text; occurrences start only at character boundaries, so a pair of bytes that
// straddles two characters is never taken for `find`. An empty `find` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

}  // namespace stats
