// The forms of the report sets in the main window: 套表切换 (only the current-set
// lines of the settings change), 套表定义维护 (a row for a system without sets, the
// grid's keys), 子表定义维护 (a folder imported, the data table built on closing
// enabling the data functions) and 封面打印 (a page per chosen unit). Each form's
// screenshot is saved beside the tests.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/dataset/TField.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/CommandOutput.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tfmzz.h"
#include "stats/forms/NavigatorBar.h"
#include "stats/forms/Tlists1.h"
#include "stats/forms/Ttbqh.h"
#include "stats/forms/Ttbwh.h"
#include "stats/forms/Tzbwh.h"
#include "stats/forms/tests/MainWindowFixture.h"
#include "stats/tests/CoverFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

using platform::tests::CommandOutput;

// The forms of the report sets run on one main window. A test first prepares the catalogue and
// settings files, then calls OpenWithForms, then starts a form through its menu action or exec().
// The fixture owns the forms; the window gets plain pointers to them.
class SetFormsTest : public formtests::MainWindowFixture {
 protected:
  // The forms go before the base class's TearDown, since they were built on the window's Data(),
  // and in the reverse of their construction: lists1 before the dhk it was given, tbwh before the
  // tbqh whose catalogue it was given.
  void TearDown() override {
    lists1.reset();
    dhk.reset();
    zbwh.reset();
    tbwh.reset();
    tbqh.reset();
    MainWindowFixture::TearDown();
  }
  // The main window with the forms of the sets.
  Tmain& OpenWithForms() {
    Tmain& window = Open(3);
    // tbqh has to exist before tbwh, which takes its catalogue, and dhk before lists1, which opens
    // it for the unit query.
    tbqh = std::make_unique<Ttbqh>(window.Data());
    tbwh = std::make_unique<Ttbwh>(window.Data(), tbqh->catalogue);
    zbwh = std::make_unique<Tzbwh>(window.Data());
    dhk = std::make_unique<Tdhk>();
    lists1 = std::make_unique<Tlists1>(window.Data(), *dhk);
    window.tbqhForm = tbqh.get();
    window.tbwhForm = tbwh.get();
    window.zbwhForm = zbwh.get();
    window.lists1Form = lists1.get();
    return window;
  }
  // Adds a catalogue row through a table object of its own, closed again on return. A row with
  // `group` 0 is a system; any other `group` is the number of the system the set belongs to, so
  // (9, "月报", 2) is a set of system 2.
  void AddCatalogueRow(int number, const char* name, int group) {
    korvel::TKORVELTable tb;
    tb.SetDatabaseName(ExeDir() + "public\\");
    tb.SetTableName("tb");
    tb.Open();
    tb.Append();
    tb.FieldByName(Gbk("编号"))->SetAsInteger(number);
    tb.FieldByName(Gbk("名称"))->SetAsString(Gbk(name));
    tb.FieldByName(Gbk("归口"))->SetAsInteger(group);
    tb.Post();
  }
  // Binary mode keeps each "\r\n" as it is in the file, so a test can compare the whole content
  // byte for byte. A file that can't be opened gives an empty string.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(install.Linux(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Screenshot(QWidget& form, const char* name) {
    const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-" + name + ".png";
    EXPECT_TRUE(form.grab().save(QString::fromStdString(path)));
  }
  // sendEvent delivers the key at once and straight to the widget, whatever has the focus, so the
  // next line already sees its effect.
  static void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  }

  // All null until OpenWithForms. The window has no pointer to dhk; it is reached through lists1.
  std::unique_ptr<Ttbqh> tbqh;
  std::unique_ptr<Ttbwh> tbwh;
  std::unique_ptr<Tzbwh> zbwh;
  std::unique_ptr<Tdhk> dhk;
  std::unique_ptr<Tlists1> lists1;
};

