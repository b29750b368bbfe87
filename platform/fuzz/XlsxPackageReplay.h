#pragma once
// Workbooks from elsewhere, as the xlsx fuzzer and the tests that replay its saved
// inputs both use them. An input is either a whole package (it starts as a zip file
// does) or the parts of one: the sheet's XML, then optionally the styles, the shared
// strings and the workbook part, each after a line "====". The package is read as
// the programs read one and, when read, laid onto pages as printing lays it. The check
// answers with an empty text when the reader read the package within the limits of
// what it reads or refused it; anything else is a fault that the text describes.
// Memory faults and endless work are the sanitizers' and the fuzzer's to report.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/documents/WorkbookPages.h"
#include "platform/documents/XlsxReader.h"
#include "platform/documents/ZipArchive.h"
#include "platform/files/WinPath.h"

namespace platform::xlsx_fuzz {

// The bounds a read sheet keeps (the reader's own limits).
inline constexpr int kSheetRows = 65536, kSheetColumns = 256;
inline constexpr size_t kSheetCells = 262'144;

inline std::vector<std::string> SplitParts(std::string_view input) {
  static constexpr std::string_view kSeparator = "\n====\n";
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t end = input.find(kSeparator, start);
    parts.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + kSeparator.size();
  }
  return parts;
}

// Writes the input's package to `path` (Linux form); false when no package can be
// made of it.
inline bool WritePackageOf(std::string_view input, const std::string& path) {
  if (input.starts_with("PK")) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
    return true;
  }
  const std::vector<std::string> parts = SplitParts(input);
  const auto part = [&](size_t i, const char* fallback) { return i < parts.size() ? parts[i] : std::string(fallback); };
  return WriteZip(LinuxPathToWin(path),
                  {{"xl/workbook.xml", part(3, R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/>)"
                                                 R"(</sheets></workbook>)")},
                   {"xl/_rels/workbook.xml.rels",
                    R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
                   {"xl/styles.xml", part(1, "<styleSheet/>")},
                   {"xl/sharedStrings.xml", part(2, "<sst/>")},
                   {"xl/worksheets/sheet1.xml", parts[0]}});
}

// Reads the package at `path` (Linux form) and lays each sheet onto A4 pages.
inline std::string CheckPackage(const std::string& path) {
  std::string error;
  const std::optional<Workbook> book = ReadXlsx(LinuxPathToWin(path), &error);
  if (!book) return error.empty() ? "refused without a reason" : "";
  for (const Sheet& sheet : book->sheets) {
    if (sheet.cells.size() > kSheetCells) return "a sheet of " + std::to_string(sheet.cells.size()) + " cells";
    for (const auto& [place, cell] : sheet.cells)
      if (place.first < 0 || place.first >= kSheetRows || place.second < 0 || place.second >= kSheetColumns)
        return "a cell outside the sheet";
    for (const auto& [column, look] : sheet.columns)
      if (column < 0 || column >= kSheetColumns) return "a column outside the sheet";
    WorkbookPages pages(sheet, 595, 842);
    (void)pages.Pages();
  }
  return "";
}

}  // namespace platform::xlsx_fuzz
