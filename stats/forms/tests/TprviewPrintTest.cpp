// Printing the selected sub-tables into a PDF file (the printer question answered as
// a user would, the program's printer pointed at a file at a chosen resolution): the
// paper and orientation, the page numbers per unit, the settings the run derives, the
// entry form's query print, and the preview over the real renderer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <regex>
#include <sstream>

#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/CommandOutput.h"
#include "platform/text/Gbk.h"
#include "stats/DatawheState.h"
#include "stats/PageRenderer.h"
#include "stats/SelectionLists.h"
#include "stats/forms/RendererSheets.h"
#include "stats/forms/Tcxdh.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Tlist.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/tests/PreviewFixture.h"

using namespace stats;
using platform::Gbk;
using platform::tests::CommandOutput;

namespace {

// The first line of the heads names the date of the figures; the box starts below it.
const char kHeads[] =
    "截止\r\n━━━━━┯━━━━┯━━━━┯━━━━\r\n  项  目  │  合计  │  男    │  女    \r\n    甲    │   1    │   2    │   "
    "3    ";
const char kStubs[] =
    "─────┼\r\n  总  计  │\r\n─────┼\r\n  离  休  │\r\n─────┼\r\n  退  休  │\r\n━━━━━┷";

class TprviewPrintTest : public formtests::PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    MakeSet({{1, Gbk("离退休干部人数"), 3, 3, 0}, {2, Gbk("离退休干部经费"), 3, 3, 0}},
            {{1, Gbk("甲单位"), "", ""}, {2, Gbk("乙单位"), "", ""}});
    for (int table : {1, 2}) SetLook(table, kHeads, kStubs);
    for (int unit : {1, 2}) {
      GoTo(data(), unit);
      data().Edit();
      for (int table : {1, 2})
        data().FieldByName(Gbk("表") + std::to_string(table))
            ->SetAsString(std::to_string(unit) + std::to_string(table) + ",1,2;3,4,5;6,7,8;");
      data().Post();
    }
    Main().settings().reportUnit = Gbk("老干部局");  // without it no unit name prints
    Main().settings().periodTo = Gbk("2024年12月31日");
    pdf = folder.Linux("print.pdf");
    platform::SuitePrinter::Instance().Reset();
    platform::SuitePrinter::Instance().SetPdfFile(pdf);
    platform::SuitePrinter::Instance().SetResolution(600);
  }
  void TearDown() override {
    platform::SuitePrinter::Instance().Reset();
    PreviewFixture::TearDown();
  }

  void SetLook(int number, const char* heads, const char* stubs) {
    GoTo(zb(), number);
    zb().Edit();
    zb().FieldByName(Gbk("宾栏"))->SetAsString(Gbk(heads));
    zb().FieldByName(Gbk("主栏"))->SetAsString(Gbk(stubs));
    zb().Post();
  }
  // The units 1 and 2 and every sub-table, as the selection form chooses them.
  void Select() {
    SelectionLists lists(Main());
    lists.Show(Gbk("报表打印"));
    for (CheckItem& unit : lists.units) unit.checked = unit.text != Gbk("0.统计汇总");
    lists.ToggleAllSubTables();
    ASSERT_TRUE(lists.Confirm());
  }
  void Print() {
    dialogs.AnswerPrinterSetup(true);
    prview->BitBtn9Click();
  }
  std::string Info() const { return CommandOutput("pdfinfo '" + pdf + "'"); }
  int Pages() const {
    std::smatch match;
    const std::string info = Info();
    return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : 0;
  }
  std::string PageText(int page) const {
    const std::string number = std::to_string(page);
    return platform::Utf8ToGbk(CommandOutput("pdftotext -layout -f " + number + " -l " + number + " '" + pdf + "' -"));
  }
  PageLayoutState& State() { return prview->Renderer().state; }
  // Draws page `page` at 100 dpi and checks that the head's top rule of the fixture's
  // tables runs where the layout puts it, `left` device pixels from the printable
  // area's edge, and the first column rule below it; `keepAs` names a copy beside the
  // tests.
  void ExpectHeadRules(int page, double left, const std::string& keepAs = "") {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string png = folder.Linux("page");
    const std::string number = std::to_string(page);
    CommandOutput("pdftoppm -r 100 -f " + number + " -l " + number + " -png -singlefile '" + pdf + "' '" + png + "'");
    const QImage image(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(image.isNull());
    if (!keepAs.empty())
      std::filesystem::copy_file(png + ".png", std::string(TEST_HELPER_DIR) + "/" + keepAs,
                                 std::filesystem::copy_options::overwrite_existing);

    // Device pixels at 600 dpi from the printable area's corner, shown at 100 dpi.
    const PageLayoutState& s = State();
    const QPrinter& printer = platform::SuitePrinter::Instance().Printer();
    const QPoint origin = printer.pageLayout().paintRectPixels(600).topLeft();
    const auto shown = [](double device, int originPixels) { return static_cast<int>((device + originPixels) / 6.0); };
    const double h = s.CharWidth * s.PageScale, g = s.RowGap * s.PageScale;
    const double rowHeight = g > 0 ? g + h : h;
    const double width = static_cast<double>(Gbk("━━━━━┯━━━━┯━━━━┯━━━━").size()) * h / 2;
    // The first table line sits one line below the sheet's top (125 units on paper);
    // its rule runs through the middle of the line.
    const int ruleY = shown(125 * s.PageScale + h + rowHeight / 2, origin.y());
    const int x0 = shown(left, origin.x()), x1 = shown(left + width, origin.x());
    // The column rule of "┯" (bytes 10 and 11) runs down from it, through the head.
    const int columnX = shown(left + 11 * h / 2, origin.x());

    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    const auto darkRow = [&](int y) {
      int count = 0;
      for (int x = x0 + 3; x <= x1 - 3; ++x) count += dark(x, y);
      return count >= (x1 - x0 - 6) * 95 / 100;
    };
    const auto near = [&](const auto& test, int at) {
      for (int d = -2; d <= 2; ++d)
        if (test(at + d)) return true;
      return false;
    };
    EXPECT_TRUE(near(darkRow, ruleY)) << "top rule at " << ruleY;
    EXPECT_FALSE(darkRow(ruleY - 8));
    EXPECT_FALSE(dark(x0 - 4, ruleY) || dark(x1 + 4, ruleY)) << "rule from " << x0 << " to " << x1;
    EXPECT_TRUE(near([&](int x) { return dark(x, ruleY + 15); }, columnX)) << "column rule at " << columnX;
    EXPECT_FALSE(dark(columnX - 12, ruleY + 15));
  }
  std::string Margins() const {
    return platform::ToGbk(list6->LabeledEdit3->text()) + "/" + platform::ToGbk(list6->LabeledEdit4->text());
  }

  std::string pdf;
};

