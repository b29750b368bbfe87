#pragma once
// The notes under a sub-table (注释) with the appendix values in them: each "<...>"
// placeholder stands for the next appendix cell. The printed page and the workbook
// export fill them by this one rule, so both show the same text.

#include <functional>
#include <string>

namespace stats {

// Fills the placeholders of `notes` from the left: each "<" takes the value of the
// next appendix column (counted from 0), as many as the definition gave the appendix
// row. "<...>" is replaced whole; a "<" with no ">" before the next "<" (or the end)
// is replaced alone and the text after it kept. Returns the text up to and with the
// last value filled in; `notes` keeps the rest.
std::string TakeFilledNotes(std::string& notes, const std::function<std::string(int column)>& valueOf);

}  // namespace stats