// Systems 1 and 2 fill the first list and the sets of the chosen system the second. Going from set
// 7 to set 9 changes the name line and the number line; the two dates and the unit stay.
TEST_F(SetFormsTest, SwitchingTheSetRewritesOnlyItsLines) {
  AddCatalogueRow(1, "离退休", 0);
  AddCatalogueRow(2, "老干部", 0);
  AddCatalogueRow(7, "年报", 1);
  AddCatalogueRow(8, "季报", 2);
  AddCatalogueRow(9, "月报", 2);
  WriteSettings(Gbk("离退休(7.年报)") + "\r\n7\r\n2015.1.1\r\n2015.12.31\r\n" + Gbk("省局") + "\r\n");
  Tmain& window = OpenWithForms();
  // The script is registered before the menu action, because trigger() returns only when the form
  // has closed. Checks after trigger() therefore see the finished result.
  platform::WhenShown<QDialog>([&](QDialog* form) {
    EXPECT_EQ(tbqh->ListBox1->count(), 2);
    EXPECT_EQ(tbqh->ListBox1->currentRow(), 0);
    EXPECT_EQ(tbqh->ListBox2->currentItem()->text(), platform::ToQString(Gbk("7.年报")));
    Screenshot(*form, "set-switch");
    tbqh->ListBox1->setCurrentRow(1);
    // Selecting a row in code is no click, so the handler is called by hand. It refills ListBox2
    // with the sets of system 2, "8.季报" and "9.月报"; row 1 is then set 9.
    tbqh->ListBox1Click();
    ASSERT_EQ(tbqh->ListBox2->count(), 2);
    tbqh->ListBox2->setCurrentRow(1);
    tbqh->BitBtn1->click();
  });
  window.Action("N29")->trigger();
  EXPECT_EQ(window.Data().setNo(), "9");
  std::string kept;  // lines 2-14 as the file held them (none past line 4)
  // Ten empty lines: the five lines written above come back as a file of fifteen.
  for (int line = 5; line < 15; ++line) kept += "\r\n";
  EXPECT_EQ(ReadFile("public/data.dat"),
            Gbk("老干部(9.月报)") + "\r\n9\r\n2015.1.1\r\n2015.12.31\r\n" + Gbk("省局") + "\r\n" + kept);
}

TEST_F(SetFormsTest, AnEmptyCatalogueSwitchesNothing) {
  Tmain& window = OpenWithForms();
  // Read after the window is open, so that only what the form itself does can make a difference.
  const std::string before = ReadFile("public/data.dat");
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(tbqh->ListBox1->count(), 0);
    EXPECT_EQ(tbqh->ListBox2->count(), 0);
    tbqh->BitBtn1->click();
  });
  window.Action("N29")->trigger();
  EXPECT_EQ(ReadFile("public/data.dat"), before);
  EXPECT_EQ(window.Data().setNo(), "7");
}

// System 3 has no set, so the form opens with a new row already in insert state and its 归口 set to
// 3; only number and name are left to fill in.
TEST_F(SetFormsTest, MaintenanceAddsARowForASystemWithoutSetsAndGuardsItsGridKeys) {
  AddCatalogueRow(3, "离退休", 0);
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog* form) {
    korvel::TKORVELTable& tb = window.Data().tb;
    EXPECT_EQ(tb.State(), platform::dsInsert);
    EXPECT_EQ(tb.FieldByName(Gbk("归口"))->AsInteger(), 3);
    tb.FieldByName(Gbk("编号"))->SetAsInteger(30);
    tb.FieldByName(Gbk("名称"))->SetAsString(Gbk("年报"));
    tb.Post();
    Screenshot(*form, "set-maintenance");
    platform::DataSetGrid* grid = tbwh->DBGrid1;
    // Tab moves from column 0 to column 1 and back to 0, staying in the row.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 0);
    // None of the three keys may change the table: no row is inserted, none is appended by Down on
    // the only row, none is deleted. The count is 1 although the catalogue holds rows 3 and 30, as
    // the grid leaves out the system's own row.
    Key(grid, Qt::Key_Insert);
    Key(grid, Qt::Key_Down);
    Key(grid, Qt::Key_Delete);
    EXPECT_EQ(tb.State(), platform::dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    tbwh->btn3->click();
  });
  window.Action("N34")->trigger();
}