TEST_F(TprviewPrintTest, EverySheetIsAPageAndEveryUnitStartsAtTheStartPage) {
  Select();
  list6->LabeledEdit2->setText("5");
  list6->ComboBox2->setCurrentIndex(2);  // 中间
  Print();
  ASSERT_EQ(Pages(), 4);
  EXPECT_NE(Info().find("842 x 595"), std::string::npos) << Info();
  const char* const numbers[] = {".5 .", ".6 .", ".5 .", ".6 ."};
  const char* const units[] = {"甲单位", "甲单位", "乙单位", "乙单位"};
  for (int page = 1; page <= 4; ++page) {
    const std::string text = PageText(page);
    EXPECT_NE(text.find(numbers[page - 1]), std::string::npos) << page << "\n" << platform::GbkToUtf8(text);
    EXPECT_NE(text.find(Gbk(units[page - 1])), std::string::npos) << page;
  }
  EXPECT_NE(PageText(1).find(Gbk("离退休干部人数")), std::string::npos);
  EXPECT_NE(PageText(2).find(Gbk("离退休干部经费")), std::string::npos);
  EXPECT_TRUE(prview->BitBtn9->isEnabled());
  std::filesystem::copy_file(pdf, std::string(TEST_HELPER_DIR) + "/winzur20-report-print.pdf",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(TprviewPrintTest, AUnitsLastSubTableOnTwoSheetsCountsOnBeforeTheNextUnitStartsAgain) {
  GoTo(zb(), 2);
  zb().Edit();
  zb().FieldByName(Gbk("页行数"))->SetAsInteger(2);  // three rows: two row blocks
  zb().Post();
  Select();
  list6->LabeledEdit2->setText("5");
  list6->ComboBox2->setCurrentIndex(2);
  Print();
  ASSERT_EQ(Pages(), 6);
  const char* const numbers[] = {".5 .", ".6 .", ".7 .", ".5 .", ".6 .", ".7 ."};
  for (int page = 1; page <= 6; ++page)
    EXPECT_NE(PageText(page).find(numbers[page - 1]), std::string::npos) << page;
}

TEST_F(TprviewPrintTest, TheHeadRulesStandWhereTheLayoutPutsThem) {
  Select();
  Print();
  ExpectHeadRules(1, State().FrontLeft, "winzur20-report-print.png");  // 不打印: the front margin
}

TEST_F(TprviewPrintTest, FrontAndBackPagesTakeTheirMargins) {
  Select();
  list6->ComboBox2->setCurrentIndex(3);  // 左右: odd numbers on front pages, even on back pages
  list6->LabeledEdit2->setText("5");
  Print();
  ExpectHeadRules(1, State().FrontLeft);
  ExpectHeadRules(2, State().BackLeft);
  list6->ComboBox2->setCurrentIndex(1);  // 右边: every page a back page
  Print();
  ExpectHeadRules(1, State().BackLeft);
}

TEST_F(TprviewPrintTest, A4At600DpiScalesTheLayoutAndPlacesThePageNumberLine) {
  Select();
  Print();
  EXPECT_NEAR(State().PageScale, 4.906, 0.0005);
  EXPECT_EQ(State().FooterY, 4606);
  EXPECT_EQ(State().FrontLeft, 732);
  EXPECT_EQ(State().BackLeft, 543);
  EXPECT_EQ(State().WidthBudget, 2230);
  EXPECT_EQ(State().PageHeight, 720);
  EXPECT_EQ(State().PrintKind, 0);
  EXPECT_FALSE(State().Portrait);
  EXPECT_EQ(Margins(), "31/23");

  // A resolution typed into the form serves instead of the printer's.
  list6->PrinterDpi = 300;
  Print();
  EXPECT_EQ(State().FrontLeft, 366);
  EXPECT_EQ(State().FooterY, 2303);
}

TEST_F(TprviewPrintTest, PortraitA4PrintsOnTheWholeSheetWithNarrowMargins) {
  Select();
  list6->ComboBox1->setCurrentIndex(7);  // A4 纵向
  Print();
  EXPECT_NE(Info().find("595 x 842"), std::string::npos) << Info();
  EXPECT_EQ(Pages(), 4);
  EXPECT_TRUE(State().Portrait);
  EXPECT_EQ(Margins(), "10/10");
  EXPECT_NEAR(State().PageScale, 210 * 600 / 25.4 / 1430 * 1.7, 1e-9);
  EXPECT_EQ(State().FooterY, 6661);  // 15 mm above the foot of the 297 mm sheet
  EXPECT_EQ(State().FrontLeft, 236);
  EXPECT_EQ(State().WidthBudget, 1400 + 289);
  EXPECT_EQ(State().PageHeight, 920);
}

TEST_F(TprviewPrintTest, ReportSets9And10PrintWithTenMillimetreMargins) {
  Main().settings().setNo = "9";
  Select();
  list6->ComboBox2->setCurrentIndex(0);  // 左边
  Print();
  EXPECT_EQ(State().PrintKind, 2);
  EXPECT_EQ(State().WidthBudget, 2899);
  EXPECT_EQ(State().PageHeight, 820);
  EXPECT_EQ(Margins(), "10/10");
  EXPECT_EQ(State().FrontLeft, 236);
  EXPECT_NE(Info().find("842 x 595"), std::string::npos);
  // The page number between rules; pdftotext may drop the blanks beside it.
  std::string text = PageText(1);
  std::erase(text, ' ');
  EXPECT_NE(text.find(Gbk("─1─")), std::string::npos) << platform::GbkToUtf8(text);
}

TEST_F(TprviewPrintTest, TheEmptyPaperItemKeepsThePaperPrintedBefore) {
  Select();
  list6->ComboBox1->setCurrentIndex(0);  // A3
  Print();
  EXPECT_NE(Info().find("1191 x 842"), std::string::npos) << Info();
  const double a3Scale = State().PageScale;
  list6->ComboBox1->setCurrentIndex(12);
  Print();
  EXPECT_NE(Info().find("1191 x 842"), std::string::npos) << Info();
  EXPECT_DOUBLE_EQ(State().PageScale, a3Scale);
}

TEST_F(TprviewPrintTest, CopiesGoToThePrinterUncollated) {
  Select();
  list6->LabeledEdit1->setText("3");
  Print();
  const QPrinter& printer = platform::SuitePrinter::Instance().Printer();
  EXPECT_EQ(printer.copyCount(), 3);
  EXPECT_FALSE(printer.collateCopies());
  EXPECT_EQ(Pages(), 4);  // a PDF file holds one copy
  list6->LabeledEdit1->setText("none");
  Print();
  EXPECT_EQ(printer.copyCount(), 1);
}

// A front margin that leaves the tables no width, or a margin below 0, is refused
// with a message before anything is printed; the margins stay as typed.
TEST_F(TprviewPrintTest, MarginsWithoutRoomForTheTablesAreRefused) {
  Select();
  for (const auto& [front, back] : {std::pair{"200", "23"}, std::pair{"-5", "23"}, std::pair{"31", "-1"}}) {
    SCOPED_TRACE(std::string(front) + "/" + back);
    dialogs.Clear();
    list6->SetMargins(front, back);
    Print();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].caption, Gbk("报表打印"));
    EXPECT_EQ(dialogs.Messages()[0].icon, platform::MessageIcon::Warning);
    EXPECT_EQ(Margins(), std::string(front) + "/" + back);
    EXPECT_TRUE(prview->BitBtn9->isEnabled());
  }
  // The widest margin that leaves a width prints.
  dialogs.Clear();
  list6->SetMargins("177", "23");
  Print();
  EXPECT_EQ(Pages(), 4);
  EXPECT_GT(State().WidthBudget, 0);
}

