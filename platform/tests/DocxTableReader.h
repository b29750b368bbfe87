#pragma once
// Test helper: the table of a written .docx, each cell's text (GBK) with a line break
// as "\n", row by row; empty when the document cannot be read.

#include <optional>
#include <string>
#include <vector>

#include "platform/documents/XmlReader.h"
#include "platform/documents/ZipArchive.h"
#include "platform/text/Gbk.h"

namespace platform {

inline std::vector<std::vector<std::string>> ReadDocxTable(const std::string& winPath) {
  std::vector<std::vector<std::string>> rows;
  const std::optional<std::string> xml = ZipReader(winPath).Part("word/document.xml");
  if (!xml) return rows;
  bool inText = false;
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XmlAttributes&) {
    if (name == "tr") rows.emplace_back();
    if (name == "tc") rows.back().emplace_back();
    if (name == "br") rows.back().back() += "\n";
    inText = name == "t";
  };
  handlers.end = [&](std::string_view) { inText = false; };
  handlers.text = [&](std::string_view text) {
    if (inText) rows.back().back() += Utf8ToGbk(text);
  };
  if (!ParseXml(*xml, handlers)) rows.clear();
  return rows;
}

}  // namespace platform