// A set typed into the grid and the form closed at once: the row is in the file, not
// only in the open table.
TEST_F(SetFormsTest, ClosingTheMaintenanceFormKeepsTheRowBeingTyped) {
  AddCatalogueRow(3, "离退休", 0);
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog*) {
    platform::DataSetGrid* grid = tbwh->DBGrid1;
    // The cells are set through the grid's model and nothing here calls Post, so the row can reach
    // the file only by way of the form's closing.
    for (const auto& [column, text] : {std::pair{0, "30"}, std::pair{1, "年报"}})
      EXPECT_TRUE(grid->model()->setData(grid->model()->index(0, column), platform::ToQString(Gbk(text))));
    tbwh->btn3->click();
  });
  window.Action("N34")->trigger();
  EXPECT_EQ(window.Data().tb.State(), platform::dsBrowse);
  korvel::TKORVELTable tb;  // the file as another program reads it
  tb.SetDatabaseName(ExeDir() + "public\\");
  tb.SetTableName("tb");
  tb.Open();
  ASSERT_TRUE(tb.Locate(Gbk("编号"), platform::Variant(static_cast<int32_t>(30)), {}));
  EXPECT_EQ(tb.FieldByName(Gbk("名称"))->AsString(), Gbk("年报"));
  EXPECT_EQ(tb.FieldByName(Gbk("归口"))->AsInteger(), 3);
}

