// The templates filled from the working file and read back from their written files:
// the cover and register prints, the address book and the register workbooks, with
// rows inserted beyond the designed ones.
#include "tools/cover_register/WorkbookOutput.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/documents/XlsxReader.h"
#include "platform/documents/XlsxWriter.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/TemplateTable.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Each test adds rows to a fresh working file, loads a template from it, lets WorkbookOutput fill
// that workbook in memory and then reads cells by address. Going through Written also shows that
// the filled cells and formats survive being saved.
class WorkbookOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    connection_.SetConnectionString(AccessConnectionString(folder_.Win("data\\vkq.dat")));
  }

  // The template as the tool gets it: its bytes saved to a file and read back.
  platform::Workbook Template(int id) {
    // The file is overwritten at each call. The returned workbook is held in memory, so a test may
    // load several templates, or the same one again to compare with the designed state.
    folder_.WriteText("template.xlsx", TemplateBytes(connection_, id));
    std::optional<platform::Workbook> book = platform::ReadXlsx(folder_.Win("template.xlsx"));
    EXPECT_TRUE(book);
    return book.value_or(platform::Workbook{});
  }
  // The filled workbook as its written file gives it back.
  platform::Workbook Written(const platform::Workbook& book) {
    std::string error;
    EXPECT_TRUE(platform::WriteXlsx(book, folder_.Win("temp.xlsx"), &error)) << error;
    // A failed read gives an empty workbook, not an exception.
    return platform::ReadXlsx(folder_.Win("temp.xlsx")).value_or(platform::Workbook{});
  }

  // The number is used for both the key and the order number. The texts are pasted into the
  // statement between single quotes, so they must contain none, and Chinese text must already have
  // gone through Gbk.
  void AddLx(int number, const std::string& name, const std::string& treatment = "", const std::string& date = "",
             const std::string& document = "") {
    connection_.Execute(Gbk("Insert Into 离休省级干部登记表 (自动编号, 序号, 填报单位, 姓名, 现享受待遇, 待遇批准时间, "
                            "待遇批准文号, 是否在京) Values (") +
                        std::to_string(number) + ", " + std::to_string(number) + ", '" + Gbk("甲单位") + "', '" + name +
                        "', '" + treatment + "', '" + date + "', '" + document + "', '" + Gbk("是") + "')");
  }
  void AddTx(int number, const std::string& name) {
    connection_.Execute(Gbk("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名, 单位性质) Values (") +
                        std::to_string(number) + ", " + std::to_string(number) + ", '" + name + "', '" + Gbk("机关") +
                        "')");
  }
  // The manager and the mobile number are the same for all covers added here; the address book
  // test looks for them in columns E and H.
  void AddCover(int number, const std::string& code, const std::string& set, const std::string& unit) {
    connection_.Execute(Gbk("Insert Into 封面信息 (序号, 填报单位代码, 套表编号, 填报单位, 负责人, 手机) Values (") +
                        std::to_string(number) + ", '" + code + "', '" + set + "', '" + unit + "', 'boss', '139')");
  }

  // A missing cell and an empty one both read as empty text, so a check against "" means that
  // nothing is shown there.
  static std::string At(const platform::Sheet& sheet, const std::string& address) {
    const platform::SheetCell* cell =
        sheet.Find(CDataOperate::CellRowOf(address) - 1, CDataOperate::CellColumnOf(address) - 1);
    return cell ? cell->text : "";
  }
  static bool Framed(const platform::Sheet& sheet, const std::string& address) {
    const platform::SheetCell* cell =
        sheet.Find(CDataOperate::CellRowOf(address) - 1, CDataOperate::CellColumnOf(address) - 1);
    return cell && cell->format.borders == platform::CellBorders{1, 1, 1, 1};
  }
  // A cell's font size; 0 is the workbook's own, 11 points.
  static double ShownSize(const platform::SheetCell& cell) { return cell.format.font.size ? cell.format.font.size : 11; }
  // The first row (from 1) whose column A holds a note.
  static int NotesRow(const platform::Sheet& sheet) {
    // The search ends at row 199, and -1 means no note was found. The row found tells how many
    // rows were inserted above it.
    for (int row = 1; row < 200; ++row)
      if (At(sheet, "A" + std::to_string(row)).starts_with(Gbk("说明"))) return row;
    return -1;
  }

  platform::TempTestFolder folder_;
  platform::access::TADOConnection connection_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
};

