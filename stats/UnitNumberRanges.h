#pragma once
// Unit numbers typed as ranges in the unit searches ("1,3,5-8"): every range written
// with "-" becomes the list of its numbers, so that a search by numbers only has to
// look for ",<number>," in the result.

#include <string>
#include <string_view>

namespace stats {

// Unit numbers are 16-bit: no number above this is ever written out.
constexpr int kHighestUnitNumber = 65535;

// When the text has a "-" after its first character, the text is framed by one blank
// on each side and each "-" is replaced: with the digit runs directly before and
// after it, by "," and every number strictly between the two (ascending, each
// followed by ","), so that 3-6 reads 3,4,5,6 and 6-3 reads 6,4,5,3; without both
// runs, by ",". A text starting with "-", or without one, comes back unchanged.
// Numbers above kHighestUnitNumber are left out, and a run of more significant digits
// than a unit number has counts as above it, so a range reaching far beyond the unit
// numbers lists only those up to the limit.
std::string searfx(std::string_view text);

}  // namespace stats
