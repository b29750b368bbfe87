#pragma once
// DelimitedText: the class library's splitting of a delimited text into items, as the
// tools read the statistics program's table texts. Unlike a plain split, a blank or a
// control character also ends an item (blanks around items are dropped), double
// quotes group an item (a doubled quote inside stands for one), an empty item between
// two delimiters is kept and a delimiter at the very end adds one empty item. A NUL
// byte ends the text.

#include <string>
#include <string_view>
#include <vector>

namespace tools {

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter);

}  // namespace tools
