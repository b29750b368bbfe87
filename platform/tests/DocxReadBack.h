#pragma once
// Test helper: a written .docx read back from its word/document.xml as the attributes
// it holds: the paragraphs of the body and of every table cell with their alignment,
// line spacing and runs (text in GBK, fonts, size, bold, colour, page breaks), and the
// tables with their column widths, borders and cells. Values are the document's own
// texts ("center", "34", "FF0000"); a value the document leaves out is empty.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/documents/XmlReader.h"
#include "platform/documents/ZipArchive.h"
#include "platform/text/Gbk.h"

namespace platform::tests {

struct ReadRun {
  std::string text;  // GBK; a line break inside the paragraph is "\n"
  std::string eastAsia, ascii, size, color;
  bool bold = false;
  bool pageBreak = false;
};

struct ReadParagraph {
  std::string alignment, line, lineRule;
  std::vector<ReadRun> runs;
  std::string markEastAsia, markAscii, markSize;
  std::string Text() const {
    std::string text;
    for (const ReadRun& run : runs) text += run.text;
    return text;
  }
};

struct ReadCell {
  std::string width, span, verticalAlignment;
  std::vector<ReadParagraph> paragraphs;
  std::string Text() const {
    std::string text;
    for (size_t i = 0; i < paragraphs.size(); ++i) text += (i ? "\n" : "") + paragraphs[i].Text();
    return text;
  }
};

struct ReadTable {
  std::vector<std::string> gridWidths;
  std::map<std::string, std::string> borders;  // edge -> value ("single", "nil")
  std::vector<std::vector<ReadCell>> rows;
};

struct ReadDocument {
  bool read = false;
  std::vector<ReadParagraph> paragraphs;  // of the body, tables left out
  std::vector<ReadTable> tables;
  // Where each table stands: the number of body paragraphs before it.
  std::vector<size_t> tablePlaces;
};

inline ReadDocument ReadDocx(const std::string& winPath) {
  ReadDocument document;
  const std::optional<std::string> xml = ZipReader(winPath).Part("word/document.xml");
  if (!xml) return document;
  ReadParagraph* paragraph = nullptr;
  ReadRun* run = nullptr;
  bool inText = false, inRunProperties = false, inMarkProperties = false, inParagraphProperties = false;
  bool inBorders = false;
  ReadCell* cell = nullptr;
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes& a) {
    const std::string value(XmlAttribute(a, "val"));
    if (name == "tbl") {
      document.tables.emplace_back();
      document.tablePlaces.push_back(document.paragraphs.size());
    } else if (name == "tblBorders") {
      inBorders = true;
    } else if (inBorders) {
      document.tables.back().borders[std::string(name)] = value;
    } else if (name == "gridCol") {
      document.tables.back().gridWidths.emplace_back(XmlAttribute(a, "w"));
    } else if (name == "tr") {
      document.tables.back().rows.emplace_back();
    } else if (name == "tc") {
      cell = &document.tables.back().rows.back().emplace_back();
    } else if (name == "tcW" && cell) {
      cell->width = std::string(XmlAttribute(a, "w"));
    } else if (name == "gridSpan" && cell) {
      cell->span = value;
    } else if (name == "vAlign" && cell) {
      cell->verticalAlignment = value;
    } else if (name == "p") {
      paragraph = cell ? &cell->paragraphs.emplace_back() : &document.paragraphs.emplace_back();
    } else if (name == "pPr") {
      inParagraphProperties = true;
    } else if (name == "rPr") {
      inMarkProperties = inParagraphProperties;
      inRunProperties = !inParagraphProperties;
    } else if (name == "jc" && paragraph) {
      paragraph->alignment = value;
    } else if (name == "spacing" && paragraph) {
      paragraph->line = std::string(XmlAttribute(a, "line"));
      paragraph->lineRule = std::string(XmlAttribute(a, "lineRule"));
    } else if (name == "r" && paragraph) {
      run = &paragraph->runs.emplace_back();
    } else if (name == "rFonts") {
      if (inMarkProperties && paragraph) {
        paragraph->markEastAsia = Utf8ToGbk(XmlAttribute(a, "eastAsia"));
        paragraph->markAscii = Utf8ToGbk(XmlAttribute(a, "ascii"));
      } else if (inRunProperties && run) {
        run->eastAsia = Utf8ToGbk(XmlAttribute(a, "eastAsia"));
        run->ascii = Utf8ToGbk(XmlAttribute(a, "ascii"));
      }
    } else if (name == "sz") {
      if (inMarkProperties && paragraph) paragraph->markSize = value;
      else if (inRunProperties && run) run->size = value;
    } else if (name == "b" && inRunProperties && run) {
      run->bold = value != "0" && value != "false";
    } else if (name == "color" && inRunProperties && run) {
      run->color = value;
    } else if (name == "br" && run) {
      if (XmlAttribute(a, "type") == "page") run->pageBreak = true;
      else run->text += "\n";
    } else if (name == "t") {
      inText = true;
    }
  };
  handlers.end = [&](std::string_view name) {
    if (name == "tblBorders") inBorders = false;
    if (name == "tc") cell = nullptr;
    if (name == "p") paragraph = nullptr;
    if (name == "pPr") inParagraphProperties = false;
    if (name == "rPr") inRunProperties = inMarkProperties = false;
    if (name == "r") run = nullptr;
    if (name == "t") inText = false;
  };
  handlers.text = [&](std::string_view text) {
    if (inText && run) run->text += Utf8ToGbk(text);
  };
  document.read = ParseXml(*xml, handlers);
  return document;
}

}  // namespace platform::tests
