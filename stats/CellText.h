#pragma once
// The text of one cell of a sub-table: a cell is either empty or a number spelled as
// typed ("007", "-3", "1.50", "2."). Anything else, and any zero, is stored empty.

#include <string>
#include <string_view>

namespace stats {

// The normalised cell text: blanks and control bytes trimmed; "0", zeros with
// decimals, minus zero, texts starting with "." (also after "-"), a lone "-", more
// than one ".", and any byte other than digits and "." (after the sign) give "";
// everything else keeps its spelling.
std::string mytrim(std::string_view text);
// The same normalised text as a part of `text` (the sign and the digits stand next to
// each other there), for readers that need no copy.
std::string_view NormalisedCell(std::string_view text);

// The value of a cell text as a double, 0 for an empty or non-number cell; "." is
// the decimal separator whatever the locale.
double mystrtofloat(std::string_view text);

}  // namespace stats