// Nine persons meet eight designed LX rows, so exactly one row must be inserted. The single TX
// person fits, and that sheet must keep its designed length.
TEST_F(WorkbookOutputTest, RegisterPrintFillsDesignedRowsAndInsertsCopiesBeyondThem) {
  for (int i = 1; i <= 9; ++i) AddLx(i, "L" + std::to_string(i), Gbk("正部级"), "200101", Gbk("中组发1号"));
  AddTx(1, "T1");
  platform::Workbook book = Template(kPrintTemplate);
  int steps = 0;
  WorkbookOutput output(&connection_, [&steps] { ++steps; });
  // The year ends up in the closing date of both registers and the unit name behind the label in
  // A3.
  ASSERT_TRUE(output.FillRegisterPrint(book, {"2014", Gbk("甲单位")}));
  const platform::Workbook read = Written(book);
  ASSERT_EQ(read.sheets.size(), 3u);
  // A register print hides the cover sheet; the cover print hides the two registers instead.
  EXPECT_TRUE(read.sheets[0].hidden);
  const platform::Sheet& lx = read.sheets[1];
  EXPECT_FALSE(lx.hidden);
  EXPECT_EQ(At(lx, "A3"), Gbk("填报单位（盖章）：甲单位"));
  EXPECT_EQ(At(lx, "I3"), Gbk("截止时间: 2014年12月31日"));
  EXPECT_EQ(At(lx, "B5"), "L1");
  EXPECT_EQ(At(lx, "B12"), "L8");
  EXPECT_EQ(At(lx, "B13"), "L9");  // the inserted row, framed as row 12
  EXPECT_TRUE(Framed(lx, "J13"));
  // Row heights are keyed from 0, so this compares row 13 with row 12. A row without a height of
  // its own would throw here.
  EXPECT_EQ(lx.rowHeights.at(12), lx.rowHeights.at(11));
  // Treatment, approval date and document number are joined into one cell with full width commas.
  EXPECT_EQ(At(lx, "I5"), Gbk("正部级，200101，中组发1号"));
  EXPECT_EQ(NotesRow(lx), 14);  // the notes moved down by the inserted row
  // Compared with an untouched template: the inserted row must neither lose a merged range nor add
  // one.
  EXPECT_EQ(lx.merges.size(), Template(kPrintTemplate).sheets[1].merges.size());
  const platform::Sheet& tx = read.sheets[2];
  EXPECT_EQ(At(tx, "J3"), Gbk("截止时间: 2014年12月31日"));
  EXPECT_EQ(At(tx, "B6"), "T1");
  EXPECT_EQ(At(tx, "K6"), Gbk("机关"));
  EXPECT_EQ(At(tx, "B7"), "");  // designed rows stay empty
  EXPECT_EQ(NotesRow(tx), 14);
  // The progress callback runs 106 times: ten for each of the nine LX persons, twelve for the one
  // TX person, which matches the columns of the two sheets, and four besides.
  EXPECT_EQ(steps, 4 + 9 * 10 + 12);
}

