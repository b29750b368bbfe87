/*
 * Turns a document model of paragraphs and tables into WordprocessingML by string concatenation
 * and stores it with two fixed parts in a zip package. WriteDocxTable builds a DocxDocument from
 * plain cell texts and hands it to WriteDocx, which gets the main part from DocxDocumentXml. From
 * there each block goes through ParagraphXml or TableXml, and table cells come back to
 * ParagraphXml for their content. The helpers share no state, so what matters is the order in
 * which elements are appended, because the format's schema fixes the order of child elements.
 */
#include "platform/documents/DocxWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/documents/ZipArchive.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

// The part name in the Override has to match the entry name that WriteDocx gives the main part;
// the relations part is covered by the "rels" default.
const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The target is relative to the package root and has to stay equal to the main part's entry name
// in WriteDocx, since a reader finds the document through this relation.
const char kPackageRelations[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Makes UTF-8 text fit for element content and for double-quoted attributes. Line breaks are
// dropped here too, so RunXml splits the text at them first. The cast to unsigned keeps the bytes
// from 0x80 up, which would compare as negative where char is signed.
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

// The leading space lets calls be chained straight after an element name. The value goes in as it
// is, so free text has to pass through Escaped before.
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

// Points to twentieths of a point, rounded to the nearest whole number: 10.5 becomes "210".
std::string Twips(double points) { return std::to_string(std::lround(points * 20)); }

std::string Color(uint32_t rgb) {
  // Six digits and the terminating zero fit because the mask removes everything above 0xRRGGBB;
  // 0xFF gives "0000FF".
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return hex;
}

// The children follow the schema's order: fonts, bold, colour, size. The bold and size elements
// come in pairs, the second of each being for complex scripts.
std::string RunPropertiesXml(const DocxRunFormat& format) {
  std::string fonts;
  if (!format.latinFont.empty()) {
    const std::string latin = Escaped(GbkToUtf8(format.latinFont));
    fonts += Attribute("w:ascii", latin) + Attribute("w:hAnsi", latin) + Attribute("w:cs", latin);
  }
  if (!format.eastAsianFont.empty()) fonts += Attribute("w:eastAsia", Escaped(GbkToUtf8(format.eastAsianFont)));
  std::string xml = "<w:rPr>";
  // With both font names empty the element is left out, so the reader's default fonts stay in
  // force.
  if (!fonts.empty()) xml += "<w:rFonts" + fonts + "/>";
  if (format.bold) xml += "<w:b/><w:bCs/>";
  xml += "<w:color" + Attribute("w:val", Color(format.color)) + "/>";
  const std::string size = std::to_string(format.halfPoints);
  xml += "<w:sz" + Attribute("w:val", size) + "/><w:szCs" + Attribute("w:val", size) + "/>";
  return xml + "</w:rPr>";
}

// A run's text; each line break of the text becomes a break inside the paragraph.
std::string RunXml(const DocxRun& run) {
  const std::string properties = run.format ? RunPropertiesXml(*run.format) : std::string();
  if (run.pageBreak) return "<w:r>" + properties + R"(<w:br w:type="page"/></w:r>)";
  std::string xml;
  const std::string utf8 = GbkToUtf8(run.text);
  // Splits at line feeds and drops a carriage return before them, so "a\r\nb" gives the run a, a
  // break and the run b. Searching bytes works because no multi-byte UTF-8 character contains the
  // byte of a line feed.
  size_t start = 0;
  bool first = true;
  // The comparison includes the end of the text so that a final line feed counts: for "a\n" the
  // second pass starts at 2, the size, finds an empty line and still writes its break. An empty
  // text makes one pass and writes nothing.
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first) xml += "<w:r>" + properties + "<w:br/></w:r>";
    // Without xml:space="preserve" a reader may drop spaces at the start and end of the line.
    if (!line.empty()) xml += "<w:r>" + properties + R"(<w:t xml:space="preserve">)" + Escaped(line) + "</w:t></w:r>";
    first = false;
    start = end + 1;
  }
  return xml;
}

const char* AlignmentValue(DocxAlignment alignment) {
  switch (alignment) {
    case DocxAlignment::Left: return "left";
    case DocxAlignment::Center: return "center";
    case DocxAlignment::Right: return "right";
  }
  // Reached only by a value outside the enumeration.
  return "left";
}

