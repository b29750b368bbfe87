// The unit forms from the main window, offscreen: 套表填报单位维护 (units taken over
// through the pick list, the summary unit kept from the navigator and the grid's
// delete key, the roster printed into a PDF read back with pdftotext) and
// 系统公用单位维护 (a workbook imported, the navigator's delete without a question).
// Each form's screenshot is saved beside the tests.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <array>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/forms/NavigatorBar.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlists.h"
#include "stats/forms/Twh.h"
#include "stats/forms/Twh1.h"
#include "stats/forms/tests/MainWindowFixture.h"
#include "stats/tests/XlsSheetFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

using platform::tests::CommandOutput;

class UnitFormsTest : public formtests::MainWindowFixture {
 protected:
  void TearDown() override {
    wh.reset();
    wh1.reset();
    lists.reset();
    dhk.reset();
    platform::SuitePrinter::Instance().Reset();
    MainWindowFixture::TearDown();
  }
  // Set 7's data table with the summary unit and units 1 … count.
  void MakeUnits(int count) {
    korvel::TKORVELTable table;
    table.SetDatabaseName(ExeDir() + "data\\7\\");
    table.SetTableName("data.dat");
    if (table.Exists()) table.DeleteTable();
    DefineDataTable(table, {});
    table.CreateTable();
    table.Open();
    AppendSummaryUnit(table);
    for (int number = 1; number <= count; ++number) {
      table.Append();
      table.FieldByName(Gbk("编号"))->SetAsInteger(number);
      table.FieldByName(Gbk("单位"))->SetAsString(Gbk("单位") + std::to_string(number));
      table.FieldByName(Gbk("填报人"))->SetAsString("r" + std::to_string(number));
      table.Post();
    }
  }
  void AddCommonUnit(int number, const char* name, const char* contact) {
    korvel::TKORVELTable alldw;
    alldw.SetDatabaseName(ExeDir() + "public\\");
    alldw.SetTableName("alldw");
    alldw.Open();
    alldw.Append();
    alldw.FieldByName(Gbk("编号"))->SetAsInteger(number);
    alldw.FieldByName(Gbk("单位"))->SetAsString(Gbk(name));
    alldw.FieldByName(Gbk("联系人"))->SetAsString(Gbk(contact));
    alldw.Post();
  }
  Tmain& OpenWithForms() {
    Tmain& window = Open(3);
    dhk = std::make_unique<Tdhk>();
    lists = std::make_unique<Tlists>(*dhk);
    wh1 = std::make_unique<Twh1>(window.Data(), *dhk, *lists);
    wh = std::make_unique<Twh>(window.Data(), *dhk);
    window.wh1Form = wh1.get();
    window.whForm = wh.get();
    return window;
  }
  // (编号, 单位, 填报人) of every unit of the set.
  std::vector<std::string> Units(Tmain& window) {
    korvel::TKORVELTable& data = window.Data().data;
    std::vector<std::string> units;
    for (data.First(); !data.Eof(); data.Next())
      units.push_back(data.FieldByName(Gbk("编号"))->AsString() + "." + data.FieldByName(Gbk("单位"))->AsString() +
                      "/" + data.FieldByName(Gbk("填报人"))->AsString());
    return units;
  }
  static void Screenshot(QWidget& form, const char* name) {
    const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-" + name + ".png";
    EXPECT_TRUE(form.grab().save(QString::fromStdString(path)));
  }
  static void CtrlDelete(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    QApplication::sendEvent(widget, &press);
  }

