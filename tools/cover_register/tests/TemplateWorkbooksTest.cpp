// The shipped templates: the cells, merged ranges, data rows and print settings that
// printing, the address book and 另存为Xls rely on, read back from the written files.
#include "tools/cover_register/TemplateWorkbooks.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/documents/XlsxReader.h"
#include "platform/documents/XlsxWriter.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"

using namespace tools;
using namespace tools::cover_register;
using platform::CellRange;
using platform::Gbk;
using platform::Sheet;

namespace {

// The workbook as its file gives it back.
platform::Workbook WrittenAndRead(const platform::Workbook& book) {
  // The round trip goes through a real file, so a cell, merge or print setting that the writer or
  // the reader drops shows up as a failed check in the calling test.
  platform::TempTestFolder folder;
  std::string error;
  EXPECT_TRUE(platform::WriteXlsx(book, folder.Win("t.xlsx"), &error)) << error;
  std::optional<platform::Workbook> read = platform::ReadXlsx(folder.Win("t.xlsx"), &error);
  EXPECT_TRUE(read) << error;
  // EXPECT does not end the test, so a failed read still returns an empty workbook. The callers
  // then stop at their ASSERT on the sheet count before they index the sheets.
  return read.value_or(platform::Workbook{});
}

// Rows and columns from 1, as the cells are named ("F9" is row 9, column 6).
CellRange Range(const char* first, const char* last) {
  // The addresses count from 1 and the sheet from 0, hence each minus one. Range("A5", "M5")
  // becomes rows 4 to 4 and columns 0 to 12.
  return {CDataOperate::CellRowOf(first) - 1, CDataOperate::CellColumnOf(first) - 1, CDataOperate::CellRowOf(last) - 1,
          CDataOperate::CellColumnOf(last) - 1};
}

// A cell that is not in the sheet reads as "(none)", which keeps it apart from a cell that is
// there with empty text.
std::string TextAt(const Sheet& sheet, const char* address) {
  const platform::SheetCell* cell = sheet.Find(CDataOperate::CellRowOf(address) - 1, CDataOperate::CellColumnOf(address) - 1);
  return cell ? cell->text : std::string("(none)");
}

// The merge is looked up by its top left cell and then compared as a whole, so a range that begins
// at the right cell but ends elsewhere counts as wrong, as does no merge.
bool Merged(const Sheet& sheet, const char* first, const char* last) {
  const CellRange wanted = Range(first, last);
  const CellRange* found = sheet.MergeAt(wanted.firstRow, wanted.firstColumn);
  return found && *found == wanted;
}

// The cell must exist and have border value 1 on all four sides; a cell with only some sides drawn
// is not framed.
bool Framed(const Sheet& sheet, const char* address) {
  const platform::SheetCell* cell = sheet.Find(CDataOperate::CellRowOf(address) - 1, CDataOperate::CellColumnOf(address) - 1);
  return cell && cell->format.borders == platform::CellBorders{1, 1, 1, 1};
}

void ExpectA4Landscape(const Sheet& sheet) {
  EXPECT_EQ(sheet.page.paper, platform::PageSetup::kA4);
  EXPECT_EQ(sheet.page.orientation, platform::PageOrientation::Landscape);
}

// The three sheets are checked by position as well as by name: the cover, then the LX register,
// then the TX register.
TEST(TemplateWorkbooksTest, ThePrintWorkbook) {
  const platform::Workbook book = WrittenAndRead(PrintTemplateWorkbook());
  ASSERT_EQ(book.sheets.size(), 3u);
  const Sheet& cover = book.sheets[0];
  EXPECT_EQ(cover.name, Gbk("封面"));
  EXPECT_TRUE(Merged(cover, "A5", "M5"));
  // Only the end of the title is fixed here, because the year stands ahead of it in a filled
  // cover.
  EXPECT_TRUE(TextAt(cover, "A5").ends_with(Gbk("年离（退）休干部统计表")));
  // The labels are compared character by character, with the spaces inside them and the one before
  // the first label.
  const char* labels[][2] = {{"A9", " 填报单位："}, {"A10", "负 责 人："}, {"A12", "报出时间："}, {"A13", "联系电话："}};
  for (const auto& [cell, text] : labels) EXPECT_EQ(TextAt(cover, cell), Gbk(text)) << cell;
  EXPECT_TRUE(TextAt(cover, "A11").starts_with(Gbk("填 表 人：")));
  // Each of the five lines has its label merged over A to E and its value over F to I. For row 9
  // that is A9:E9 and F9:I9, so a value written to F9 has four columns to show in.
  for (int row = 9; row <= 13; ++row) {
    const std::string label = "A" + std::to_string(row), value = "F" + std::to_string(row);
    EXPECT_TRUE(Merged(cover, label.c_str(), ("E" + std::to_string(row)).c_str())) << row;
    EXPECT_TRUE(Merged(cover, value.c_str(), ("I" + std::to_string(row)).c_str())) << row;
  }
  EXPECT_EQ(TextAt(cover, "J9"), Gbk("（盖章）"));
  EXPECT_EQ(TextAt(cover, "J10"), Gbk("（签字）"));
  EXPECT_EQ(TextAt(cover, "J11"), Gbk("（签字）"));
  EXPECT_TRUE(Merged(cover, "A16", "M16"));
  EXPECT_TRUE(Merged(cover, "A17", "M17"));

  const Sheet& lx = book.sheets[1];
  EXPECT_EQ(lx.name, Gbk("省部级离休干部登记表"));
  EXPECT_EQ(TextAt(lx, "A1"), Gbk("附表一"));
  EXPECT_EQ(TextAt(lx, "A2"), Gbk("享受副省部级单项及以上待遇离休干部登记表"));
  EXPECT_TRUE(Merged(lx, "A2", "J2"));
  EXPECT_EQ(TextAt(lx, "A3"), Gbk("填报单位（盖章）："));
  EXPECT_TRUE(Merged(lx, "I3", "J3"));
  const char* lxTitles[] = {"序号", "姓名", "性别", "出生年月", "参加革命工作时间", "入党时间", "离休时间",
                            "离休时工作单位及职务", "现享受待遇及批准时间、文号", "是否在京"};
  // Row index 3 is row 4, the heading row. A missing cell reads as empty text and so fails against
  // its title instead of being dereferenced.
  for (int column = 0; column < 10; ++column)
    EXPECT_EQ(lx.Find(3, column) ? lx.Find(3, column)->text : "", Gbk(lxTitles[column])) << column;
  // The first and last cells of the designed data rows, 5 to 12, which make eight persons. The
  // notes follow directly in row 13 and have no frame.
  EXPECT_TRUE(Framed(lx, "A5") && Framed(lx, "J12"));
  EXPECT_FALSE(Framed(lx, "A13"));
  EXPECT_TRUE(TextAt(lx, "A13").starts_with(Gbk("说明")));
  // Print title rows count from 0, so {3, 3} is row 4 alone, repeated on the printed pages.
  EXPECT_EQ(lx.printTitles, (platform::PrintTitleRows{3, 3}));
  ExpectA4Landscape(lx);

  const Sheet& tx = book.sheets[2];
  EXPECT_EQ(tx.name, Gbk("省部级退休干部登记表"));
  EXPECT_EQ(TextAt(tx, "A1"), Gbk("附表二"));
  EXPECT_EQ(TextAt(tx, "B2"), Gbk("副省部级及以上退休干部登记表"));
  EXPECT_TRUE(Merged(tx, "B2", "L2"));
  EXPECT_TRUE(Merged(tx, "J3", "L3"));
  // The TX heading takes two rows. These columns have one title merged over rows 4 and 5, while H
  // to K share a group title in row 4 and have their own titles in row 5.
  for (const char* column : {"A", "B", "C", "D", "E", "F", "G", "L"}) {
    const std::string top = std::string(column) + "4", bottom = std::string(column) + "5";
    EXPECT_TRUE(Merged(tx, top.c_str(), bottom.c_str())) << column;
  }
  EXPECT_EQ(TextAt(tx, "L4"), Gbk("是否在京"));
  EXPECT_TRUE(Merged(tx, "H4", "K4"));
  EXPECT_EQ(TextAt(tx, "H4"), Gbk("退休时职务及单位情况"));
  // The four titles are joined and compared at once; a missing cell would put "(none)" into the
  // joined text and fail.
  EXPECT_EQ(TextAt(tx, "H5") + TextAt(tx, "I5") + TextAt(tx, "J5") + TextAt(tx, "K5"), Gbk("职务级别单位名称单位性质"));
  // Eight designed data rows again, but one row lower than in the LX sheet because of the second
  // heading row: 6 to 13, with the notes in 14.
  EXPECT_TRUE(Framed(tx, "A6") && Framed(tx, "L13"));
  EXPECT_TRUE(TextAt(tx, "A14").starts_with(Gbk("说明")));
  // Both heading rows, 4 and 5, are repeated in print.
  EXPECT_EQ(tx.printTitles, (platform::PrintTitleRows{3, 4}));
}

// These registers have the reporting unit as an extra column B, so their date range and last
// column lie one further right than in the print workbook: J3:K3 here against I3:J3 there for LX.
// They also have nine designed data rows instead of eight.
TEST(TemplateWorkbooksTest, TheRegisterWorkbooksOfSaveAsXls) {
  const struct {
    // The builder is held as a function pointer, so each workbook is made only when the loop
    // reaches its case.
    platform::Workbook (*design)();
    const char* sheet;
    const char* dateCell;
    const char* dateEnd;
    const char* lastDesigned;  // the last designed data cell
    const char* notes;
  } cases[] = {
      {LxRegisterTemplateWorkbook, "省部级离休干部登记表", "J3", "K3", "K13", "A14"},
      {TxRegisterTemplateWorkbook, "省部级退休干部登记表", "K3", "M3", "M14", "A15"},
  };
  for (const auto& c : cases) {
    const platform::Workbook book = WrittenAndRead(c.design());
    ASSERT_EQ(book.sheets.size(), 1u);
    const Sheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, Gbk(c.sheet));
    EXPECT_EQ(TextAt(sheet, "A3"), Gbk("填报单位（盖章）："));
    EXPECT_TRUE(Merged(sheet, c.dateCell, c.dateEnd)) << c.sheet;
    EXPECT_EQ(TextAt(sheet, "B4"), Gbk("填报单位"));
    EXPECT_TRUE(Framed(sheet, c.lastDesigned)) << c.sheet;
    EXPECT_TRUE(TextAt(sheet, c.notes).starts_with(Gbk("说明"))) << c.sheet;
    ExpectA4Landscape(sheet);
  }
}

