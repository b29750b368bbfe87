// The workbook export's forms on a set's real tables: the one-unit choice (Tlist5),
// the progress form writing, stopping after the first sheet and saving, the entry
// form's query saved as one sheet, its pop-up's workbook and document of the grid, and
// the main window's 报表存为Excel row.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/DocxTableReader.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "stats/CoverUnits.h"
#include "stats/DatawheState.h"
#include "stats/SubTableGrids.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/Tcxdh.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Texcel.h"
#include "stats/forms/Tlist5.h"
#include "stats/forms/Tmain.h"
#include "stats/tests/ExcelSetFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Runs the export from the choice of unit to the saved file and checks what was written by reading
// it back. The tables carry the choice: Tlist5 leaves filters on data() and zb(), Texcel writes
// the records that pass them and takes the filters off when it closes. Modal forms block in
// exec(), so each test queues its clicks with WhenShown and its scripted dialog answers before the
// call that opens the form. The entry form's tests reuse the same Texcel through a pointer.
std::string Text(const QString& text) { return platform::ToGbk(text); }

// Returns the item texts in row order, as GBK so they compare directly with Gbk() literals.
std::vector<std::string> Items(QListWidget* box, bool onlyTicked = false) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i)
    if (!onlyTicked || box->item(i)->checkState() == Qt::Checked) items.push_back(Text(box->item(i)->text()));
  return items;
}

class ExcelFormsTest : public fixtures::ExcelSetFixture {
 protected:
  // The base fixture comes first because both forms are built over Main(). Assigning a fresh
  // DatawheState keeps one test's state from reaching the next.
  void SetUp() override {
    ExcelSetFixture::SetUp();
    datawhe() = DatawheState{};
    list5 = std::make_unique<Tlist5>(Main(), dhk);
    excel = std::make_unique<Texcel>(Main(), SharedSubTableGrids());
  }
  // The forms go before the base fixture takes down what they were built over.
  void TearDown() override {
    excel.reset();
    list5.reset();
    ExcelSetFixture::TearDown();
  }
  // Tlist5 answered: unit item `unit` and, when `subTable` is not negative, only
  // that sub-table ticked (all of them otherwise).
  void Choose(int unit, int subTable) {
    // Queued before exec(), which returns only once these clicks have closed the form.
    platform::WhenShown<QDialog>([=, this](QDialog*) {
      list5->CheckListBox1->item(unit)->setCheckState(Qt::Checked);
      if (subTable < 0) list5->Button5->click();
      else list5->CheckListBox2->item(subTable)->setCheckState(Qt::Checked);
      list5->Button1->click();
    });
    // ASSERT_EQ leaves its function with a plain return, so this helper has to stay void.
    ASSERT_EQ(list5->exec(), QDialog::Accepted);
  }
  std::string TitleOf(const QWidget* widget) const { return Text(widget->windowTitle()); }

  // Declared before list5, which is built with it, so that it also outlives it.
  Tdhk dhk;
  std::unique_ptr<Tlist5> list5;
  std::unique_ptr<Texcel> excel;
};

// One pass through the form while it stays open: single choice, refused OK, search, then a valid
// OK. The filters left on the tables are checked after it closes.
TEST_F(ExcelFormsTest, OneUnitAtATimeAndItsSubTables) {
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(TitleOf(list5.get()), Gbk("报表存为Excel"));
    EXPECT_EQ(Items(list5->CheckListBox1),
              (std::vector<std::string>{Gbk("0.统计汇总"), Gbk("1.甲单位"), Gbk("2.乙单位")}));
    EXPECT_EQ(Items(list5->CheckListBox2), (std::vector<std::string>{Gbk("5.离退休干部人数"), Gbk("6.经费")}));
    EXPECT_FALSE(list5->Button2->isVisible());  // no select-all for units
    // Ticking a unit unticks the others.
    for (int i : {0, 2}) {
      // setCheckState does not emit Qt's click signal, so the handler is called by hand. Ticking
      // row 0 and then row 2 must leave only row 2.
      list5->CheckListBox1->item(i)->setCheckState(Qt::Checked);
      list5->CheckListBox1Click(list5->CheckListBox1->item(i));
    }
    EXPECT_EQ(Items(list5->CheckListBox1, true), (std::vector<std::string>{Gbk("2.乙单位")}));
    list5->Button1->click();  // no sub-table: the form stays
    EXPECT_TRUE(list5->isVisible());
    // The search keeps the units whose item holds the keyword, none ticked; the one
    // then ticked is chosen by its number, not by its place in the full list.
    dhk.Edit1->setText(platform::ToQString(Gbk("甲")));
    // The keyword form opens inside the click on Button3, so its answer has to be queued first,
    // from within the outer handler.
    platform::WhenShown<QDialog>([&](QDialog*) {
      EXPECT_EQ(Text(dhk.Label1->text()), Gbk("请要输入要检索的关键字:"));
      dhk.BitBtn1->click();
    });
    list5->Button3->click();
    EXPECT_EQ(Items(list5->CheckListBox1), (std::vector<std::string>{Gbk("1.甲单位")}));
    EXPECT_TRUE(Items(list5->CheckListBox1, true).empty());
    // Row 0 now holds unit 1, while in the full list row 0 is the summary, unit 0. Taking the row
    // for the unit would therefore give 0 instead of the expected 1.
    list5->CheckListBox1->item(0)->setCheckState(Qt::Checked);
    // Ticks both sub-tables, and the caption turns into the one for unticking. Unticking row 0,
    // sub-table 5, then leaves just 6.
    list5->Button5->click();
    EXPECT_EQ(Text(list5->Button5->text()), Gbk("&R.子表撤选"));
    list5->CheckListBox2->item(0)->setCheckState(Qt::Unchecked);
    list5->Button1->click();
  });
  ASSERT_EQ(list5->exec(), QDialog::Accepted);
  std::vector<int> units, subTables;
  // Walking the tables sees only records that pass the filters, so the lists show what an export
  // would take.
  for (data().First(); !data().Eof(); data().Next()) units.push_back(data().FieldByName(Gbk("编号"))->AsInteger());
  for (zb().First(); !zb().Eof(); zb().Next()) subTables.push_back(zb().FieldByName(Gbk("编号"))->AsInteger());
  EXPECT_EQ(units, (std::vector<int>{1}));
  EXPECT_EQ(subTables, (std::vector<int>{6}));
}