  // Opens the editor of `column` in the grid's current row and types `text`; the
  // editor stays open.
  static QLineEdit* TypeInto(platform::DataSetGrid& grid, int column, const char* text) {
    grid.setCurrentIndex(grid.model()->index(grid.currentIndex().row(), column));
    grid.edit(grid.currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
    if (editor) editor->setText(QString::fromUtf8(text));
    return editor;
  }
  static void Press(QWidget* widget, Qt::Key key) {
    QTest::keyClick(widget, key);
    QApplication::processEvents();  // an editor commits on Return through a queued call
  }
  // (编号.单位) of every row of a grid, as shown.
  static std::vector<std::string> Rows(platform::DataSetGrid& grid) {
    std::vector<std::string> rows;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
      rows.push_back(platform::ToGbk(grid.model()->index(r, 0).data().toString()) + "." +
                     platform::ToGbk(grid.model()->index(r, 1).data().toString()));
    return rows;
  }
  // (编号, 单位) of every common unit.
  std::vector<std::string> CommonUnits(Tmain& window) {
    korvel::TKORVELTable& alldw = window.Data().alldw;
    std::vector<std::string> units;
    for (alldw.First(); !alldw.Eof(); alldw.Next())
      units.push_back(alldw.FieldByName(Gbk("编号"))->AsString() + "." + alldw.FieldByName(Gbk("单位"))->AsString());
    return units;
  }

  std::unique_ptr<Tdhk> dhk;
  std::unique_ptr<Tlists> lists;
  std::unique_ptr<Twh1> wh1;
  std::unique_ptr<Twh> wh;
};

TEST_F(UnitFormsTest, ReportingUnitsAreTakenOverFromTheCommonUnits) {
  MakeUnits(2);
  AddCommonUnit(2, "乙处", "李四");
  AddCommonUnit(3, "丙处", "王五");
  AddCommonUnit(0, "不列出", "");
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), platform::ToQString(Gbk("填报单位维护")));
    EXPECT_EQ(wh1->DBGrid1->model()->rowCount(), 3);
    Screenshot(*form, "reporting-units");
    platform::WhenShown<QDialog>([&](QDialog* pick) {
      EXPECT_EQ(pick, lists.get());
      ASSERT_EQ(lists->CheckListBox1->count(), 2);
      EXPECT_EQ(lists->listsAllItems(), (std::vector<std::string>{"2." + Gbk("乙处"), "3." + Gbk("丙处")}));
      Screenshot(*pick, "unit-pick-list");
      lists->Button1->click();  // nothing ticked: stays open
      EXPECT_TRUE(lists->isVisible());
      platform::WhenShown<QDialog>([&](QDialog*) {
        dhk->Edit1->setText(platform::ToQString(Gbk("丙")));
        dhk->BitBtn1->click();
      });
      lists->Button3Click();
      ASSERT_EQ(lists->CheckListBox1->count(), 1);
      lists->Button2->click();  // 全选
      EXPECT_EQ(lists->Button2->text(), platform::ToQString(Gbk("&A.撤选")));
      lists->Button1->click();
    });
    wh1->Button2->click();
    EXPECT_EQ(wh1->DBGrid1->model()->rowCount(), 4);
    // The summary unit stays, whether deleted from the navigator or the grid's key.
    wh1->DBNavigator1->NavFirst->click();
    wh1->DBNavigator1->NavDelete->click();
    CtrlDelete(wh1->DBGrid1);
    EXPECT_TRUE(dialogs.Messages().empty());
    wh1->Button1->click();
  });
  window.Action("N30")->trigger();
  EXPECT_EQ(Units(window), (std::vector<std::string>{"0." + SummaryUnitName() + "/", "1." + Gbk("单位1") + "/r1",
                                                     "2." + Gbk("单位2") + "/r2", "3." + Gbk("丙处") + "/" + Gbk("王五")}));
}

TEST_F(UnitFormsTest, WithoutCommonUnitsTheImportSaysWhereToAddThem) {
  MakeUnits(0);
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog*) {
    wh1->Button2->click();
    wh1->Button1->click();
  });
  window.Action("N30")->trigger();
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("请执行“系统单位维护”菜单添加单位!"));
}