TEST_F(WorkbookOutputTest, RegisterPrintWithoutPersonsWritesTheHeadsOnly) {
  platform::Workbook book = Template(kPrintTemplate);
  // A copy taken before filling, so that the number of cells can be compared with the design
  // afterwards.
  const platform::Workbook designed = book;
  ASSERT_TRUE(WorkbookOutput(&connection_).FillRegisterPrint(book, {"2014", Gbk("甲")}));
  EXPECT_EQ(At(book.sheets[1], "A3"), Gbk("填报单位（盖章）：甲"));
  // No cells are added when there are no persons; only texts in the heading change.
  EXPECT_EQ(book.sheets[1].cells.size(), designed.sheets[1].cells.size());
  EXPECT_EQ(At(book.sheets[1], "A5"), "");
  EXPECT_EQ(NotesRow(book.sheets[1]), 13);
}

// The row has no unit name, so the name on the cover can come only from the one passed to
// FillCoverPrint.
TEST_F(WorkbookOutputTest, CoverPrintSizesTheUnitNameByItsLength) {
  connection_.Execute(Gbk("Insert Into 封面信息 (序号, 负责人, 填表人, 报出时间, 联系电话, 手机) Values "
                          "(1, 'boss', 'clerk', '20150301', '6612', '139')"));
  // The length counts characters, not bytes. 13 characters stay centred, 14 turn to the left at
  // the designed size, and the tested names of 28, 30 and 33 characters get 15, 13 and 11 points.
  const struct {
    int characters;
    platform::HorizontalAlign align;
    double size;  // 0: the template's
  } cases[] = {
      {13, platform::HorizontalAlign::Center, 0}, {14, platform::HorizontalAlign::Left, 0},
      {28, platform::HorizontalAlign::Left, 15},  {30, platform::HorizontalAlign::Left, 13},
      {33, platform::HorizontalAlign::Left, 11},
  };
  // Find(8, 5) is cell F9, the unit name. Its designed size is read from the template rather than
  // written here as a number.
  const double designedSize = ShownSize(*Template(kPrintTemplate).sheets[0].Find(8, 5));
  // Without this, the smallest step to 15 points would not show that the text was made smaller at
  // all.
  EXPECT_GT(designedSize, 15);
  for (const auto& c : cases) {
    std::string name;
    // One character for each pass; in GBK it takes two bytes, so 13 characters make a string of 26
    // bytes.
    for (int i = 0; i < c.characters; ++i) name += Gbk("单");
    platform::Workbook book = Template(kPrintTemplate);
    ASSERT_TRUE(WorkbookOutput(&connection_).FillCoverPrint(book, {"2014", name}));
    const platform::Workbook read = Written(book);
    const platform::Sheet& cover = read.sheets[0];
    EXPECT_EQ(At(cover, "F9"), name);
    EXPECT_EQ(cover.Find(8, 5)->format.horizontal, c.align) << c.characters;
    EXPECT_EQ(ShownSize(*cover.Find(8, 5)), c.size ? c.size : designedSize) << c.characters;
    EXPECT_TRUE(read.sheets[1].hidden && read.sheets[2].hidden);
    // The remaining cells do not depend on the length of the name and are checked for one case
    // only.
    if (c.characters != 13) continue;
    // The digits of the year are set apart by spaces in the title, while A17 has the year written
    // normally.
    EXPECT_EQ(At(cover, "A5"), Gbk("2 0 1 4 年离（退）休干部统计表"));
    EXPECT_EQ(At(cover, "A17"), Gbk("2014年9月"));
    EXPECT_EQ(At(cover, "F10"), "boss");
    EXPECT_EQ(At(cover, "F11"), "clerk");
    // The stored 20150301 is shown as a full date, with the zeros of month and day kept.
    EXPECT_EQ(At(cover, "F12"), Gbk("2015年03月01日"));
    EXPECT_EQ(At(cover, "F13"), Gbk("6612，139"));
  }
}

