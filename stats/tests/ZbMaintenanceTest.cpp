// The sub-table definitions of a set: a folder imported by the batch import, a single
// file (a name without extension, a file without any definition), and the titles of
// Excel workbooks written by xlwt, with workbooks that cannot be read leaving zb.
#include "stats/ZbMaintenance.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/ExcelTitles.h"
#include "stats/TmainData.h"
#include "stats/ZbTable.h"
#include "stats/tests/InstallationFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Every test starts with set 7 chosen, its zb table shown and no rows in it. The steps depend on
// each other: ZbMaintenance works on the TmainData it is given, and Show needs a usable set number
// in the settings.
class ZbMaintenanceTest : public fixtures::InstallationFixture {
 protected:
  ZbMaintenanceTest() : use_(dialogs) {}
  void SetUp() override {
    InstallationFixture::SetUp();
    main = std::make_unique<TmainData>(ExeDir(), 3);
    main->settings().setNo = "7";
    main->syswrite("S(7.set)");
    work = std::make_unique<ZbMaintenance>(*main);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a table that was
    // not shown.
    ASSERT_TRUE(work->Show());
  }
  void TearDown() override {
    // Taken down in reverse order: work refers to main, and both go before the base fixture cleans
    // up the installation.
    work.reset();
    main.reset();
    InstallationFixture::TearDown();
  }
  // (编号, 表名) of every row in key order.
  std::vector<std::pair<int, std::string>> Rows() {
    // Reading moves the cursor past the last row, so a test that wants a particular row afterwards
    // calls First() again.
    std::vector<std::pair<int, std::string>> rows;
    korvel::TKORVELTable& zb = main->zb;
    for (zb.First(); !zb.Eof(); zb.Next())
      rows.emplace_back(zb.FieldByName(Gbk("编号"))->AsInteger(), zb.FieldByName(Gbk("表名"))->AsString());
    return rows;
  }
  // The posted row stays the current one, which is the row that Import fills and DeleteCurrent
  // removes.
  void AddRow(int number, const std::string& title) {
    main->zb.Append();
    main->zb.FieldByName(Gbk("编号"))->SetAsInteger(number);
    main->zb.FieldByName(Gbk("表名"))->SetAsString(title);
    main->zb.Post();
  }
  std::string Win(const std::string& name) const { return install.Win(name); }
  // Runs a python3 program that writes .xls files with xlwt.
  void Python(const std::string& program) const {
    install.WriteText("make.py", program);
    // A failed assertion leaves only this helper; the calling test is marked failed but goes on.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + install.Linux("make.py")).c_str()), 0);
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
  std::unique_ptr<TmainData> main;
  std::unique_ptr<ZbMaintenance> work;
};

// Only a .bdy file, in upper or lower case, whose name is a number above zero gives a row, and
// that number becomes its 编号. So 3.bdy and 12.BDY are taken, while abc.bdy, 0.bdy and 5.txt are
// passed over and the old row 1 is gone.
TEST_F(ZbMaintenanceTest, BatchImportReplacesTheRowsByTheNumberedFiles) {
  AddRow(1, "old");
  std::filesystem::create_directories(install.Linux("defs"));
  install.WriteText("defs/3.bdy", Gbk(".表名\r\n三\r\n.宾栏\r\n│a│b│\r\n.结束\r\n"));
  install.WriteText("defs/12.BDY", Gbk(".表名\n十二\n"));
  install.WriteText("defs/abc.bdy", Gbk(".表名\nabc\n"));
  install.WriteText("defs/0.bdy", Gbk(".表名\nzero\n"));
  install.WriteText("defs/5.txt", Gbk(".表名\nfive\n"));
  dialogs.AnswerFolder(Win("defs"));
  work->BatchImport();
  EXPECT_EQ(Rows(), (std::vector<std::pair<int, std::string>>{{3, Gbk("三")}, {12, Gbk("十二")}}));
  main->zb.First();
  // The 宾栏 line of 3.bdy has three bars around two cells, and the row counts 3 data columns.
  EXPECT_EQ(ReadZbRow(main->zb).dataColumns, 3);
  EXPECT_TRUE(work->bdyBatchFile().empty());
}

// The rows may be cleared only once a definition has been found; here the single message is the
// notice that there is none.
TEST_F(ZbMaintenanceTest, BatchImportOfAFolderWithoutDefinitionsKeepsTheRows) {
  AddRow(1, "old");
  std::filesystem::create_directories(install.Linux("empty"));
  dialogs.AnswerFolder(Win("empty"));
  work->BatchImport();
  EXPECT_EQ(Rows().size(), 1u);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n表 定 义 文 件 未 找 到 !\r\n"));
}

TEST_F(ZbMaintenanceTest, SingleImportFillsTheCurrentRowAndRefusesAFileWithoutDefinition) {
  AddRow(4, "old");
  install.WriteText("t5.BDY", Gbk(".表名\n新\n.注释\n<<<\n"));
  // The chosen name is t5 while the file on disk is t5.BDY, so the import has to supply the
  // extension itself.
  dialogs.AnswerFile(Win("t5"));
  EXPECT_TRUE(work->Import());
  // Kept as the expected value for the refused import below, which must leave every field of the
  // row as it was.
  BdyRow row = ReadZbRow(main->zb);
  EXPECT_EQ(row.Text(BdySection::Title), Gbk("新"));
  EXPECT_EQ(row.appendixColumns, 3);

  install.WriteText("wrong.txt", "no definition here\r\n");
  dialogs.AnswerFile(Win("wrong.txt"));
  EXPECT_FALSE(work->Import());
  EXPECT_EQ(ReadZbRow(main->zb), row);
  EXPECT_EQ(dialogs.Messages().back().caption, Gbk("系统提示"));

  dialogs.AnswerFile(Win("missing.bdy"));
  EXPECT_FALSE(work->Import());
}

// A definition of a sub-table larger than the entry form and print hold (a thousand
// columns, 65,535 rows per page and no stubs) is refused with a message; the row stays.
TEST_F(ZbMaintenanceTest, ADefinitionBeyondWhatASubTableHoldsIsRefused) {
  AddRow(4, "old");
  const BdyRow before = ReadZbRow(main->zb);
  // The build has to define BDY_FUZZ_CASES_DIR as a string naming the folder of this sample
  // definition.
  std::ifstream in(std::string(BDY_FUZZ_CASES_DIR) + "/a-thousand-columns-and-the-most-page-rows", std::ios::binary);
  install.WriteText("big.BDY", std::string(std::istreambuf_iterator<char>(in), {}));
  dialogs.AnswerFile(Win("big.BDY"));
  EXPECT_FALSE(work->Import());
  EXPECT_EQ(ReadZbRow(main->zb), before);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text,
            Gbk("\r\n 表定义超出子表的大小：表行数最多 9999，表栏数和附表栏数最多 255，子表未改变 \r\n"));
}

