#pragma once
// Writing a Word-processing document (.docx, a zip package of WordprocessingML) that
// holds one table: the rows of cell texts with thin frame lines, each column as wide
// as asked. Texts are GBK and become UTF-8; a line break inside a cell text starts a
// new line in the cell.

#include <string>
#include <vector>

namespace platform {

struct DocxTable {
  std::vector<std::vector<std::string>> rows;  // cell texts (GBK), row by row
  std::vector<int> columnWidths;               // in twentieths of a point, per column
};

// Writes the document at `winPath`, aside first and then over any old file. False,
// with a reason in `error`, when it could not.
bool WriteDocxTable(const DocxTable& table, const std::string& winPath, std::string* error = nullptr);

}  // namespace platform