TEST_F(TprviewPrintTest, ACancelledPrinterQuestionPrintsNothing) {
  Select();
  dialogs.AnswerPrinterSetup(false);
  prview->BitBtn9Click();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(dialogs.Questions().size(), 1u);
}

// The renderer's sheets with the page number each page is drawn with.
class NumberedSheets : public RendererSheets {
 public:
  NumberedSheets(TmainData& main, PageRenderer& renderer, std::vector<int>& numbers)
      : RendererSheets(main, renderer), renderer_(renderer), numbers_(numbers) {}
  bool DrawPage(QImage& sheet, bool firstOfRun) override {
    numbers_.push_back(renderer_.state.PageNumber);
    return RendererSheets::DrawPage(sheet, firstOfRun);
  }

 private:
  PageRenderer& renderer_;
  std::vector<int>& numbers_;
};

TEST_F(TprviewPrintTest, ThePreviewShowsTheRenderersSheets) {
  Select();
  list6->LabeledEdit2->setText("5");
  list6->ComboBox2->setCurrentIndex(2);
  std::vector<int> numbers;
  prview->SetSheetSource(std::make_unique<NumberedSheets>(Main(), prview->Renderer(), numbers));
  prview->setWindowState(Qt::WindowNoState);
  prview->resize(1024, 768);
  prview->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return prview->BitBtn9->isEnabled(); }));
  EXPECT_EQ(Label(), "1/4");
  EXPECT_EQ(State().PageScale, 1);
  EXPECT_EQ(State().FooterY, 786);
  EXPECT_EQ(numbers, (std::vector<int>{5, 6, 5, 6}));  // numbered as printed
  prview->BitBtn7Click();
  EXPECT_EQ(Label(), "4/4");
  for (int k = 1; k <= 4; ++k) {
    const platform::testing::Decoded sheet = PageFile(k);
    EXPECT_EQ(sheet.width, 1200);
    EXPECT_EQ(sheet.height, 846);
    EXPECT_FALSE(sheet.progressive);
    // The head's top rule on the page image: one pixel per unit from the left edge.
    const int y = 75 + 30 + 30;  // the sheet's top, a line, half a line of 60
    int darkest = 255;
    for (int dy = -2; dy <= 2; ++dy) darkest = std::min<int>(darkest, platform::testing::Red(sheet, 300, y + dy));
    EXPECT_LT(darkest, 128) << k;
  }
  prview->BitBtn3->click();  // fitted to the window, for the screenshot
  const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-preview.png";
  EXPECT_TRUE(prview->grab().save(QString::fromStdString(path)));
  prview->BitBtn10->click();
  EXPECT_FALSE(prview->isVisible());
}