TEST_F(ExcelFormsTest, TheProgressFormWritesSavesAndOpens) {
  // Row 1 is 甲单位, and -1 ticks both sub-tables, hence the two sheets expected below.
  Choose(1, -1);
  AnswerSave("甲单位.xlsx");
  excel->exec();
  EXPECT_EQ(opened, (std::vector<std::string>{folder.Win("甲单位.xlsx")}));
  const auto& request = std::get<platform::FileRequest>(dialogs.Questions().at(0));
  EXPECT_EQ(request.fileName, Gbk("甲单位.xlsx"));
  const platform::Workbook book = ReadBack("甲单位.xlsx");
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(TextAt(book.sheets[0], "A2"), "  填报单位:甲单位");
  // The label keeps the last sheet written, the second sub-table.
  EXPECT_EQ(Text(excel->Label3->text()), Gbk("甲单位《经费》"));
  // Closing removed the filters.
  EXPECT_FALSE(data().Filtered());
  EXPECT_FALSE(zb().Filtered());
}

TEST_F(ExcelFormsTest, CancelAfterTheFirstSheetKeepsIt) {
  Choose(1, -1);
  // 取消转换 pressed while the first sheet is being written.
  QTimer press;
  // Lets the repeating timer press once; later ticks, including those during the second export,
  // return at once.
  bool pressed = false;
  QObject::connect(&press, &QTimer::timeout, [&] {
    // The label is empty on a new form, so text in it shows that writing has begun.
    if (pressed || excel->Label3->text().isEmpty()) return;
    pressed = true;
    excel->Button1->click();
  });
  // A zero interval fires whenever events are processed, which lets the press land in the middle
  // of the export.
  press.start(0);
  AnswerSave("first.xlsx");
  excel->exec();
  // Without this check, a press that never happened could go unnoticed.
  ASSERT_TRUE(pressed);
  const platform::Workbook book = ReadBack("first.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(platform::GbkToUtf8(book.sheets[0].name), "第5表");
  // Saving is the user's to cancel as well: nothing written.
  Choose(1, -1);
  // An empty answer stands for a dismissed save dialog. The count of opened files stays at the one
  // from first.xlsx.
  dialogs.AnswerFile(std::nullopt);
  excel->exec();
  EXPECT_EQ(opened.size(), 1u);
}

class EntryExportTest : public ExcelFormsTest {
 protected:
  void SetUp() override {
    ExcelFormsTest::SetUp();
    form = std::make_unique<Tdatawh>(Main());
    form->screenArea = QRect(0, 0, 1024, 700);
    form->cxdh = &number;
    // Borrowed from the base class, which still owns it.
    form->excel = excel.get();
  }
  // The entry form holds pointers to number and excel, so it is released before the base class
  // frees excel.
  void TearDown() override {
    form.reset();
    ExcelFormsTest::TearDown();
  }
  // Finds an action by object name, independent of the padded captions. It returns null when no
  // name matches, and callers use the result directly.
  QAction* PopupAction(const char* name) const {
    for (QAction* action : form->PopupMenu1->actions())
      if (action->objectName() == name) return action;
    return nullptr;
  }

  Tcxdh number;
  std::unique_ptr<Tdatawh> form;
};

TEST_F(EntryExportTest, TheQueryByRowSavedAsOneSheet) {
  // The sub-table, number and mode are all set before show().
  GoTo(zb(), 5);
  number.SetMaximum(3);
  number.SetValue(1);
  form->mode = 2;
  form->show();
  ASSERT_TRUE(form->Button9->isEnabled());
  AnswerSave("query.xlsx");
  form->Button9->click();  // &G.Excel
  const platform::Workbook book = ReadBack("query.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(TextAt(book.sheets[0], "A8"), "甲单位");
  EXPECT_EQ(At(book.sheets[0], "B8")->value, 12);
  const platform::MessageRequest done = dialogs.Messages().back();
  EXPECT_EQ(done.text, Gbk("保 存 Excel 文 档 完 成 !"));
  EXPECT_EQ(done.caption, Gbk("系统对话框"));
  EXPECT_EQ(done.icon, platform::MessageIcon::Question);
  form->reject();
}

// The unit line and the offered file name name the unit of a query over one unit; a
// query over several names none of them (not the one the query's walk ended on), and
// the file is offered under the sub-table's title.
TEST_F(EntryExportTest, AQueryOverSeveralUnitsNamesNoneOfThem) {
  const struct {
    std::vector<std::string> units;  // chosen; none: every unit
    const char* unitLine;
    const char* fileName;
  } kCases[] = {
      {{}, "  填报单位:", "离退休干部人数.xlsx"},
      {{Gbk("2.乙单位")}, "  填报单位:乙单位", "乙单位.xlsx"},
  };
  for (const auto& c : kCases) {
    // Drops the previous case's questions, so that at(0) below is this case's own save dialog.
    dialogs.Clear();
    // With the filter off the query runs over every unit; otherwise it covers just the chosen one.
    if (c.units.empty()) data().SetFiltered(false);
    else ASSERT_TRUE(ChooseCoverUnits(Main(), c.units));
    GoTo(zb(), 5);
    number.SetMaximum(3);
    number.SetValue(1);
    form->mode = 2;
    form->show();
    AnswerSave("query.xlsx");
    form->Button9->click();  // &G.Excel
    const auto& asked = std::get<platform::FileRequest>(dialogs.Questions().at(0));
    EXPECT_EQ(platform::GbkToUtf8(asked.fileName), c.fileName);
    EXPECT_EQ(TextAt(ReadBack("query.xlsx").sheets.at(0), "A2"), c.unitLine);
    // Closed so that the next case's show() takes effect; Qt ignores show() on a visible window.
    form->reject();
  }
}

TEST_F(EntryExportTest, ThePopUpExportsTheGridAsAWorkbookAndADocument) {
  GoTo(zb(), 6);
  form->mode = 1;
  form->show();
  std::vector<std::string> captions;
  for (QAction* action : form->PopupMenu1->actions()) captions.push_back(Text(action->text()));
  EXPECT_EQ(captions, (std::vector<std::string>{Gbk("剪    切"), Gbk("复    制"), Gbk("粘    贴"),
                                                Gbk("Excel 数据导出"), Gbk("Excel 数据导入"),
                                                Gbk("Word 数据导出"), Gbk("报表说明  ")}));
  AnswerSave("grid.xlsx");
  PopupAction("ExcelExport")->trigger();
  const platform::Workbook book = ReadBack("grid.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(platform::GbkToUtf8(book.sheets[0].name), "第6表");
  EXPECT_EQ(At(book.sheets[0], "A1")->value, 7);
  EXPECT_EQ(At(book.sheets[0], "B2")->value, 9.5);
  // The sheet's width comes from the grid's pixels: a column of 71 pixels gives (71 - 11) / 6 =
  // 10.
  EXPECT_EQ(book.sheets[0].columns.at(0).width, (form->ProfGrid1->columnWidth(0) - 11) / 6);

  AnswerSave("grid.docx");
  PopupAction("WordExport")->trigger();
  // The workbook's question came first, so the document's is the last one.
  const auto& request = std::get<platform::FileRequest>(dialogs.Questions().back());
  EXPECT_EQ(request.fileName, Gbk("甲单位.docx"));
  // The same grid as in the workbook, but as text: 7 in the first row, 9.5 in the second, empty
  // cells as empty strings.
  EXPECT_EQ(platform::ReadDocxTable(folder.Win("grid.docx")), (std::vector<std::vector<std::string>>{{"7", ""}, {"", "9.5"}}));
  EXPECT_EQ(opened, (std::vector<std::string>{folder.Win("grid.xlsx"), folder.Win("grid.docx")}));
  form->reject();

  // Placed last because GTEST_SKIP returns from the test; every check above has run by then.
  if (!platform::tests::LibreOfficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  platform::tests::ConvertAndKeep({folder.Linux("grid.xlsx"), folder.Linux("grid.docx")},
                           {"grid-export-xlsx.pdf", "grid-export-docx.pdf"}, folder.Path());
}

TEST_F(ExcelFormsTest, TheMainWindowRowOpensTheChoice) {
  Tmain window(Main().exeDir(), 3);
  // The window gets plain pointers; the fixture keeps ownership of both forms.
  window.list5Form = list5.get();
  window.excelForm = excel.get();
  bool shown = false;
  platform::WhenShown<QDialog>([&](QDialog* dialog) {
    shown = dialog->objectName() == "Tlist5";
    // Cancelling ends the modal call, so Excel1Click returns with no file opened.
    list5->Button4->click();  // &N.取消
  });
  window.Excel1Click();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(opened.empty());
}

}  // namespace
