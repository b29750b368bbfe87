#pragma once
// Writing a Word-processing document (.docx, a zip package of WordprocessingML).
//
// A document is a body of paragraphs and tables. A paragraph has an alignment, an
// optional exact line spacing and runs of text, each run with its East-Asian and
// Latin font, size, boldness and colour; a run may instead be a page break. A table
// has column widths, the six edges of its frame, and rows of cells; a cell may span
// several columns (a horizontal merge) and has its vertical alignment. Texts and font
// names are GBK and become UTF-8; a line break inside a run's text starts a new line
// in the same paragraph.
//
// WriteDocxTable writes the simplest document: one table of cell texts with thin
// frame lines.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

enum class DocxAlignment { Left, Center, Right };
enum class DocxVerticalAlignment { Top, Center, Bottom };

struct DocxRunFormat {
  std::string eastAsianFont;  // GBK; empty: the reader's default
  std::string latinFont;      // GBK; empty: the reader's default
  int halfPoints = 21;        // size in half-points (10.5 pt)
  bool bold = false;
  uint32_t color = 0;  // 0xRRGGBB
  bool operator==(const DocxRunFormat&) const = default;
};

struct DocxRun {
  std::string text;  // GBK
  std::optional<DocxRunFormat> format;  // nothing: the reader's default
  bool pageBreak = false;               // the run is a page break (its text is not written)
};

struct DocxParagraph {
  DocxAlignment alignment = DocxAlignment::Left;
  std::optional<double> exactLineSpacingPt;  // nothing: single spacing
  std::vector<DocxRun> runs;
  // The format of the paragraph mark, which sets the height of an empty paragraph.
  std::optional<DocxRunFormat> markFormat;
};

struct DocxCell {
  std::vector<DocxParagraph> paragraphs;  // none: one empty paragraph
  DocxVerticalAlignment verticalAlignment = DocxVerticalAlignment::Top;
  int span = 1;  // columns the cell covers
};

// The six edges of a table's frame; each is a single line or none.
struct DocxBorders {
  bool left = false, right = false, top = false, bottom = false, insideHorizontal = false, insideVertical = false;
  static DocxBorders All() { return {true, true, true, true, true, true}; }
};

struct DocxFormattedTable {
  std::vector<double> columnWidthsPt;  // per column, in points
  DocxBorders borders;
  std::vector<std::vector<DocxCell>> rows;  // a row's spans add up to the columns
};

using DocxBlock = std::variant<DocxParagraph, DocxFormattedTable>;

struct DocxDocument {
  std::vector<DocxBlock> body;
};

// Sets the Latin font of every run and paragraph mark, in the paragraphs and in the
// tables' cells; the East-Asian fonts stay.
void SetLatinFontOfEveryRun(DocxDocument& document, const std::string& latinFont);

// The document's main part (word/document.xml).
std::string DocxDocumentXml(const DocxDocument& document);

// Writes the document at `winPath`, aside first and then over any old file. False,
// with a reason in `error`, when it could not.
bool WriteDocx(const DocxDocument& document, const std::string& winPath, std::string* error = nullptr);

struct DocxTable {
  std::vector<std::vector<std::string>> rows;  // cell texts (GBK), row by row
  std::vector<int> columnWidths;               // in twentieths of a point, per column
};

// Writes a document of the one table; a short row is filled up with empty cells.
bool WriteDocxTable(const DocxTable& table, const std::string& winPath, std::string* error = nullptr);

}  // namespace platform