TEST_F(TprviewPrintTest, TheEntryFormsQueryPrintsWithoutThePrinterQuestion) {
  Select();
  datawhe() = DatawheState{};
  Tdatawh form(Main());
  Tcxdh number;
  form.cxdh = &number;
  number.SetMaximum(3);
  number.SetValue(2);
  form.printQuery = [&](const QueryPrintSource& query) { prview->printform(query); };
  form.mode = 2;
  form.show();
  ASSERT_TRUE(form.Button8->isEnabled());
  form.Button8->click();
  form.reject();

  EXPECT_EQ(Pages(), 1);
  const std::string text = PageText(1);
  EXPECT_NE(text.find(Gbk("离退休干部人数(第一表,第2行)")), std::string::npos) << platform::GbkToUtf8(text);
  // The units are the rows; pdftotext sets blanks between characters drawn apart.
  std::string rows = text;
  std::erase(rows, ' ');
  EXPECT_NE(rows.find(Gbk("甲单位")), std::string::npos) << platform::GbkToUtf8(text);
  EXPECT_NE(rows.find(Gbk("乙单位")), std::string::npos);
  ASSERT_EQ(dialogs.Questions().size(), 1u);  // no printer question, the report only
  const platform::MessageRequest done = dialogs.Messages().at(0);
  EXPECT_EQ(done.text, Gbk("报 表 打 印 输 出 档 完 成 !"));
  EXPECT_EQ(done.caption, Gbk("系统对话框"));
  EXPECT_EQ(done.icon, platform::MessageIcon::Question);
  EXPECT_TRUE(form.Button8->isEnabled());

  // A printer that cannot start prints nothing and says so instead of reporting
  // success.
  dialogs.Clear();
  platform::SuitePrinter::Instance().SetPdfFile(folder.Linux("missing/print.pdf"));
  form.mode = 2;
  form.show();
  form.Button8->click();
  form.reject();
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_NE(dialogs.Messages()[0].text.find(Gbk("无法写入")), std::string::npos);
  EXPECT_EQ(dialogs.Messages()[0].icon, platform::MessageIcon::Warning);
}