TEST_F(UnitFormsTest, ClearingAllUnitsAndClosingLeavesTheSummaryUnit) {
  MakeUnits(3);
  Tmain& window = OpenWithForms();
  {
    korvel::TKORVELTable& data = window.Data().data;
    data.First();
    data.Edit();
    data.FieldByName(Gbk("编号"))->SetAsInteger(9);  // the summary unit stands last now
    data.Post();
  }
  platform::WhenShown<QDialog>([&](QDialog*) {
    dialogs.Answer(platform::MessageAnswer::Ok);
    wh1->Button3->click();
    EXPECT_EQ(wh1->DBGrid1->model()->rowCount(), 4);  // the last unit is the summary unit
    wh1->Button1->click();
  });
  window.Action("N30")->trigger();
  EXPECT_EQ(Units(window).size(), 4u);
}

TEST_F(UnitFormsTest, TheRosterPrintsTitleColumnsAndPageNumbers) {
  MakeUnits(45);
  const std::string pdf = install.Linux("roster.pdf");
  platform::SuitePrinter::Instance().Reset();
  platform::SuitePrinter::Instance().SetPdfFile(pdf);
  Tmain& window = OpenWithForms();
  dhk->Edit1->setText("kept");
  platform::WhenShown<QDialog>([&](QDialog*) {
    platform::WhenShown<QDialog>([&](QDialog* asked) {
      EXPECT_EQ(asked, dhk.get());
      EXPECT_EQ(dhk->Label1->text(), platform::ToQString(Gbk("请要输入打印标题:")));
      EXPECT_EQ(dhk->Edit1->text(), platform::ToQString(Gbk("统 计 人 员 花 名 册")));
      dhk->BitBtn1->click();
    });
    wh1->Button4->click();
    wh1->Button1->click();
  });
  window.Action("N30")->trigger();
  EXPECT_EQ(dhk->Edit1->text(), "kept");
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("打印完成"));
  EXPECT_EQ(dialogs.Messages()[0].caption, Gbk("打印"));
  EXPECT_EQ(dialogs.Messages()[0].icon, platform::MessageIcon::Question);
  std::filesystem::copy_file(pdf, std::string(TEST_HELPER_DIR) + "/winzur20-roster.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  const size_t pagesAt = info.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos) << info;
  const int pages = std::atoi(info.c_str() + pagesAt + 6);
  ASSERT_GE(pages, 2);
  const auto pageText = [&](int page) {
    const std::string number = std::to_string(page);
    return platform::Utf8ToGbk(CommandOutput("pdftotext -layout -f " + number + " -l " + number + " '" + pdf + "' -"));
  };
  // The text tool joins the title's characters over their blanks.
  const std::string first = pageText(1), second = pageText(2), last = pageText(pages);
  for (const char* text : {"统计人员花名册", "编号", "单位", "填报人", "电话号码", "第1页", "单位1"})
    EXPECT_NE(first.find(Gbk(text)), std::string::npos) << text;
  for (const char* text : {"统计人员花名册", "编号", "电话号码", "第2页"})
    EXPECT_NE(second.find(Gbk(text)), std::string::npos) << text;
  EXPECT_NE(last.find(Gbk("单位45")), std::string::npos);
  // The title stands centred in its blanks: further in than the first column's texts.
  const auto column = [&](const std::string& text) {
    const size_t at = first.find(text);
    return at - first.rfind('\n', at);
  };
  EXPECT_GT(column(Gbk("统计")), column(Gbk("编号")) + 4);
}

