#pragma once
// DosCellText: the cell storage text of a sub-table as the DOS version's dBase files
// hold it. Each record gives its second to last values joined by ","; a table file
// ends every record with ";", an appendix file with ",". Two records with the cells
// 1, 2 and 3, 4 give "1,2;3,4;"; one appendix record with 5 and 6 gives "5,6,".

#include <optional>
#include <string>
#include <vector>

namespace stats {

constexpr char kDosRowEnd = ';';
constexpr char kDosAppendixEnd = ',';

// The text of records whose cells are already joined by "," (the reader's fieldall).
std::string DosCellText(const std::vector<std::string>& recordCells, char recordEnd);

// Reads a dBase file into its cell text; nothing when the reader refuses the file or
// its records stop short of the count its header declares (a cut file is no table).
std::optional<std::string> ReadDosCellText(const std::string& winPath, char recordEnd);

}  // namespace stats
