#include "platform/DocxWriter.h"

#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "platform/XmlReader.h"
#include "platform/ZipArchive.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;

namespace {

// The table of a written document: each cell's text, a break as "\n".
std::vector<std::vector<std::string>> ReadTable(const std::string& winPath) {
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
  EXPECT_TRUE(ParseXml(*xml, handlers));
  return rows;
}

TEST(DocxWriterTest, TheTableReadsBackCellByCell) {
  TempTestFolder folder;
  DocxTable table;
  table.rows = {{Gbk("合计"), "12", "<&>"}, {"", Gbk("一\r\n二")}};
  table.columnWidths = {900, 900, 900};
  std::string error;
  ASSERT_TRUE(WriteDocxTable(table, folder.Win("t.docx"), &error)) << error;
  // The short row is filled up to the table's width.
  const std::vector<std::vector<std::string>> expected = {{Gbk("合计"), "12", "<&>"}, {"", Gbk("一\n二"), ""}};
  EXPECT_EQ(ReadTable(folder.Win("t.docx")), expected);
  const ZipReader package(folder.Win("t.docx"));
  EXPECT_TRUE(package.Part("[Content_Types].xml"));
  EXPECT_TRUE(package.Part("_rels/.rels"));
}

TEST(DocxWriterTest, AFolderThatIsNotThereIsAFailure) {
  TempTestFolder folder;
  std::string error;
  EXPECT_FALSE(WriteDocxTable({{{"1"}}, {900}}, folder.Win("none\\t.docx"), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