// The properties are appended in schema order: spacing, alignment, then the format of the
// paragraph mark. A paragraph with none of them gets no w:pPr element.
std::string ParagraphXml(const DocxParagraph& paragraph) {
  std::string properties;
  // An exact spacing of 12 points is written as w:line="240".
  if (paragraph.exactLineSpacingPt)
    properties += "<w:spacing" + Attribute("w:line", Twips(*paragraph.exactLineSpacingPt)) +
                  Attribute("w:lineRule", "exact") + "/>";
  // Left is the default and is normally left out, but it is spelled out when the paragraph mark
  // has a format.
  if (paragraph.alignment != DocxAlignment::Left || paragraph.markFormat)
    properties += "<w:jc" + Attribute("w:val", AlignmentValue(paragraph.alignment)) + "/>";
  if (paragraph.markFormat) properties += RunPropertiesXml(*paragraph.markFormat);
  std::string xml = "<w:p>";
  if (!properties.empty()) xml += "<w:pPr>" + properties + "</w:pPr>";
  for (const DocxRun& run : paragraph.runs) xml += RunXml(run);
  return xml + "</w:p>";
}

const char* VerticalValue(DocxVerticalAlignment alignment) {
  switch (alignment) {
    case DocxVerticalAlignment::Top: return "top";
    case DocxVerticalAlignment::Center: return "center";
    case DocxVerticalAlignment::Bottom: return "bottom";
  }
  return "top";
}

// The line width w:sz counts eighths of a point, so 4 is half a point. An absent edge is written
// as "nil" rather than omitted.
std::string BorderXml(const char* edge, bool single) {
  return std::string("<w:") + edge +
         (single ? R"( w:val="single" w:sz="4" w:space="0" w:color="000000"/>)" : R"( w:val="nil"/>)");
}

// The grid has as many columns as the declared widths or the widest row, whichever is more. With
// two widths and a row of two cells spanning 2 each, it has four columns, the last two taking the
// fallback width of 50 points.
std::string TableXml(const DocxFormattedTable& table) {
  size_t columns = table.columnWidthsPt.size();
  for (const auto& row : table.rows) {
    size_t spanned = 0;
    // A span of zero or less counts as one column; cellXml clamps in the same way, so this count
    // and the cells written agree.
    for (const DocxCell& cell : row) spanned += static_cast<size_t>(std::max(1, cell.span));
    columns = std::max(columns, spanned);
  }
  const auto width = [&](size_t c) { return c < table.columnWidthsPt.size() ? table.columnWidthsPt[c] : 50.0; };
  const DocxBorders& b = table.borders;
  std::string xml = R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>)" + BorderXml("top", b.top) +
                    BorderXml("left", b.left) + BorderXml("bottom", b.bottom) + BorderXml("right", b.right) +
                    BorderXml("insideH", b.insideHorizontal) + BorderXml("insideV", b.insideVertical) +
                    R"(</w:tblBorders><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>)";
  for (size_t c = 0; c < columns; ++c) xml += "<w:gridCol" + Attribute("w:w", Twips(width(c))) + "/>";
  xml += "</w:tblGrid>";
  for (const auto& row : table.rows) {
    xml += "<w:tr>";
    // The grid column where the next cell starts. cellXml reads and advances it, so the cells must
    // be produced from left to right; a row that ends early is then filled with blank cells of one
    // column each until the grid is covered.
    size_t column = 0;
    const auto cellXml = [&](const DocxCell& cell) {
      const size_t span = static_cast<size_t>(std::max(1, cell.span));
      double cellWidth = 0;
      // A merged cell is as wide as the grid columns it covers: two columns of 50 points give 100
      // points, written as 2000.
      for (size_t c = column; c < column + span; ++c) cellWidth += width(c);
      column += span;
      std::string text = "<w:tc><w:tcPr><w:tcW" + Attribute("w:w", Twips(cellWidth)) + R"( w:type="dxa"/>)";
      if (span > 1) text += "<w:gridSpan" + Attribute("w:val", std::to_string(span)) + "/>";
      if (cell.verticalAlignment != DocxVerticalAlignment::Top)
        text += "<w:vAlign" + Attribute("w:val", VerticalValue(cell.verticalAlignment)) + "/>";
      text += "</w:tcPr>";
      // A cell holds at least one paragraph.
      if (cell.paragraphs.empty()) text += "<w:p/>";
      for (const DocxParagraph& paragraph : cell.paragraphs) text += ParagraphXml(paragraph);
      return text + "</w:tc>";
    };
    for (const DocxCell& cell : row) xml += cellXml(cell);
    while (column < columns) xml += cellXml(DocxCell{});
    xml += "</w:tr>";
  }
  return xml + "</w:tbl>";
}