// With no printer the roster print says so and offers a PDF file; declined, nothing
// prints. The program's printer then still prints into a PDF file, in the same run.
TEST_F(UnitFormsTest, WithoutAPrinterTheRosterOffersAPdfFileAndLaterPrintsWork) {
  MakeUnits(3);
  platform::SuitePrinter& printer = platform::SuitePrinter::Instance();
  printer.Reset();
  if (printer.HasDestination()) GTEST_SKIP() << "a printer is installed";
  Tmain& window = OpenWithForms();
  const auto printRoster = [&] {
    platform::WhenShown<QDialog>([&](QDialog*) {
      platform::WhenShown<QDialog>([&](QDialog*) { dhk->BitBtn1->click(); });
      wh1->Button4->click();
      wh1->Button1->click();
    });
    window.Action("N30")->trigger();
  };
  dialogs.Answer(platform::MessageAnswer::No);
  printRoster();
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("没有可用的打印机。\r\n\r\n是否打印到PDF文件?"));
  EXPECT_FALSE(printer.Printing());

  // A PDF file chosen afterwards (as the print dialog of the preview chooses one).
  dialogs.Clear();
  const std::string pdf = install.Linux("after.pdf");
  printer.SetPdfFile(pdf);
  printRoster();
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("打印完成"));
  EXPECT_NE(CommandOutput("pdftotext '" + pdf + "' -").find("单位3"), std::string::npos);
  printer.Reset();
}

TEST_F(UnitFormsTest, CommonUnitsAreImportedFromAWorkbookAndDeletedAtOnce) {
  AddCommonUnit(1, "旧名", "");
  fixtures::WriteXlsSheet(install.Linux("units.xls"), "[[1, '一处'], [2, '二处'], [0, 'zero']]");
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), platform::ToQString(Gbk("系统公用单位维护")));
    dialogs.AnswerFile(install.Win("units"));
    wh->Button1->click();
    EXPECT_TRUE(wh->Button1->isEnabled());
    EXPECT_EQ(wh->DBGrid1->model()->rowCount(), 2);
    Screenshot(*form, "common-units");
    wh->DBNavigator1->NavLast->click();
    wh->DBNavigator1->NavDelete->click();
    EXPECT_EQ(wh->DBGrid1->model()->rowCount(), 1);
    EXPECT_TRUE(dialogs.Messages().empty());
    // An empty list prints nothing and says nothing.
    dialogs.Answer(platform::MessageAnswer::Ok);
    wh->Button4->click();
    EXPECT_EQ(wh->DBGrid1->model()->rowCount(), 0);
    platform::WhenShown<QDialog>([&](QDialog*) { dhk->BitBtn1->click(); });
    wh->Button3->click();
    wh->Button2->click();
  });
  window.Action("N32")->trigger();
  EXPECT_EQ(dialogs.Messages().size(), 1u);  // the clearing's question only
}

