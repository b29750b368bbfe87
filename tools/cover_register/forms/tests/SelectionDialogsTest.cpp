// The two selection dialogs offscreen: one ticked subsystem, the refusal of a
// subsystem without the information set, the report sets without the systems and the
// units of the current set; 从库中读取 through the subsystem dialog.

#include <QApplication>
#include <QDialog>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "tools/cover_register/forms/Tfrm_Main.h"
#include "tools/cover_register/forms/Tfrm_SelectSubSys.h"
#include "tools/cover_register/forms/Tfrm_SelectTBUnit.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Checks the two selection dialogs, and the main window's read from the database, against a
// temporary installation folder holding real database files. SetUp writes the subsystem list and
// the two subsystem databases; a test of the unit dialog first adds its own catalogue and unit
// tables, because the dialog's grids are checked straight after construction. Most checks call the
// dialog's handlers without a modal loop, and where a dialog does run modally an action is
// registered beforehand to press its button. Message boxes go to a scripted service, whose
// collected texts the tests compare.
class SelectionDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine must be up before Catalogue or Units touches a table. TearDown ends it again
    // while folder_ still exists, since members are destroyed only after TearDown.
    korvel::InitializeKORVELTb();
    std::filesystem::create_directories(folder_.Linux("Data"));
    std::filesystem::create_directories(folder_.Linux("public"));
    // The information-management program's list of subsystems: 01 with both
    // information sets, 02 with neither.
    Database("Data\\Tovu_SYS.mdb",
             {"Create Table TOVU_SysName (NAME Varchar(16), ANO Varchar(2), SC Varchar(1), USED Decimal(3))",
              Gbk("Insert Into TOVU_SysName Values ('离退休干部', '01', '1', 1)"),
              Gbk("Insert Into TOVU_SysName Values ('空子系统', '02', '1', 1)")});
    // The insert into A51 names no columns, so its 13 values go by position: A5135A gets 某局 and
    // A5155A gets Null. The last test relies on this pair, expecting the unit alone in the
    // combined unit and post field. A61 exists but stays empty.
    Database("Data\\TOVU_DAT01.mdb",
             {"Create Table A51 (A5101 Varchar(40), A5102 Varchar(4), A5105 Varchar(20), A5128 Varchar(20), "
              "A5122 Varchar(20), A5162 Varchar(20), A5135A Varchar(80), A5155A Varchar(80), A5164 Varchar(4), "
              "A5166 Varchar(20), A5198 Varchar(4), A5182 Varchar(4), A5183 Varchar(4))",
              Gbk("Insert Into A51 Values ('甲', '1', '19200101', '', '', '', '某局', Null, '13', '', '1', '51', '0')"),
              "Create Table A61 (A6101 Varchar(40))"});
    // A valid database with an unrelated table, so the refusal of 02 comes from the absent A51 and
    // not from a file that cannot be opened.
    Database("Data\\TOVU_DAT02.mdb", {"Create Table Other (X Integer)"});
  }
  void TearDown() override { korvel::FinalizeKORVELTb(); }

  // Runs the statements in the order given over one connection, so a table must be created before
  // its insert. The text is passed on unchanged; callers wrap statements containing Chinese in Gbk
  // themselves.
  void Database(const char* name, const std::vector<std::string>& statements) {
    platform::access::CreateAccessDatabase(folder_.Win(name));
    platform::access::TADOConnection connection;
    connection.SetConnectionString(AccessConnectionString(folder_.Win(name)));
    for (const std::string& sql : statements) connection.Execute(sql);
  }
  // The statistics program's catalogue: systems (归口 0) and sets with their units.
  void Catalogue(const std::vector<std::tuple<int, const char*, int>>& rows) {
    korvel::TKORVELTable tb;
    tb.SetDatabaseName(folder_.Win("public"));
    tb.SetTableName("tb");
    tb.FieldDefs().Add(Gbk("编号"), platform::ftSmallint, 0, true);
    tb.FieldDefs().Add(Gbk("名称"), platform::ftString, 32);
    tb.FieldDefs().Add(Gbk("归口"), platform::ftSmallint);
    tb.CreateTable();
    tb.Open();
    // Rows are appended as listed, with no sorting here, so a test can give them out of order and
    // see what the dialog makes of it.
    for (const auto& [number, name, system] : rows) {
      tb.Append();
      tb.FieldByName(Gbk("编号"))->SetAsInteger(number);
      tb.FieldByName(Gbk("名称"))->SetAsString(Gbk(name));
      tb.FieldByName(Gbk("归口"))->SetAsInteger(system);
      tb.Post();
    }
    tb.Close();
  }
  // Each set has a folder of its own named by its number, with a table called data inside: set 6
  // lies in data\6. The number must match a 编号 given to Catalogue for the dialog to find the
  // units.
  void Units(int set, const std::vector<std::pair<int, const char*>>& units) {
    std::filesystem::create_directories(folder_.Linux("data/" + std::to_string(set)));
    korvel::TKORVELTable data;
    data.SetDatabaseName(folder_.Win("data\\" + std::to_string(set)));
    data.SetTableName("data");
    data.FieldDefs().Add(Gbk("编号"), platform::ftWord, 0, true);
    data.FieldDefs().Add(Gbk("单位"), platform::ftString, 32);
    data.CreateTable();
    data.Open();
    for (const auto& [number, name] : units) {
      data.Append();
      data.FieldByName(Gbk("编号"))->SetAsInteger(number);
      data.FieldByName(Gbk("单位"))->SetAsString(Gbk(name));
      data.Post();
    }
    data.Close();
  }
  // The dialog as a user sees it, beside the test program (name.png, or with the
  // platform's name when it is not a real X server).
  static void Screenshot(QWidget& dialog, const std::string& name) {
    // The dialog is shown and its pending events run first, so that the picture is taken after
    // layout.
    dialog.show();
    QApplication::processEvents();
    const std::string platformName = QApplication::platformName().toStdString();
    // An xcb run writes select-unit.png and an offscreen run select-unit-offscreen.png, so neither
    // overwrites the other.
    dialog.grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/" + name +
                                              (platformName == "xcb" ? "" : "-" + platformName) + ".png"));
    dialog.hide();
  }
  // A cell without an item reads as empty text, so a wrong grid fails the comparison instead of
  // dereferencing null.
  static QString Cell(QTableWidget* grid, int row, int column) {
    return grid->item(row, column) ? grid->item(row, column)->text() : QString();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs_.Messages()) texts.push_back(message.text);
    return texts;
  }
  // Ticks the subsystem of list row `row` as a click on its tick cell does.
  static void Tick(Tfrm_SelectSubSys& dialog, int row) {
    // List rows count from 0 but record numbers from 1. ToggleCurrent works on the current record,
    // so the move has to come first.
    dialog.List().DataSet().SetRecNo(row + 1);
    dialog.List().ToggleCurrent();
  }
  // Moves the current record as a side effect; Tick sets its own position, so the two can be mixed
  // freely.
  static bool Ticked(Tfrm_SelectSubSys& dialog, int row) {
    dialog.List().DataSet().SetRecNo(row + 1);
    return dialog.List().DataSet().FieldByName("Selected")->AsBoolean();
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  // Declared after dialogs_, so it is destroyed first and the service is never left in use after
  // its object is gone.
  platform::ScopedDialogService use_{dialogs_};
};