// The table has no row here, hence no 编号 to import into, and the import stops before it asks for a
// file.
TEST_F(ZbMaintenanceTest, ImportWithoutANumberSaysSo) {
  EXPECT_FALSE(work->Import());
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n 子表编号不能为空 \r\n"));
}

TEST_F(ZbMaintenanceTest, AnEditedTextSavedOnOkOnly) {
  AddRow(2, "old");
  std::vector<std::string> lines = work->EditText();
  // Element 1 of the edited text is the title, as the changed 表名 at the end shows.
  lines[1] = Gbk("改");
  dialogs.Answer(platform::MessageAnswer::Cancel);
  EXPECT_FALSE(work->ImportEdited(lines));
  EXPECT_EQ(Rows()[0].second, "old");
  dialogs.Answer(platform::MessageAnswer::Ok);
  EXPECT_TRUE(work->ImportEdited(lines));
  EXPECT_EQ(Rows()[0].second, Gbk("改"));
}

// Each sheet with a title near its top gives one row, numbered in sheet order. Sheet A's title
// loses its blanks, and of its table text the part up to the first 表 is kept. In Named the 第二表 of
// row 6 is not picked up, so the sheet's name stands in. Empty has text only in row 3, too low for
// a title, so it gives no row and uses no number: NoTable becomes 3, its numeric cell read as the
// text 2015.
TEST_F(ZbMaintenanceTest, ExcelTitlesReplaceTheRows) {
  AddRow(9, "old");
  Python(
      "import xlwt\n"
      "b = xlwt.Workbook()\n"
      "s = b.add_sheet('Sheet A')\n"
      "s.write(1, 3, ' 离 退 休 人 员 表 ')\n"
      "s.write(3, 20, '（第一表 续表）')\n"
      "s = b.add_sheet('Named')\n"
      "s.write(0, 0, '')\n"
      "s.write(2, 9, 'Third row title')\n"
      "s.write(6, 0, '第二表')\n"
      "s = b.add_sheet('Empty')\n"
      "s.write(3, 0, 'too low')\n"
      "s = b.add_sheet('NoTable')\n"
      "s.write(0, 0, 2015)\n"
      "s.write(1, 0, '第三栏')\n"
      "b.save('" + install.Linux("titles.xls") + "')\n");
  // The confirmation comes before the choice of the file, so its answer is given first.
  dialogs.Answer(platform::MessageAnswer::Ok);
  dialogs.AnswerFile(Win("titles.xls"));
  work->ExcelImport();
  EXPECT_EQ(Rows(), (std::vector<std::pair<int, std::string>>{
                        {1, Gbk("离退休人员表")}, {2, "Thirdrowtitle"}, {3, "2015"}}));
  main->zb.First();
  EXPECT_EQ(main->zb.FieldByName(Gbk("宾栏"))->AsString(), Gbk("数字起止时间:,（第一表\r\n"));
  EXPECT_EQ(main->zb.FieldByName(Gbk("注释"))->AsString(), Gbk("补充资料:\r\n"));
  main->zb.Next();
  EXPECT_EQ(main->zb.FieldByName(Gbk("宾栏"))->AsString(), Gbk("数字起止时间:,Named\r\n"));
  main->zb.Next();
  EXPECT_EQ(main->zb.FieldByName(Gbk("宾栏"))->AsString(), Gbk("数字起止时间:,第三栏\r\n"));
  EXPECT_EQ(dialogs.Messages()[0].defaultButton, 1);
}