// A unit added in the common-unit grid: "+" starts the new row in 编号 whatever column
// the grid stood in; the rows stand in 编号 order once it is posted, also when the
// next "+" posts it with the number still in the editor; a number that another unit
// has is refused and changes nothing, and the form does not close over it; Return
// presses no button.
TEST_F(UnitFormsTest, CommonUnitsAreAddedInTheirNumbersOrderAndNeverOverwriteAUnit) {
  AddCommonUnit(1, "一处", "张三");
  AddCommonUnit(2, "二处", "李四");
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog* form) {
    platform::DataSetGrid& grid = *wh->DBGrid1;
    grid.setCurrentIndex(grid.model()->index(1, 2));  // 联系人 of unit 2
    wh->DBNavigator1->NavInsert->click();
    EXPECT_EQ(grid.currentIndex().column(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    TypeInto(grid, 0, "3");
    wh->DBNavigator1->NavInsert->click();  // the number is still in the editor
    EXPECT_EQ(Rows(grid), (std::vector<std::string>{"1." + Gbk("一处"), "2." + Gbk("二处"), ".", "3."}));
    EXPECT_EQ(grid.currentIndex().column(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    Screenshot(*form, "common-units-new-row");
    QLineEdit* editor = TypeInto(grid, 0, "1");
    ASSERT_NE(editor, nullptr);
    Press(editor, Qt::Key_Return);
    Press(&grid, Qt::Key_Down);
    ASSERT_EQ(dialogs.ErrorReports().size(), 1u);  // Return asked for no workbook
    // The program's words name the table and the number's column, with no English line
    // of the engine's beneath them.
    EXPECT_EQ(platform::tests::NotInProgramWords(dialogs.ErrorReports()[0], Gbk("编号")), "");
    EXPECT_EQ(dialogs.ErrorReports()[0].find('\n'), std::string::npos) << dialogs.ErrorReports()[0];
    EXPECT_NE(dialogs.ErrorReports()[0].find(Gbk("表“")), std::string::npos) << dialogs.ErrorReports()[0];
    EXPECT_TRUE(form->isVisible());
    wh->Button2->click();  // 返回 with the refused unit: the form stays with it
    EXPECT_EQ(dialogs.ErrorReports().size(), 2u);
    EXPECT_TRUE(form->isVisible());
    Press(&grid, Qt::Key_Escape);
    EXPECT_EQ(Rows(grid), (std::vector<std::string>{"1." + Gbk("一处"), "2." + Gbk("二处"), "3."}));
    wh->Button2->click();
  });
  window.Action("N32")->trigger();
  EXPECT_EQ(CommonUnits(window), (std::vector<std::string>{"1." + Gbk("一处"), "2." + Gbk("二处"), "3."}));
}

// A name longer than its field is refused with a message naming the field and its
// width; the unit keeps what it had, and nothing moves into another column.
TEST_F(UnitFormsTest, ATooLongUnitTextIsRefusedWithItsFieldAndWidth) {
  AddCommonUnit(1, "一处", "张三");
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog*) {
    platform::DataSetGrid& grid = *wh->DBGrid1;
    struct Case {
      int column;
      const char* text;
      const char* field;
      const char* width;
    } cases[] = {{1, "中华人民共和国离退休干部管理局第一处室", "单位", "32"},
                 {2, "欧阳司马诸葛", "联系人", "8"},
                 {3, "010-12345678-12345", "联系电话", "16"}};
    for (const Case& c : cases) {
      dialogs.Clear();
      Press(TypeInto(grid, c.column, c.text), Qt::Key_Return);
      ASSERT_EQ(dialogs.Messages().size(), 1u) << c.field;
      const std::string message = dialogs.Messages()[0].text;
      EXPECT_NE(message.find(Gbk(c.field)), std::string::npos) << platform::GbkToUtf8(message);
      EXPECT_NE(message.find(c.width), std::string::npos) << platform::GbkToUtf8(message);
      EXPECT_EQ(platform::tests::NotInProgramWords(message, Gbk(c.field)), "");
    }
    wh->Button2->click();
  });
  window.Action("N32")->trigger();
  korvel::TKORVELTable& alldw = window.Data().alldw;
  alldw.First();
  EXPECT_EQ(alldw.FieldByName(Gbk("单位"))->AsString(), Gbk("一处"));
  EXPECT_EQ(alldw.FieldByName(Gbk("联系人"))->AsString(), Gbk("张三"));
  EXPECT_EQ(alldw.FieldByName(Gbk("联系电话"))->AsString(), "");
}

// Return in the reporting-unit grid hands the typed text to the unit and leaves the
// form open.
TEST_F(UnitFormsTest, ReturnInTheReportingUnitGridKeepsTheFormOpen) {
  MakeUnits(1);
  Tmain& window = OpenWithForms();
  platform::WhenShown<QDialog>([&](QDialog* form) {
    platform::DataSetGrid& grid = *wh1->DBGrid1;
    grid.setCurrentIndex(grid.model()->index(1, 2));
    Press(TypeInto(grid, 2, "王五"), Qt::Key_Return);
    Press(&grid, Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    wh1->Button1->click();
  });
  window.Action("N30")->trigger();
  EXPECT_EQ(Units(window), (std::vector<std::string>{"0." + SummaryUnitName() + "/", "1." + Gbk("单位1") + "/" + Gbk("王五")}));
}

}  // namespace