TEST_F(SetFormsTest, ImportingAFolderAndBuildingEnableTheDataFunctions) {
  // Set 7 loses its data table and its definitions, so the two rows counted later can come only
  // from the import and the data functions start disabled.
  RemoveDataTable("7");
  korvel::TKORVELTable oldDefinitions;  // the fixture's small layout
  oldDefinitions.SetDatabaseName(ExeDir() + "data\\7\\");
  oldDefinitions.SetTableName("zb");
  oldDefinitions.DeleteTable();
  std::filesystem::create_directories(install.Linux("defs"));
  install.WriteText("defs/1.bdy", Gbk(".表名\r\n离退休人员基本情况\r\n.宾栏\r\n│a│b│\r\n"));
  install.WriteText("defs/2.bdy", Gbk(".表名\r\n经费\r\n"));
  Tmain& window = OpenWithForms();
  window.show();
  EXPECT_FALSE(window.Action("TBG01")->isEnabled());
  bool built = false;
  // The fixture's table maker takes the place of the rebuild form. `built` shows that the form
  // asked for the data table by the time it had closed, without a click on a build button.
  zbwh->rebuildDataTable = [&] {
    built = true;
    MakeSetTables("7");
  };
  // The answer is queued before Button3 is clicked, since the click asks for the folder. Each of
  // the two .bdy files there becomes one sub-table row.
  dialogs.AnswerFolder(install.Win("defs"));
  platform::WhenShown<QDialog>([&](QDialog* form) {
    zbwh->Button3->click();
    EXPECT_EQ(zbwh->DBGrid1->model()->rowCount(), 2);
    Screenshot(*form, "sub-tables");
    zbwh->DBNavigator1->NavLast->click();
    Key(zbwh->DBGrid1, Qt::Key_Down);  // the last row: no row is appended
    EXPECT_EQ(window.Data().zb.State(), platform::dsBrowse);
    // Cancel has to be queued before the click that asks. The row count stays 2, which shows that
    // the question comes before the deletion.
    dialogs.Answer(platform::MessageAnswer::Cancel);
    zbwh->DBNavigator1->NavDelete->click();
    EXPECT_EQ(zbwh->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(dialogs.Messages().back().text,
              Gbk("\r\n 删除子表将引起所有单位本子表数据的丢失   \r\n\r\n          否继续进行!?"));
    zbwh->Button4->click();
  });
  window.Action("N33")->trigger();
  EXPECT_TRUE(built);
  EXPECT_TRUE(window.Action("TBG01")->isEnabled());
}

// Of the four units the query for "处" leaves 一处 and 二处, which gives two pages; 三科 must appear on
// neither.
TEST_F(SetFormsTest, CoverPrintGivesAPagePerChosenUnit) {
  RemoveDataTable("7");
  fixtures::MakeCoverSet(ExeDir());
  WriteSettings(Gbk("离退休(7.年报)") + "\r\n7\r\n\r\n2015.12.31\r\n" + Gbk("省局") + "\r\n");
  const std::string pdf = install.Linux("cover.pdf");
  // The printer is one object for the whole process. It is reset here and again at the end, so
  // that the PDF target doesn't carry over into other tests.
  platform::SuitePrinter::Instance().Reset();
  platform::SuitePrinter::Instance().SetPdfFile(pdf);
  Tmain& window = OpenWithForms();
  dhk->Edit1->setText(platform::ToQString(Gbk("处")));
  platform::WhenShown<QDialog>([&](QDialog* form) {
    EXPECT_EQ(lists1->CheckListBox1->count(), 4);
    Screenshot(*form, "cover-units");
    // The query dialog opens inside Button3Click, which waits for it, so its script must be
    // registered first.
    platform::WhenShown<QDialog>([&](QDialog*) { dhk->BitBtn1->click(); });
    lists1->Button3Click();
    ASSERT_EQ(lists1->CheckListBox1->count(), 2);
    lists1->Button1->click();  // nothing ticked: stays open
    EXPECT_TRUE(lists1->isVisible());
    lists1->Button2->click();  // 全选
    lists1->Button1->click();
  });
  window.Action("TBG12")->trigger();
  // The unit query must not leave its filter on the shared data table once the form is closed.
  EXPECT_FALSE(window.Data().data.Filtered());
  std::filesystem::copy_file(pdf, std::string(TEST_HELPER_DIR) + "/winzur20-cover.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  // Extracts a single page, as -f and -l get the same number, and turns pdftotext's UTF-8 into GBK
  // to match the literals.
  const auto pageText = [&](int page) {
    const std::string number = std::to_string(page);
    return platform::Utf8ToGbk(CommandOutput("pdftotext -layout -f " + number + " -l " + number + " '" + pdf + "' -"));
  };
  EXPECT_NE(pageText(1).find(Gbk("一处")), std::string::npos);
  EXPECT_NE(pageText(2).find(Gbk("二处")), std::string::npos);
  const std::string text = pageText(1) + pageText(2);
  EXPECT_EQ(text.find(Gbk("三科")), std::string::npos);
  EXPECT_NE(text.find(Gbk("离退休干部统计")), std::string::npos);
  EXPECT_NE(text.find(Gbk("省委老干部局 制")), std::string::npos);
  EXPECT_NE(text.find(Gbk("(全省)")), std::string::npos);
  platform::SuitePrinter::Instance().Reset();
}

TEST_F(SetFormsTest, CoverFormRewritesOnlyTheCoverLines) {
  RemoveDataTable("7");
  fixtures::MakeCoverSet(ExeDir());
  WriteSettings(Gbk("离退休(7.年报)") + "\r\n7\r\n\r\n\r\n\r\n\r\n" + Gbk("2015年9月1日") +
                "\r\n\r\n\r\n38B0DE\r\npic.jpg\r\n");
  Tmain& window = OpenWithForms();
  Tfmzz cover(window.Data());
  platform::WhenShown<QDialog>([&](QDialog* form) {
    EXPECT_EQ(cover.Edit(1)->text(), platform::ToQString(Gbk("离退休干部统计")));
    EXPECT_EQ(cover.Edit(11)->text(), "2015");
    EXPECT_EQ(cover.Edit(14)->text(), "9");
    EXPECT_EQ(cover.Edit(15)->text(), "1");
    Screenshot(*form, "cover-form");
    cover.Edit(14)->clear();
    cover.Edit(15)->clear();
    cover.Edit(2)->setText("T2");
    cover.BitBtn1->click();
  });
  cover.exec();
  EXPECT_EQ(ReadFile("public/data.dat"),
            Gbk("离退休(7.年报)") + "\r\n7\r\n\r\n\r\n\r\n\r\n" + Gbk("2015年  月  日") +
                "\r\n\r\n\r\n38B0DE\r\npic.jpg\r\n\r\n\r\n\r\n\r\n");
  EXPECT_FALSE(window.Data().tb.Filtered());
}

}  // namespace

namespace {

// No script is registered here: a form that stayed open would hold trigger() and the test with it.
TEST_F(SetFormsTest, ASetNumberThatNamesNoFolderClosesTheSubTableForm) {
  WriteSettings("S(7x.N)\r\n7x\r\n");
  Tmain& window = OpenWithForms();
  window.Action("N33")->trigger();  // returns once the form closed itself
  // ASSERT, because the next line indexes the first message.
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("套表编号为空,请运行套表维护!"));
  EXPECT_TRUE(dialogs.ErrorReports().empty());
}

}  // namespace