// Four files fail in different ways: a workbook cut in half, a zip archive, plain text under an
// .xls name, and a name that does not exist. Each must fail before the old row is touched.
TEST_F(ZbMaintenanceTest, AWorkbookThatCannotBeReadLeavesTheRows) {
  AddRow(9, "old");
  Python(
      "import xlwt, zipfile\n"
      "b = xlwt.Workbook()\n"
      "b.add_sheet('A').write(0, 0, 'title')\n"
      "b.save('" + install.Linux("whole.xls") + "')\n"
      "data = open('" + install.Linux("whole.xls") + "', 'rb').read()\n"
      "open('" + install.Linux("cut.xls") + "', 'wb').write(data[:len(data) // 2])\n"
      "z = zipfile.ZipFile('" + install.Linux("book.xls") + "', 'w')\n"
      "z.writestr('[Content_Types].xml', '<Types/>')\n"
      "z.close()\n"
      "open('" + install.Linux("text.xls") + "', 'w').write('a,b\\n')\n");
  for (const char* name : {"cut.xls", "book.xls", "text.xls", "none.xls"}) {
    // Clearing on each pass lets the count below mean two messages for this file alone: the
    // confirmation and the failure.
    dialogs.Clear();
    dialogs.Answer(platform::MessageAnswer::Ok);
    dialogs.AnswerFile(Win(name));
    work->ExcelImport();
    EXPECT_EQ(Rows(), (std::vector<std::pair<int, std::string>>{{9, "old"}})) << name;
    ASSERT_EQ(dialogs.Messages().size(), 2u) << name;
    EXPECT_EQ(dialogs.Messages()[1].text, Gbk("初始化Excel失败，可能没装Excel，或者其他错误；请重起再试。"));
  }
  dialogs.Clear();
  dialogs.Answer(platform::MessageAnswer::Cancel);
  work->ExcelImport();
  EXPECT_EQ(Rows().size(), 1u);
}

// A set number that is not all digits would put the definitions outside data\.
TEST_F(ZbMaintenanceTest, ASetNumberThatNamesNoFolderIsRefused) {
  // Taken from data\, this number would lead to a folder x beside it, which is why the test also
  // checks that no x was created.
  main->settings().setNo = "..\\x";
  EXPECT_FALSE(work->Show());
  EXPECT_FALSE(std::filesystem::exists(install.Linux("x")));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("套表编号为空,请运行套表维护!"));
}

TEST_F(ZbMaintenanceTest, TheNavigatorsDeleteAsksFirst) {
  AddRow(1, "a");
  dialogs.Answer(platform::MessageAnswer::Cancel);
  EXPECT_FALSE(work->DeleteCurrent());
  dialogs.Answer(platform::MessageAnswer::Ok);
  EXPECT_TRUE(work->DeleteCurrent());
  EXPECT_TRUE(Rows().empty());
  // With its last row deleted the table is empty, and Close returns false.
  EXPECT_FALSE(work->Close());
}

}  // namespace
