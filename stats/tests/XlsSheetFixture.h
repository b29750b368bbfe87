#pragma once
// Writes a one-sheet .xls workbook with python3-xlwt, as an office's spreadsheet
// program would save it: the rows are a Python list literal of rows, each a list of
// cells (a number, a text, or None for a cell left empty), e.g. "[[1, '甲'], [2, None]]".

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace stats::fixtures {

inline void WriteXlsSheet(const std::string& linuxPath, const std::string& rows) {
  const std::string script = linuxPath + ".py";
  std::ofstream(script, std::ios::binary)
      << "import xlwt\n"
         "book = xlwt.Workbook(encoding='utf-8')\n"
         "sheet = book.add_sheet('Sheet1')\n"
         "for r, row in enumerate("
      << rows
      << "):\n"
         "    for c, value in enumerate(row):\n"
         "        if value is not None:\n"
         "            sheet.write(r, c, value)\n"
         "book.add_sheet('Sheet2').write(0, 0, 'second sheet')\n"
         "book.save(r'"
      << linuxPath << "')\n";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "'").c_str()), 0) << rows;
  std::remove(script.c_str());
}

}  // namespace stats::fixtures
