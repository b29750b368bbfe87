#pragma once
// Text files as lists of lines, the way the programs' text-file routines see them: a
// line ends at CR LF or at a bare LF; a last line without an end is a line too (a CR
// at the very end of the file counts as its end). The lines keep every other byte as
// it is (a lone CR, invalid GBK), so a file written back from them differs only in
// its line ends, which are always CR LF.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<std::string> SplitTextLines(std::string_view bytes);
// Each line followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);

}  // namespace platform