// A run or mark without a format receives a default DocxRunFormat first, so from then on it also
// states that format's size (21 half-points) and colour (black) instead of leaving them to the
// reader.
void SetLatinFont(DocxParagraph& paragraph, const std::string& latinFont) {
  for (DocxRun& run : paragraph.runs) {
    if (!run.format) run.format = DocxRunFormat{};
    run.format->latinFont = latinFont;
  }
  // The mark is given a format even in an empty paragraph, whose height depends on it.
  // ParagraphXml then writes the alignment as well.
  if (!paragraph.markFormat) paragraph.markFormat = DocxRunFormat{};
  paragraph.markFormat->latinFont = latinFont;
}

}  // namespace

void SetLatinFontOfEveryRun(DocxDocument& document, const std::string& latinFont) {
  for (DocxBlock& block : document.body) {
    if (auto* paragraph = std::get_if<DocxParagraph>(&block)) {
      SetLatinFont(*paragraph, latinFont);
      continue;
    }
    // A block that is not a paragraph must be a table, as the variant has just these two
    // alternatives.
    for (auto& row : std::get<DocxFormattedTable>(block).rows)
      for (DocxCell& cell : row)
        for (DocxParagraph& paragraph : cell.paragraphs) SetLatinFont(paragraph, latinFont);
  }
}

std::string DocxDocumentXml(const DocxDocument& document) {
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
  for (const DocxBlock& block : document.body) {
    if (const auto* paragraph = std::get_if<DocxParagraph>(&block)) xml += ParagraphXml(*paragraph);
    else xml += TableXml(std::get<DocxFormattedTable>(block));
  }
  // A document ends with a paragraph after its last table.
  if (document.body.empty() || !std::holds_alternative<DocxParagraph>(document.body.back())) xml += "<w:p/>";
  return xml + "</w:body></w:document>";
}

// The entry names are tied to the two constants above: renaming the main part means changing its
// content type and its relation too.
bool WriteDocx(const DocxDocument& document, const std::string& winPath, std::string* error) {
  return WriteZip(winPath,
                  {{"[Content_Types].xml", kContentTypes},
                   {"_rels/.rels", kPackageRelations},
                   {"word/document.xml", DocxDocumentXml(document)}},
                  error);
}

bool WriteDocxTable(const DocxTable& table, const std::string& winPath, std::string* error) {
  DocxFormattedTable framed;
  framed.borders = DocxBorders::All();
  // Twips become points here and are turned back by Twips when written: 1000 gives 50.0 and then
  // 1000 again.
  for (int twips : table.columnWidths) framed.columnWidthsPt.push_back(twips / 20.0);
  size_t columns = table.columnWidths.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  // Columns without a width are 1000 twips wide.
  while (framed.columnWidthsPt.size() < columns) framed.columnWidthsPt.push_back(50.0);
  for (const auto& row : table.rows) {
    // The reference holds until the next row is added, which may move the rows; it is fetched anew
    // for each row.
    std::vector<DocxCell>& cells = framed.rows.emplace_back();
    for (const std::string& text : row) {
      DocxParagraph paragraph;
      // An empty text leaves its paragraph without runs, but the cell itself is kept so that later
      // cells stay in their columns.
      if (!text.empty()) paragraph.runs.push_back({text, std::nullopt, false});
      cells.push_back({{paragraph}, DocxVerticalAlignment::Top, 1});
    }
  }
  DocxDocument document;
  document.body.emplace_back(std::move(framed));
  return WriteDocx(document, winPath, error);
}

}  // namespace platform