TEST_F(SelectionDialogsTest, OneSubsystemTickedAndOnlyOneHoldingTheInformationSet) {
  // The third argument names the wanted subsystem and reappears in the refusal: 离休子系统 gives
  // 请勾选离休子系统！.
  Tfrm_SelectSubSys dialog(nullptr, folder_.Win(""), Gbk("离休子系统"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择子系统"));
  ASSERT_EQ(dialog.List().DataSet().RecordCount(), 2);
  dialog.btn_OkClick();  // nothing ticked
  Tick(dialog, 1);
  Tick(dialog, 0);  // ticking a second unticks the first
  EXPECT_TRUE(Ticked(dialog, 0));
  EXPECT_FALSE(Ticked(dialog, 1));
  Tick(dialog, 0);  // and a second click unticks it
  EXPECT_FALSE(Ticked(dialog, 0));
  Tick(dialog, 1);
  dialog.btn_OkClick();  // 02 holds no A51: the dialog stays
  // A QDialog's result is Rejected from the start, so this shows that neither click so far has
  // accepted the dialog.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Messages(), (std::vector<std::string>{Gbk("请勾选子系统"), Gbk("请勾选离休子系统！")}));
  Tick(dialog, 0);
  Screenshot(dialog, "select-subsystem");
  dialog.btn_OkClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenPath(), folder_.Win("Data\\TOVU_DAT01.mdb"));

  Tfrm_SelectSubSys retired(nullptr, folder_.Win(""), Gbk("退休子系统"));
  Tick(retired, 1);
  retired.btn_OkClick();
  // dialogs_ still holds the first dialog's messages, so only the last one is compared.
  EXPECT_EQ(Messages().back(), Gbk("请勾选退休子系统！"));
  // A missing database file: the error box, and the dialog stays.
  std::filesystem::remove(folder_.Linux("Data/TOVU_DAT02.mdb"));
  Tfrm_SelectSubSys any(nullptr, folder_.Win(""), "");
  Tick(any, 1);
  // Emptied so that the count below covers this one click.
  dialogs_.Clear();
  any.btn_OkClick();
  EXPECT_EQ(any.result(), QDialog::Rejected);
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
}

TEST_F(SelectionDialogsTest, ReportSetsWithoutSystemsAndTheUnitsOfTheCurrentSet) {
  // Set 31 is listed before 6, yet the grid must show 6 first; row 1 has 归口 0, so it is a system
  // and is left out. That leaves two rows of three.
  Catalogue({{1, "离退休干部统计", 0}, {31, "中直统计", 1}, {6, "离退休干部", 1}});
  // Unit 1 is written before unit 0, and the grid must again show them by number.
  Units(6, {{1, "甲单位"}, {0, "汇总"}});
  Units(31, {{0, "中直汇总"}});
  Tfrm_SelectTBUnit dialog(nullptr, folder_.Win(""));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择单位"));
  ASSERT_EQ(dialog.wwDBGrid1->rowCount(), 2);
  EXPECT_EQ(Cell(dialog.wwDBGrid1, 0, 0), QStringLiteral("6. 离退休干部"));
  EXPECT_EQ(Cell(dialog.wwDBGrid1, 1, 0), QStringLiteral("31. 中直统计"));
  ASSERT_EQ(dialog.wwDBGrid2->rowCount(), 2);
  EXPECT_EQ(Cell(dialog.wwDBGrid2, 0, 0), "0");
  EXPECT_EQ(Cell(dialog.wwDBGrid2, 1, 1), QStringLiteral("甲单位"));
  dialog.wwDBGrid2->selectRow(1);
  Screenshot(dialog, "select-unit");
  // Asserted, not just expected, because the next lines dereference the choice.
  ASSERT_TRUE(dialog.Choice());
  EXPECT_EQ(dialog.Choice()->folder, folder_.Win("data\\6"));
  EXPECT_EQ(dialog.Choice()->unit, "1");
  dialog.wwDBGrid1->selectRow(1);  // the unit list follows the set
  ASSERT_EQ(dialog.wwDBGrid2->rowCount(), 1);
  EXPECT_EQ(Cell(dialog.wwDBGrid2, 0, 1), QStringLiteral("中直汇总"));
  // The folder changes from data\6 to data\31 although no unit row was clicked after the set
  // changed.
  EXPECT_EQ(dialog.Choice()->folder, folder_.Win("data\\31"));
  // A second dialog after the first works on an engine database of its own name.
  Tfrm_SelectTBUnit again(nullptr, folder_.Win(""));
  EXPECT_EQ(again.wwDBGrid1->rowCount(), 2);
  // Cancelled: no choice.
  platform::WhenModalShown([](QWidget* shown) { dynamic_cast<Tfrm_SelectTBUnit&>(*shown).btn_Cancel->click(); });
  // Choose returns only once the dialog has closed, so the click on btn_Cancel had to be
  // registered before this call.
  EXPECT_FALSE(Tfrm_SelectTBUnit::Choose(nullptr, folder_.Win("")));
}

TEST_F(SelectionDialogsTest, OnlySystemsGiveEmptyLists) {
  // Both rows have 归口 0, so there is no current set whose units could be read, and no unit table
  // is created.
  Catalogue({{1, "离退休干部统计", 0}, {2, "其他", 0}});
  Tfrm_SelectTBUnit dialog(nullptr, folder_.Win(""));
  EXPECT_EQ(dialog.wwDBGrid1->rowCount(), 0);
  EXPECT_EQ(dialog.wwDBGrid2->rowCount(), 0);
  EXPECT_FALSE(dialog.Choice());
}

TEST_F(SelectionDialogsTest, ReadFromDatabaseAppendsThePersonsOfTheChosenSubsystem) {
  ToolsInstallation(folder_.Win("")).Complete();
  // The same title and number that OpenToolWindow passes in register mode.
  Tfrm_Main window(Gbk("登记表管理"), folder_.Win(""), 97);
  window.LoadAll();
  platform::WhenModalShown([](QWidget* shown) {
    auto& dialog = dynamic_cast<Tfrm_SelectSubSys&>(*shown);
    Tick(dialog, 0);
    dialog.btn_Ok->click();
  });
  // The click runs the modal dialog and returns after it closes, so the rows can be checked on the
  // next lines without waiting.
  window.Frame_LXInfo1->btn_ReadFromDB->click();
  platform::TClientDataSet& rows = window.Frame_LXInfo1->Logic().DataSet();
  // One row, for the single person inserted into A51 of subsystem 01; the message below must give
  // the same count.
  ASSERT_EQ(rows.RecordCount(), 1);
  rows.First();
  EXPECT_EQ(rows.FieldByName(Gbk("姓名"))->AsString(), Gbk("甲"));
  EXPECT_EQ(rows.FieldByName(Gbk("离休时工作单位及职务"))->AsString(), Gbk("某局"));  // no post: the unit kept
  EXPECT_EQ(Messages(), (std::vector<std::string>{Gbk("操作已完成！共从库中读取到1条记录\r\n\r\n请修改待遇批准文号")}));
  // Cancelled: nothing read, nothing said.
  platform::WhenModalShown([](QWidget* shown) { dynamic_cast<Tfrm_SelectSubSys&>(*shown).btn_Cancel->click(); });
  window.Frame_TXInfo1->btn_ReadFromDB->click();
  // Still the one message of the first read; the cancelled dialog on the other frame added none.
  EXPECT_EQ(Messages().size(), 1u);
}

}  // namespace
