#pragma once
// The text side of a formula line: "..." ranges, the H= and L= lists, the target and
// expression, the H/L placeholders and the written value. No grids here; CalcEngine
// runs the lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The largest number a range writes out: no row, column or unit lies above it. The
// ranges of one line together write out no more numbers than this either; past that
// a range reaches no further than the sub-table's rows and columns, so a line of many
// ranges cannot grow without bound.
inline constexpr int64_t kLargestListedNumber = 65535;

// How a "..." with no digits before it (but some byte) reads: in a formula line the
// missing number is 0, so "[...3,1]" lists 1 and 2; in a check rule it is no range.
enum class MissingRangeStart { Zero, NoRange };

// Every "..." (while the first one lies after the first byte) replaced: between a
// number a (with a byte before it) and a number b, by "+" and every number strictly
// between them, smaller first, each followed by "+"; otherwise by "+".
// "[1...4,2]" gives "[1+2+3+4,2]". Once the line's ranges have written out
// kLargestListedNumber numbers, a further range writes out no number above
// `tableExtent` (the most rows or columns of the sub-table: cells beyond it read as
// empty), besides its two ends.
std::string ExpandRanges(std::string line, MissingRangeStart missingStart = MissingRangeStart::Zero,
                         int64_t tableExtent = 0);


// The numbers after the first "key" ("H=" or "L=") found after the first byte, up to
// the next ";" or the end; nullopt when the line has no such list. Numbers are runs of
// digits; anything else separates them. A number too long for 64 bits is dropped.
// The key counts only where a character starts: the trail byte of a two-byte
// character is no "H" or "L".
std::optional<std::vector<int64_t>> ListAfter(std::string_view line, std::string_view key);

// A row or column list bounded by the sub-table: the numbers from 1 to `highest`,
// each once, in the order first listed. A row or column beyond the sub-table holds
// only empty cells, so the list runs at most as many passes as the table has rows or
// columns, however long it was written.
std::vector<int64_t> BoundedList(const std::vector<int64_t>& list, int64_t highest);

// A formula line's target (before the first "=") and expression (after it, up to the
// first ";"); nullopt for a line without "=".
struct FormulaParts {
  std::string target;
  std::string expression;
};
std::optional<FormulaParts> SplitFormulaLine(std::string_view line);

// The sum of a "+"/"-" list of whole numbers ("5+1", "2-3+10"); nullopt when a number
// is empty (a sign at either end, two signs in a row) or the sum leaves 32 bits.
std::optional<int64_t> SumSignedList(std::string_view text);

// The number put in for every placeholder ("H" or "L"), each run of digits, "+" and
// "-" around it summed when it is no longer a single non-zero number:
// strt1("[H+1,L]", 'H', 5) gives "[6,L]". nullopt when a run cannot be summed. The
// trail byte of a two-byte character is never a placeholder.
std::optional<std::string> strt1(std::string_view text, char placeholder, int64_t number);
// The same substitution for an expression.
std::optional<std::string> strt2(std::string_view text, char placeholder, int64_t number);

// The cell text of a computed value, by the rule every writer of figures keeps (the
// summing, the entry form's row formulas, a workbook's numbers): its decimal form
// with 15 significant digits, no trailing zeros and no exponent, so 4.35 - 0.35 gives
// "4" and 80 + 30.5 "110.5". A percentage (twoDecimals) is written with two decimals
// rounded half away from zero: "25.00".
std::string FormulaValueText(double value, bool twoDecimals);
// Whether FormulaValueText writes `value` without two decimals as the digits of a
// whole number (at most 15), which a reader of the cell reads back as the value.
bool WrittenAsWholeNumber(double value);

}  // namespace stats