TEST(TemplateWorkbooksTest, TheAddressBook) {
  const platform::Workbook book = WrittenAndRead(AddressBookTemplateWorkbook());
  ASSERT_EQ(book.sheets.size(), 1u);
  const Sheet& sheet = book.sheets[0];
  EXPECT_EQ(sheet.name, Gbk("中直"));
  EXPECT_TRUE(Merged(sheet, "A1", "H1"));
  EXPECT_NE(TextAt(sheet, "A1").find("XXX"), std::string::npos);
  const char* titles[] = {"序号", "填报单位", "规范简称", "通报部门名称", "负责人", "填表人", "联系电话", "手机"};
  for (int column = 0; column < 8; ++column) EXPECT_EQ(sheet.Find(1, column)->text, Gbk(titles[column])) << column;
  // Rows 3 to 23 are the 21 designed entries; row 24 is the first one without a frame.
  EXPECT_TRUE(Framed(sheet, "A3") && Framed(sheet, "H23"));
  EXPECT_FALSE(Framed(sheet, "A24"));
  // The title in row 1 and the headings in row 2 are both repeated in print.
  EXPECT_EQ(sheet.printTitles, (platform::PrintTitleRows{0, 1}));
}

// The four templates open in LibreOffice; their PDFs are kept beside the test program
// (template-print.pdf and so on) for a look.
TEST(TemplateWorkbooksTest, LibreOfficeConvertsTheTemplates) {
  // The skip leaves the test at once, so nothing below runs on a machine without LibreOffice.
  if (!platform::tests::LibreOfficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  platform::TempTestFolder folder;
  const std::pair<const char*, platform::Workbook (*)()> templates[] = {{"template-print", PrintTemplateWorkbook},
                                                                        {"template-lx", LxRegisterTemplateWorkbook},
                                                                        {"template-tx", TxRegisterTemplateWorkbook},
                                                                        {"template-address", AddressBookTemplateWorkbook}};
  std::vector<std::string> files, kept;
  for (const auto& [name, design] : templates) {
    // The same file is written under its Windows style path and handed to the converter under its
    // Linux path. Both lists grow together, so each PDF name stands at the index of its workbook.
    ASSERT_TRUE(platform::WriteXlsx(design(), folder.Win(std::string(name) + ".xlsx")));
    files.push_back(folder.Linux(std::string(name) + ".xlsx"));
    kept.push_back(std::string(name) + ".pdf");
  }
  platform::tests::ConvertAndKeep(files, kept, folder.Path());
}

}  // namespace