TEST_F(WorkbookOutputTest, AddressBookListsCoversWithASetNumberAndAUnitCode) {
  AddCover(1, "", "", Gbk("本单位"));  // no set number: not listed
  AddCover(2, "9", "0", Gbk("零"));   // set "0": not listed
  AddCover(3, "", "5", Gbk("无代码"));  // a received cover without a unit code: not listed
  // The codes run against the order of insertion: the first cover gets 99 and the last gets 100 -
  // 22 = 78. Only sorting by code can put 78 on top.
  for (int i = 1; i <= 22; ++i) AddCover(3 + i, std::to_string(100 - i), "5", "U" + std::to_string(100 - i));
  platform::Workbook book = Template(kAddressBookTemplate);
  // The message of the error box is added to a failure, turned from GBK into UTF-8 so that it can
  // be read in the test output.
  ASSERT_TRUE(WorkbookOutput(&connection_).FillAddressBook(book))
      << (dialogs_.Messages().empty() ? "" : platform::GbkToUtf8(dialogs_.Messages()[0].text));
  const platform::Workbook read = Written(book);
  const platform::Sheet& sheet = read.sheets.at(0);
  EXPECT_EQ(At(sheet, "A3"), "78");  // by the unit code as a number
  EXPECT_EQ(At(sheet, "B3"), "U78");
  EXPECT_EQ(At(sheet, "E3"), "boss");
  EXPECT_EQ(At(sheet, "H3"), "139");
  // The 21 designed rows, 3 to 23, take the codes 78 to 98, which leaves 99 for row 24.
  EXPECT_EQ(At(sheet, "A24"), "99");  // the 22nd, in a row inserted as a copy of row 23
  EXPECT_TRUE(Framed(sheet, "H24"));
  EXPECT_EQ(At(sheet, "A25"), "");
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// Ten persons are added, number 3 before number 1, and there is no number 2. The nine designed
// rows hold all but the last, so one row is inserted.
TEST_F(WorkbookOutputTest, RegisterWorkbooksFollowTheSearchConditionInNumberOrder) {
  AddLx(3, "L3", "", "200202");
  AddLx(1, "L1", Gbk("正部级"), "200101", Gbk("发1号"));
  for (int i = 4; i <= 11; ++i) AddLx(i, "L" + std::to_string(i));
  platform::Workbook book = Template(kLxRegisterTemplate);
  ASSERT_TRUE(WorkbookOutput(&connection_).FillRegisterWorkbook(book, RegisterKind::LX, Gbk("甲"), "2026", ""));
  const platform::Workbook read = Written(book);
  const platform::Sheet& all = read.sheets.at(0);
  EXPECT_EQ(At(all, "J3"), Gbk("截止时间: 2026年12月31日"));
  // Number 1 comes first although it was added second; the gap in the numbers leaves no empty row.
  EXPECT_EQ(At(all, "C5") + At(all, "C6"), "L1L3");
  // The unit in column B comes from the person's own record, not from the unit name passed in.
  EXPECT_EQ(At(all, "B5"), Gbk("甲单位"));
  EXPECT_EQ(At(all, "J5"), Gbk("正部级，200101，发1号"));
  // Empty parts are left out together with their commas.
  EXPECT_EQ(At(all, "J6"), "200202");  // no treatment: the approval date alone
  EXPECT_EQ(At(all, "C14"), "L11");    // the tenth row, inserted
  EXPECT_TRUE(Framed(all, "K14"));
  EXPECT_EQ(NotesRow(all), 15);

  // The search condition is a piece of SQL. It names L5 before L3, but the rows still come in
  // number order.
  platform::Workbook some = Template(kLxRegisterTemplate);
  ASSERT_TRUE(WorkbookOutput(&connection_).FillRegisterWorkbook(some, RegisterKind::LX, Gbk("甲"), "2026",
                                                                  Gbk("姓名 In ('L5','L3')")));
  // C7 adds nothing to the joined text, which shows that no third person got through the
  // condition.
  EXPECT_EQ(At(some.sheets[0], "C5") + At(some.sheets[0], "C6") + At(some.sheets[0], "C7"), "L3L5");
  // Two persons need no inserted row, so the notes stay in their designed row 14.
  EXPECT_EQ(NotesRow(some.sheets[0]), 14);

  AddTx(1, "T1");
  platform::Workbook tx = Template(kTxRegisterTemplate);
  ASSERT_TRUE(WorkbookOutput(&connection_).FillRegisterWorkbook(tx, RegisterKind::TX, Gbk("甲"), "2026", ""));
  EXPECT_EQ(At(tx.sheets[0], "K3"), Gbk("截止时间: 2026年12月31日"));
  EXPECT_EQ(At(tx.sheets[0], "C6"), "T1");
  // The kind of unit is in column L here and in K in the print workbook, because of the extra unit
  // column.
  EXPECT_EQ(At(tx.sheets[0], "L6"), Gbk("机关"));
}

// Two kinds of failure are told apart: a failed statement returns false with an error box, while a
// workbook of the wrong design throws.
TEST_F(WorkbookOutputTest, AFailedStatementStopsWithTheErrorBox) {
  platform::Workbook book = Template(kLxRegisterTemplate);
  // The last argument is not valid SQL, so the statement built with it fails.
  EXPECT_FALSE(WorkbookOutput(&connection_).FillRegisterWorkbook(book, RegisterKind::LX, "", "2026", "no such ="));
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  // The first data row is still empty after the failure.
  EXPECT_EQ(At(book.sheets[0], "A5"), "");
  // A code that is no whole number fails the address book's ordering.
  AddCover(1, "x1", "5", "U");
  platform::Workbook addresses = Template(kAddressBookTemplate);
  // The cover has a set number and a unit code and so qualifies for the list; it is the code "x1"
  // that makes the query fail.
  EXPECT_FALSE(WorkbookOutput(&connection_).FillAddressBook(addresses));
  EXPECT_EQ(At(addresses.sheets[0], "A3"), "");
  // A template without the sheet.
  platform::Workbook other = Template(kAddressBookTemplate);
  // The address book has one sheet and neither of the registers, so the print has nowhere to
  // write.
  EXPECT_THROW(WorkbookOutput(&connection_).FillRegisterPrint(other, {"2014", ""}), std::runtime_error);
}

// Filled workbooks with inserted rows open in LibreOffice; the PDF of the registers is
// kept beside the test program (filled-registers.pdf) for a look.
TEST_F(WorkbookOutputTest, LibreOfficeConvertsTheFilledWorkbooks) {
  if (!platform::tests::LibreOfficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  // Twelve persons on eight designed rows give four inserted rows in the LX sheet; the 25 covers
  // below give four beyond the 21 designed ones.
  for (int i = 1; i <= 12; ++i) AddLx(i, "L" + std::to_string(i), Gbk("正部级"), "200101", Gbk("中组发1号"));
  for (int i = 1; i <= 25; ++i) AddCover(i + 1, std::to_string(i), "5", "U" + std::to_string(i));
  platform::Workbook registers = Template(kPrintTemplate);
  ASSERT_TRUE(WorkbookOutput(&connection_).FillRegisterPrint(registers, {"2014", Gbk("甲单位")}));
  platform::Workbook addresses = Template(kAddressBookTemplate);
  ASSERT_TRUE(WorkbookOutput(&connection_).FillAddressBook(addresses));
  ASSERT_TRUE(platform::WriteXlsx(registers, folder_.Win("registers.xlsx")));
  ASSERT_TRUE(platform::WriteXlsx(addresses, folder_.Win("addresses.xlsx")));
  // The files were written under their Windows style paths and are passed on here as the Linux
  // paths of the same files.
  platform::tests::ConvertAndKeep({folder_.Linux("registers.xlsx"), folder_.Linux("addresses.xlsx")},
                                  {"filled-registers.pdf", "filled-addresses.pdf"}, folder_.Path());
}

}  // namespace
