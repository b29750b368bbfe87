/*
 * Builds the three XML parts of a minimal Word document in memory and hands them to WriteZip,
 * whose result is the caller's answer. Two parts are constant; the third is assembled from the
 * table row by row, each cell text going from GBK to UTF-8 before it is split into lines and
 * escaped. The part names in the constants and the zip entries must agree, or a reader cannot find
 * the document.
 */
#include "platform/DocxWriter.h"

#include <algorithm>

#include "platform/Gbk.h"
#include "platform/ZipArchive.h"

namespace platform {
namespace {

const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// Target is relative to the package root and so has no leading slash, unlike PartName above; both
// mean the zip entry word/document.xml.
const char kPackageRelations[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Works bytewise on UTF-8: the bytes of a multi-byte character are all 0x80 or more, so none looks
// like markup, and the unsigned cast keeps them from comparing as negative and being dropped.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 allows no other control characters than tab and line breaks.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// One cell: a paragraph whose lines are the text's lines.
std::string CellXml(const std::string& gbk, int width) {
  std::string runs;
  const std::string utf8 = GbkToUtf8(gbk);
  size_t start = 0;
  bool first = true;
  // The bound includes the size so that an empty last line counts: "a\n" gives "a", then at start
  // 2 an empty line that adds only a break. After that start is 3 and the loop ends.
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first) runs += "<w:r><w:br/></w:r>";
    if (!line.empty()) runs += R"(<w:r><w:t xml:space="preserve">)" + Escaped(line) + "</w:t></w:r>";
    first = false;
    start = end + 1;
  }
  return R"(<w:tc><w:tcPr><w:tcW w:w=")" + std::to_string(width) + R"(" w:type="dxa"/></w:tcPr><w:p>)" + runs +
         "</w:p></w:tc>";
}

std::string DocumentXml(const DocxTable& table) {
  // The longer of the width list and the widest row sets the grid: 2 widths and a row of 3 cells
  // give 3 columns, the third 1000 wide, or 50 points.
  size_t columns = table.columnWidths.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  const auto width = [&](size_t c) { return c < table.columnWidths.size() ? table.columnWidths[c] : 1000; };
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
      R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>)"
      R"(<w:top w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
      R"(<w:left w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
      R"(<w:bottom w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
      R"(<w:right w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
      R"(<w:insideH w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
      R"(<w:insideV w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
      R"(</w:tblBorders><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>)";
  for (size_t c = 0; c < columns; ++c) xml += R"(<w:gridCol w:w=")" + std::to_string(width(c)) + R"("/>)";
  xml += "</w:tblGrid>";
  for (const auto& row : table.rows) {
    xml += "<w:tr>";
    // Short rows are filled with empty cells, so each row matches the grid; an empty cell still
    // gets the paragraph the format requires.
    for (size_t c = 0; c < columns; ++c) xml += CellXml(c < row.size() ? row[c] : std::string(), width(c));
    xml += "</w:tr>";
  }
  // A document ends with a paragraph after its last table.
  xml += "</w:tbl><w:p/></w:body></w:document>";
  return xml;
}

}  // namespace

bool WriteDocxTable(const DocxTable& table, const std::string& winPath, std::string* error) {
  return WriteZip(winPath,
                  {{"[Content_Types].xml", kContentTypes},
                   {"_rels/.rels", kPackageRelations},
                   {"word/document.xml", DocumentXml(table)}},
                  error);
}

}  // namespace platform