// The main window's rows: 报表打印 prints what the print selection chose, 打印预览
// previews what the selection chose; both leave the set's tables unfiltered.
TEST_F(TprviewPrintTest, TheMainWindowsPrintAndPreviewRows) {
  std::filesystem::create_directories(folder.Linux("public"));
  folder.WriteText("public/data.dat", Gbk("离退休(1.年报)") + "\r\n1\r\n\r\n2024\r\n" + Gbk("老干部局") + "\r\n");
  Tmain main(Main().exeDir(), 3);
  Tlist list(main.Data(), dhk);
  Tlist6 printSelection(main.Data(), dhk);
  Tprview preview(main.Data(), printSelection);
  preview.tempFolder = prview->tempFolder;
  main.listForm = &list;
  main.list6Form = &printSelection;
  main.prviewForm = &preview;
  const auto chooseUnit1 = [](QDialog* dialog) {
    Tlist* form = dynamic_cast<Tlist*>(dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->CheckListBox2->count(), 2);
    form->CheckListBox1->item(1)->setCheckState(Qt::Checked);
    form->Button5->click();
    form->Button1->click();
  };

  platform::WhenShown<QDialog>([&](QDialog* form) {
    EXPECT_EQ(form, &printSelection);
    EXPECT_EQ(platform::ToGbk(form->windowTitle()), Gbk("报表打印"));
    chooseUnit1(form);
  });
  dialogs.AnswerPrinterSetup(true);
  main.Action("TBG13")->trigger();
  EXPECT_EQ(Pages(), 2);  // unit 1's two sub-tables
  EXPECT_FALSE(main.Data().data.Filtered());
  EXPECT_FALSE(main.Data().zb.Filtered());

  platform::WhenShown<QDialog>([&](QDialog* form) {
    EXPECT_EQ(form, &list);
    EXPECT_EQ(platform::ToGbk(form->windowTitle()), Gbk("报表预览"));
    platform::WhenShown<QDialog>([&](QDialog* shown) {
      EXPECT_EQ(shown, &preview);
      EXPECT_TRUE(QTest::qWaitFor([&] { return preview.BitBtn9->isEnabled(); }));
      EXPECT_EQ(preview.PageCount, 2);
      preview.BitBtn10->click();
    });
    chooseUnit1(form);
  });
  main.Action("N13")->trigger();
  EXPECT_FALSE(preview.isVisible());
  EXPECT_FALSE(main.Data().data.Filtered());
}

}  // namespace

