#include "platform/DocxWriter.h"

#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "platform/ZipArchive.h"
#include "platform/tests/DocxTableReader.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;

namespace {

TEST(DocxWriterTest, TheTableReadsBackCellByCell) {
  TempTestFolder folder;
  DocxTable table;
  table.rows = {{Gbk("合计"), "12", "<&>"}, {"", Gbk("一\r\n二")}};
  table.columnWidths = {900, 900, 900};
  std::string error;
  ASSERT_TRUE(WriteDocxTable(table, folder.Win("t.docx"), &error)) << error;
  // The short row is filled up to the table's width.
  const std::vector<std::vector<std::string>> expected = {{Gbk("合计"), "12", "<&>"}, {"", Gbk("一\n二"), ""}};
  EXPECT_EQ(ReadDocxTable(folder.Win("t.docx")), expected);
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