namespace {

// Three short sub-tables for each of two units: a sheet holds as many as fit below
// each other; a sub-table that does not fit starts the next sheet whole.
class ShortSubTablesPrintTest : public TprviewPrintTest {
 protected:
  void SetUp() override {
    TprviewPrintTest::SetUp();
    MakeSet({{1, Gbk("离退休干部人数"), 3, 3, 0}, {2, Gbk("离退休干部经费"), 3, 3, 0}, {3, Gbk("离退休干部党员"), 3, 3, 0}},
            {{1, Gbk("甲单位"), "", ""}, {2, Gbk("乙单位"), "", ""}});
    for (int table : {1, 2, 3}) {
      SetLook(table, kHeads, kStubs);
      GoTo(zb(), table);
      zb().Edit();
      zb().FieldByName(Gbk("页行数"))->SetAsInteger(10);  // shorter than a page: sheets are shared
      zb().Post();
    }
    for (int unit : {1, 2}) {
      GoTo(data(), unit);
      data().Edit();
      for (int table : {1, 2, 3})
        data().FieldByName(Gbk("表") + std::to_string(table))
            ->SetAsString(std::to_string(unit) + std::to_string(table) + ",1,2;3,4,5;6,7,8" + std::to_string(table) + ";");
      data().Post();
    }
  }
};

// A4 landscape: the unit's first two sub-tables share the first sheet, the third
// starts the second sheet whole; every unit's sheets are numbered from the start page.
TEST_F(ShortSubTablesPrintTest, EverySubTableOfEveryUnitIsPrintedWhole) {
  Select();
  list6->LabeledEdit2->setText("5");
  list6->ComboBox2->setCurrentIndex(2);  // 中间
  Print();
  ASSERT_EQ(Pages(), 4);
  struct Sheet {
    const char* unit;
    std::vector<int> tables;
    const char* number;
  };
  const Sheet sheets[] = {{"甲单位", {1, 2}, ".5."}, {"甲单位", {3}, ".6."}, {"乙单位", {1, 2}, ".5."}, {"乙单位", {3}, ".6."}};
  const char* const titles[] = {"", "离退休干部人数", "离退休干部经费", "离退休干部党员"};
  for (int page = 1; page <= 4; ++page) {
    const Sheet& sheet = sheets[page - 1];
    std::string text = PageText(page);
    // Every figure reads as one word, not letter by letter.
    std::istringstream words(text);
    std::vector<std::string> figures;
    for (std::string word; words >> word;)
      if (std::isdigit(static_cast<unsigned char>(word[0]))) figures.push_back(word);
    for (int table : sheet.tables)
      for (const std::string& figure : {std::to_string(page < 3 ? 1 : 2) + std::to_string(table), "8" + std::to_string(table)})
        EXPECT_NE(std::find(figures.begin(), figures.end(), figure), figures.end()) << figure;
    std::erase(text, ' ');
    SCOPED_TRACE("page " + std::to_string(page) + "\n" + platform::GbkToUtf8(text));
    EXPECT_NE(text.find(Gbk(sheet.number)), std::string::npos);
    for (int table = 1; table <= 3; ++table) {
      const bool here = std::find(sheet.tables.begin(), sheet.tables.end(), table) != sheet.tables.end();
      EXPECT_EQ(text.find(Gbk(titles[table])) != std::string::npos, here) << table;
      // The table's last row, down to its last figure: pdftotext leaves out what lies
      // below the sheet.
      if (here) {
        EXPECT_NE(text.find(Gbk("退休678") + std::to_string(table)), std::string::npos) << table;
      }
    }
    EXPECT_NE(text.find(Gbk("填报单位:") + Gbk(sheet.unit)), std::string::npos);
  }
  // The first sheet as a picture beside the tests, to look at.
  const std::string png = folder.Linux("sheet");
  CommandOutput("pdftoppm -r 60 -f 1 -l 1 -png -singlefile '" + pdf + "' '" + png + "'");
  std::filesystem::copy_file(png + ".png", std::string(TEST_HELPER_DIR) + "/winzur20-sub-tables-print.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(pdf, std::string(TEST_HELPER_DIR) + "/winzur20-sub-tables-print.pdf",
                             std::filesystem::copy_options::overwrite_existing);
}

// The preview's page image is shorter than the printed sheet: there each sub-table
// of this set fills a sheet of its own, drawn from the sheet's top, none cut off.
TEST_F(ShortSubTablesPrintTest, ThePreviewStartsASheetForASubTableThatDoesNotFit) {
  Select();
  prview->setWindowState(Qt::WindowNoState);
  prview->resize(1024, 768);
  prview->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return prview->BitBtn9->isEnabled(); }));
  ASSERT_EQ(prview->PageCount, 6);
  for (int k = 1; k <= 6; ++k) {
    const platform::testing::Decoded sheet = PageFile(k);
    // The head's top rule one line under the sheet's top (75), and the sheet's lower
    // part empty.
    int darkest = 255;
    for (int y = 110; y <= 140; ++y) darkest = std::min<int>(darkest, platform::testing::Red(sheet, 300, y));
    EXPECT_LT(darkest, 128) << k;
    int lowest = 255;
    for (int y = 600; y < 846; y += 2) lowest = std::min<int>(lowest, platform::testing::Red(sheet, 300, y));
    EXPECT_GT(lowest, 200) << k;
  }
  prview->BitBtn10->click();
}

}  // namespace
