// The three Word reports written from big tables of a fixture year: their paragraph
// texts against golden texts, the formats in document.xml, the stop of the unit report
// after a step, and the documents as LibreOffice and docx2txt read them.

#include "tools/compare/WordReports.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/SqlQuoting.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/documents/DocxWriter.h"
#include "platform/files/WinPath.h"
#include "platform/system/ProgramStart.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/DocxReadBack.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/ProgramWords.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/WordReportButtons.h"
#include "tools/compare/WordSelection.h"
#include "tools/cover_register/BigTableSchema.h"
#include "tools/cover_register/ToolsInstallation.h"

using platform::Gbk;

namespace tools::compare {

using cover_register::BigTableKind;
using cover_register::BigTableName;

namespace {

// One row for a big table: `lx` picks the LX table or the TX one. Only the counters listed here
// are named in the insert, so the other columns keep whatever the table gives them.
struct BigRowFixture {
  bool lx;
  const char* side;  // UTF-8
  int number;
  const char* name;  // UTF-8
  std::map<std::string, int> counters;  // UTF-8 field name → value
};

// Gives each test a fresh folder with a completed installation, rows for 2014 in both big tables
// and a ReportContext over them. Tests call the report writers with `context_` and read the result
// from a WordSelection or from the saved document. Dialogs go to `dialogs_` and status texts to
// `statuses_`, so both can be checked afterwards.
class WordReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the first Connection() call, which the first Insert makes: the inserts need the
    // installation's tables in place.
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    // The summary row has number 0 and an empty side. Its parts add up where the reports break a
    // total down: 50000 + 43456 + 30000 = 123456 present, 4 + 3 = 7 newly registered, 3000 + 2000
    // + 1550 = 6550 deceased. Keep such sums when changing a number, and update the golden texts
    // with it.
    Insert({true, "", 0, "统计汇总",
            {{"合计_本年12月底实有离休干部数", 123456}, {"合计_上年12月底离休干部总数", 130000},
             {"机关_本年12月底实有离休干部数", 50000}, {"事业_本年12月底实有离休干部数", 43456},
             {"企业_本年12月底实有离休干部数", 30000}, {"正省_总数", 12}, {"正省单项_总数", 3}, {"副省_总数", 40},
             {"副省单项_总数", 5}, {"正厅_总数", 9999}, {"副厅_总数", 1}, {"正处_总数", 20000}, {"副处_总数", 500},
             {"乡科_总数", 700}, {"其他_总数", 800}, {"合计_第一次国内革命战争", 1}, {"合计_第二次国内革命战争", 2},
             {"合计_抗日战争前期", 12500}, {"合计_抗日战争后期", 0}, {"合计_解放战争", 100000},
             {"合计_70岁至79岁", 23456}, {"合计_80岁及以上", 90000}, {"正厅_二次国内革命战争", 4},
             {"合计_本年度办理离休手续干部数", 7}, {"机关_本年度办理离休手续干部数", 4},
             {"企业_本年度办理离休手续干部数", 3}, {"合计_本年度去世离休干部数", 6550},
             {"机关_本年度去世离休干部数", 3000}, {"事业_本年度去世离休干部数", 2000}, {"企业_本年度去世离休干部数", 1550},
             {"合计_实有数与应有数之差", 5}, {"合计_中共党员", 100000}, {"离退休干部党支部数", 20}}});
    // The newly registered of 甲 and 乙, 4 + 3, make the summary's 7. The differences of the three
    // units make 2 + 3 - 1 = 4, unlike the summary's 5, so the appendix test can tell a stored
    // total from an added one.
    Insert({true, "中央党群", 3, "甲单位",
            {{"合计_本年12月底实有离休干部数", 10}, {"合计_本年度办理离休手续干部数", 4}, {"合计_实有数与应有数之差", 2}}});
    Insert({true, "地方党群", 5, "乙单位",
            {{"合计_本年12月底实有离休干部数", 20}, {"合计_本年度办理离休手续干部数", 3}, {"合计_实有数与应有数之差", 3}}});
    // With no newly registered count this unit gets no row in the first appendix table, but its
    // difference of -1 puts it into the second.
    Insert({true, "地方党群", 6, "丙单位", {{"合计_实有数与应有数之差", -1}}});
    // The TX table gets a summary row only. Here too the parts fit the totals: 80000 + 70000 +
    // 50000 = 200000 for this year and 78000 + 69000 + 43000 = 190000 for the year before.
    Insert({false, "", 0, "统计汇总",
            {{"总计_总数", 200000}, {"总计_上年末数", 190000}, {"总计_合计", 80000}, {"总计_事业", 70000},
             {"总计_企业", 50000}, {"总计_正省", 30}, {"总计_副省", 70}, {"总计_正厅", 900}, {"总计_副厅", 1100},
             {"总计_正县", 5000}, {"总计_副县", 6000}, {"总计_正科", 7000}, {"总计_副科", 8000}, {"总计_其他", 9000},
             {"机关合计_上年末数", 78000}, {"事业_上年末数", 69000}, {"企业_上年末数", 43000},
             {"中共党员_总数", 150000}, {"中共党员_合计", 60000}, {"中共党员_事业", 50000}, {"中共党员_企业", 40000}}});
    // The previous year's summary units.
    for (const char* table : {"Data6", "Data31"})
      Execute(std::string("Insert Into ") + table +
              Gbk(" (统计年度, 编号, 单位, 附表1, 表3, 表7) Values ('2013', 0, '统计汇总', '6,1,', '1,50000;', "
                  "';;70000,30000,,,,,,,,,,20000,10000;')"));
    // The reports read through the same shared connection that wrote the rows. Year and date are
    // fixed, so the texts do not depend on the day the test runs; the year must match the '2014'
    // that Insert writes.
    context_.connection = Connection();
    context_.year = "2014";
    context_.today = Gbk("2015年03月07日");
    context_.status = [this](const std::string& text) { statuses_.push_back(text); };
  }

  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  // The ASSERT returns from this function only: after a failed statement the test is marked
  // failed, but its caller goes on.
  void Execute(const std::string& sql) { ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), sql)); }
  // Builds the column list and the value list side by side, so both must grow in the same order.
  // Names and sides go between the quotes unescaped and therefore must hold no quote. The row's
  // key comes from its number, which has to differ within one table.
  void Insert(const BigRowFixture& row) {
    std::string names = Gbk("myGuid, 统计年度, 中央地方, 单位序号, 单位名称");
    std::string values = "'g" + std::to_string(row.number) + "', '2014', '" + Gbk(row.side) + "', " +
                         std::to_string(row.number) + ", '" + Gbk(row.name) + "'";
    for (const auto& [field, value] : row.counters) {
      names += ", " + Gbk(field);
      values += ", " + std::to_string(value);
    }
    Execute("Insert Into " + BigTableName(row.lx ? BigTableKind::LX : BigTableKind::TX) + " (" + names + ") Values (" +
            values + ")");
  }

  // The body's paragraph texts, UTF-8, one a line; a table is "[table]".
  static std::string BodyText(const WordSelection& selection) {
    std::string text;
    for (const auto& block : selection.Document().body) {
      if (const auto* paragraph = std::get_if<platform::DocxParagraph>(&block)) {
        // A run with a page break counts as "[page]" and its own text is left out. A paragraph
        // without runs leaves a bare line end, which is how blank lines show up in the golden
        // texts.
        for (const auto& run : paragraph->runs) text += run.pageBreak ? "[page]" : platform::GbkToUtf8(run.text);
      } else {
        text += "[table]";
      }
      text += "\n";
    }
    return text;
  }
  static std::string Golden(const std::string& name) {
    std::ifstream in(std::string(COMPARE_GOLDEN_DIR) + "/" + name);
    std::stringstream text;
    // A golden file that cannot be opened gives an empty string, so the comparison with the body
    // text fails.
    text << in.rdbuf();
    return text.str();
  }
  // Saves under the test's folder and returns the Windows path. It uses EXPECT because a function
  // that returns a value cannot hold an ASSERT; the path comes back even when writing failed.
  std::string Written(const WordSelection& selection, const std::string& name) {
    const std::string path = folder_.Win(name);
    EXPECT_TRUE(platform::WriteDocx(selection.Document(), path));
    return path;
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  // Members are built in the order they are declared: this one needs `dialogs_` before it, and
  // `global_` below needs `folder_`.
  platform::ScopedDialogService use_{dialogs_};
  tools::CGlobalVariant global_{folder_.Win("") + "\\"};
  ReportContext context_;
  std::vector<std::string> statuses_;
};

TEST_F(WordReportsTest, TheThreeDocumentsSayWhatTheGoldenTextsSay) {
  // `note` takes two writers one after the other, the note first and then its appendices, because
  // the third golden text covers both as one document.
  WordSelection units, figures, note;
  WriteUnitReport(units, context_);
  WriteMainFigures(figures, context_);
  WriteSummaryNote(note, context_);
  WriteSummaryAppendices(note, context_);
  EXPECT_TRUE(dialogs_.Questions().empty());
  EXPECT_EQ(BodyText(units), Golden("word-report-1.txt"));
  EXPECT_EQ(BodyText(figures), Golden("word-report-2.txt"));
  EXPECT_EQ(BodyText(note), Golden("word-report-3.txt"));
  EXPECT_EQ(statuses_.back(), Gbk("完成"));
}

TEST_F(WordReportsTest, TheDocumentXmlCarriesEachStylesFormatAndTheAppendixTables) {
  WordSelection figures, note;
  WriteMainFigures(figures, context_);
  WriteSummaryNote(note, context_);
  WriteSummaryAppendices(note, context_);
  const auto two = platform::tests::ReadDocx(Written(figures, "2.docx"));
  const auto three = platform::tests::ReadDocx(Written(note, "3.docx"));

  // The first run of the body whose text starts with `text` (GBK).
  const auto runOf = [](const auto& read, const std::string& text) -> platform::tests::ReadRun {
    for (const auto& paragraph : read.paragraphs)
      for (const auto& run : paragraph.runs)
        if (run.text.starts_with(text)) return run;
    // A text that is not found is recorded as a failure and an empty run is returned, so the
    // remaining cases are still checked.
    ADD_FAILURE() << platform::GbkToUtf8(text);
    return {};
  };
  struct RunCase {
    int document;
    const char* text;  // UTF-8, a piece of the run
    const char* eastAsia;
    // Font sizes are in half-points as document.xml writes them: "44" is 22 pt, "34" is 17 pt and
    // "30" is 15 pt.
    const char* size;
    bool bold;
    const char* color;  // "" black
  };
  const std::vector<RunCase> runs = {
      {2, "2014年全国离退休干部统计主要数据", "方正小标宋简体", "44", true, ""},
      {2, "全国离休干部总数为", "黑体", "34", true, ""},
      {2, "    截至2014年底，", "仿宋_GB2312", "34", false, ""},
      {2, "    分布情况", "楷体_GB2312", "34", true, ""},
      {2, "（见图1）。", "楷体_GB2312", "34", false, ""},
      {2, "图1", "仿宋_GB2312", "34", false, ""},
      {3, "原因是各省", "仿宋_GB2312", "34", false, "FF0000"},
      // A red run keeps the colour the writer before it left; the red it sets is typed
      // by the line after it, which then sets its own black.
      {3, "    离休干部党员比上年减少", "仿宋_GB2312", "34", false, ""},
      {3, "退休干部党员比上年增加", "仿宋_GB2312", "34", false, ""},
      {3, "附件一：", "仿宋_GB2312", "30", false, ""},
      {3, "2014年离休干部差数情况统计表", "华文中宋", "44", true, ""},
      {3, "注：差数＝", "仿宋_GB2312", "30", false, ""},
  };
  for (const RunCase& c : runs) {
    const auto run = runOf(c.document == 2 ? two : three, Gbk(c.text));
    EXPECT_EQ(run.eastAsia, Gbk(c.eastAsia)) << c.text;
    EXPECT_EQ(run.ascii, "Times New Roman") << c.text;
    EXPECT_EQ(run.size, c.size) << c.text;
    EXPECT_EQ(run.bold, c.bold) << c.text;
    // An explicit 000000 and no colour at all both count as black, since they look the same in the
    // document.
    EXPECT_EQ(run.color == "000000" ? "" : run.color, c.color) << c.text;
  }

  // The ASSERTs on sizes guard the indexing after them: a missing table or row ends the test
  // instead of being read out of range.
  ASSERT_EQ(three.tables.size(), 2u);
  const auto& first = three.tables[0];
  EXPECT_EQ(first.gridWidths, (std::vector<std::string>{"1200", "5000", "2400"}));
  // 序号/合计, the central subtotal and its unit, the empty row, the local subtotal and its unit.
  ASSERT_EQ(first.rows.size(), 6u);
  EXPECT_EQ(first.rows[0][2].Text(), "7");
  EXPECT_EQ(first.rows[1][1].Text(), Gbk("小计（中央）"));
  EXPECT_EQ(first.rows[2][1].Text(), Gbk("甲单位"));
  EXPECT_EQ(first.rows[3][1].Text(), "");
  // The local subtotal is 3 from 乙 alone. Numbering starts again on each side, so 乙 is number 1 in
  // the row below although its unit number is 5.
  EXPECT_EQ(first.rows[4][2].Text(), "3");
  EXPECT_EQ(first.rows[5][0].Text(), "1");
  EXPECT_EQ(first.rows[5][1].paragraphs[0].alignment, "left");
  const auto& second = three.tables[1];
  EXPECT_EQ(second.gridWidths, (std::vector<std::string>{"600", "3600", "900", "900", "900", "900", "900"}));
  for (const auto* table : {&first, &second})
    for (const char* edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
      EXPECT_EQ(table->borders.at(edge), "single") << edge;
  EXPECT_EQ(second.rows[0][2].Text(), Gbk("2014年接收"));
  EXPECT_EQ(second.rows[0][5].Text(), Gbk("2013年重统"));
  EXPECT_EQ(second.rows[0][0].paragraphs[0].line, "400");
  EXPECT_EQ(second.rows[0][0].paragraphs[0].lineRule, "exact");
  // 汇总合计 spans the first two columns; the local side lists 乙 (3) and 丙 (-1).
  EXPECT_EQ(second.rows[1][0].span, "2");
  EXPECT_EQ(second.rows[1][0].Text(), Gbk("汇总合计"));
  EXPECT_EQ(second.rows[1][5].Text(), "5");
  ASSERT_EQ(second.rows.size(), 8u);
  // The local subtotal adds its units, 3 + (-1) = 2. Its first two cells are not merged, so the
  // last column is cell 6 here.
  EXPECT_EQ(second.rows[5][6].Text(), "2");
  EXPECT_EQ(second.rows[6][1].Text(), Gbk("乙单位"));
  EXPECT_EQ(second.rows[7][6].Text(), "-1");
}

TEST_F(WordReportsTest, AStopDuringTheUnitReportEndsItAfterThatStepWithTheFontAndStatusStillSet) {
  int steps = 0;
  // The first unit takes 11 steps, so step 14 is the third of the next one. The hook answers true
  // just once; the count staying at 14 shows that the report does not call it again after the
  // stop.
  context_.stepThenStopped = [&steps] { return ++steps == 14; };  // the 3rd step of the second unit
  WordSelection units;
  WriteUnitReport(units, context_);
  EXPECT_EQ(steps, 14);
  const std::string text = BodyText(units);
  EXPECT_NE(text.find("乙单位离休干部情况\n\n"), std::string::npos);
  // The search starts at 乙单位 because the unit before it, written in full, may hold the same
  // section heading.
  EXPECT_EQ(text.find("一、离休干部总数与分布", text.find("乙单位")), std::string::npos);
  EXPECT_EQ(statuses_.back(), Gbk("完成"));
  const auto read = platform::tests::ReadDocx(Written(units, "1.docx"));
  // The western font has to be on the runs of a stopped report too, so the stop skips the
  // remaining units but not the formatting at the end.
  for (const auto& paragraph : read.paragraphs)
    for (const auto& run : paragraph.runs) EXPECT_EQ(run.ascii, "Times New Roman");
}

TEST_F(WordReportsTest, LibreOfficeAndDocx2TxtReadTheDocuments) {
  if (!platform::tests::LibreOfficeInstalled() || !platform::tests::Docx2TxtInstalled())
    GTEST_SKIP() << "LibreOffice or docx2txt is not installed";
  WordSelection units, figures, note;
  WriteUnitReport(units, context_);
  WriteMainFigures(figures, context_);
  WriteSummaryNote(note, context_);
  WriteSummaryAppendices(note, context_);
  Written(units, "word-report-1.docx");
  Written(figures, "word-report-2.docx");
  Written(note, "word-report-3.docx");
  std::vector<std::string> linux;
  // The outside programs take Linux paths, so the names are turned into these rather than using
  // the Windows paths that Written returns.
  for (const char* name : {"word-report-1.docx", "word-report-2.docx", "word-report-3.docx"})
    linux.push_back(folder_.Linux(name));
  platform::tests::ConvertAndKeep(linux, {"word-report-1.pdf", "word-report-2.pdf", "word-report-3.pdf"},
                                  folder_.Path());
  EXPECT_NE(platform::tests::Docx2TxtText(linux[0]).find("甲单位离休干部情况"), std::string::npos);
  // 123456 from the summary row is shown as 12.3万.
  EXPECT_NE(platform::tests::Docx2TxtText(linux[1]).find("全国离休干部总数为12.3万人"), std::string::npos);
  const std::string noteText = platform::tests::Docx2TxtText(linux[2]);
  EXPECT_NE(noteText.find("汇总表情况说明"), std::string::npos);
  EXPECT_NE(noteText.find("小计（地方）"), std::string::npos);
  // Page 1 of document 1, to be looked at.
  const std::string png = std::string(TEST_HELPER_DIR) + "/word-report-1";
  // With -singlefile pdftoppm adds no page number to the name, so the picture is exactly `png`
  // plus ".png". The PDF is read from TEST_HELPER_DIR, where the conversion has to have kept it.
  platform::tests::CommandOutput("pdftoppm -png -r 60 -singlefile -f 1 -l 1 '" + std::string(TEST_HELPER_DIR) +
                                 "/word-report-1.pdf' '" + png + "'");
  EXPECT_TRUE(std::filesystem::exists(png + ".png"));
}

// The window the buttons drive, as a record of what they did to it.
struct FakeReportWindow {
  // The first callback switches every button, the LX one included; the second switches the LX
  // button alone. A report that disables all and then enables LX thus leaves `enabled` false and
  // `lxEnabled` true. The callbacks hold `this`, so the window must outlive the buttons built on
  // it and stay in place.
  bool enabled = true, lxEnabled = true;
  std::string caption = Gbk("分地区离休情况");
  std::vector<std::string> statuses;
  // Runs inside the report each time the buttons let the window handle its waiting events, so a
  // test can click in the middle of a report.
  std::function<void()> pending;
  WordReportButtons::Window Window() {
    return {[this](bool on) { enabled = lxEnabled = on; }, [this](bool on) { lxEnabled = on; },
            [this] { return caption; }, [this](const std::string& text) { caption = text; },
            [this](const std::string& text) { statuses.push_back(text); },
            [this] {
              if (pending) pending();
            }};
  }
};

// Adds what the buttons touch outside the window: the folder for temporary files, the program that
// opens a document and the check whether there is one. All three are process-wide, so SetUp keeps
// the former values and TearDown puts them back.
class WordReportButtonsTest : public WordReportsTest {
 protected:
  void SetUp() override {
    WordReportsTest::SetUp();
    // The reports' folders are made in the test's own temporary folder.
    const char* temp = std::getenv("TMPDIR");
    // An unset TMPDIR is kept apart from an empty one, so that TearDown can unset it again.
    if (temp) oldTemp_ = temp;
    ::setenv("TMPDIR", folder_.Path().c_str(), 1);
    previous_ = platform::SetDocumentOpener([this](const std::string& path) {
      opened_.push_back(path);
      return true;
    });
    previousCheck_ = platform::SetDocumentProgramCheck([this](const std::string& mediaType) {
      checked_.push_back(mediaType);
      return hasProgram_;
    });
  }
  // The handlers set in SetUp hold `this` and must be gone before the fixture is destroyed.
  void TearDown() override {
    platform::SetDocumentOpener(previous_);
    platform::SetDocumentProgramCheck(previousCheck_);
    if (oldTemp_)
      ::setenv("TMPDIR", oldTemp_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

  std::optional<std::string> oldTemp_;
  platform::DocumentOpener previous_;
  platform::DocumentProgramCheck previousCheck_;
  std::vector<std::string> opened_;
  std::vector<std::string> checked_;
  bool hasProgram_ = true;
  FakeReportWindow window_;
};

TEST_F(WordReportButtonsTest, AClickOnStopThroughTheStepHookEndsTheUnitReportAfterThatStep) {
  WordReportButtons buttons(Connection(), "2014", window_.Window());
  int steps = 0;
  bool duringReport = false;
  // The click comes from within the first click's report. The inner call sets the stop flag,
  // restores the caption and enables the buttons at once; the outer call then sees the flag, ends
  // the report and clears it. Steps other than the third return early, and the final count of 3
  // shows that no step followed the stop.
  window_.pending = [&] {
    if (++steps != 3) return;
    duringReport = window_.caption == Gbk("停止") && !window_.enabled && window_.lxEnabled;
    buttons.btn_Word_LXClick();  // the user's click on "停止"
    EXPECT_TRUE(buttons.StopFlag());
    EXPECT_EQ(window_.caption, Gbk("分地区离休情况"));
    EXPECT_TRUE(window_.enabled);
  };
  buttons.btn_Word_LXClick();
  EXPECT_TRUE(duringReport);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(buttons.StopFlag());
  EXPECT_EQ(window_.caption, Gbk("分地区离休情况"));
  EXPECT_TRUE(window_.enabled);
  EXPECT_EQ(window_.statuses.back(), Gbk("完成"));
  // Saved as Y + caption in a folder of its own, and opened.
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], buttons.LastDocument());
  EXPECT_TRUE(opened_[0].ends_with("\\" + Gbk("2014分地区离休情况.docx"))) << opened_[0];
  const auto read = platform::tests::ReadDocx(opened_[0]);
  ASSERT_GE(read.paragraphs.size(), 3u);
  EXPECT_EQ(read.paragraphs[0].Text(), Gbk("统计汇总离休干部情况"));
  EXPECT_TRUE(read.paragraphs[2].runs.empty());  // stopped after the blank line
  EXPECT_EQ(read.paragraphs[0].runs[0].ascii, "Times New Roman");

  // The next reports go into folders of their own.
  buttons.btn_Word_SimpleClick();
  buttons.btn_Word_DescriptionClick();
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_NE(opened_[1], opened_[0]);
  EXPECT_TRUE(opened_[2].ends_with(Gbk("2014汇总表说明.docx")));
  EXPECT_TRUE(window_.enabled);
}

// Dropping a big table makes the report that reads it fail. The document is saved and opened all
// the same, but the buttons are not set back: after the LX report the caption still reads 停止 and
// only the LX button is enabled.
TEST_F(WordReportButtonsTest, AFailedReportIsStillSavedAndOpenedAndLeavesTheButtonsAsItHadThem) {
  Execute(Gbk("Drop Table 大数表_退休"));
  WordReportButtons buttons(Connection(), "2014", window_.Window());
  buttons.btn_Word_SimpleClick();
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_FALSE(window_.enabled);
  ASSERT_EQ(opened_.size(), 1u);

  Execute(Gbk("Drop Table 大数表_离休"));
  // The failed report before left this false. Setting it true makes the check below show what the
  // second click did.
  window_.enabled = true;
  buttons.btn_Word_LXClick();
  EXPECT_EQ(window_.caption, Gbk("停止"));
  EXPECT_FALSE(window_.enabled);
  EXPECT_TRUE(window_.lxEnabled);
  EXPECT_EQ(opened_.size(), 2u);
}

// A document that is saved but not shown is named with its folder, in the status bar
// and in an error box, whether the desktop has no program for it or its opener failed.
TEST_F(WordReportButtonsTest, ADocumentNoProgramOpensIsNamedWithItsFolder) {
  // In the first case `opens` is true, yet nothing may be opened: without a program the opener is
  // not called. In the second it is called once and answers false.
  struct Case {
    const char* what;
    bool hasProgram, opens;
    const char* reason;  // UTF-8
  } cases[] = {
      {"no program for .docx", false, true, "本机没有打开 Word 文档（.docx）的程序"},
      {"the opener failed", true, false, "但未能打开它"},
  };
  for (const Case& c : cases) {
    hasProgram_ = c.hasProgram;
    // Takes the place of the opener from SetUp. The handler returned here is dropped, because
    // `previous_` already holds the one TearDown restores.
    platform::SetDocumentOpener([&](const std::string& path) {
      opened_.push_back(path);
      return c.opens;
    });
    // Messages, opened paths and statuses are emptied for each case, so the counts below belong to
    // that case alone.
    dialogs_.Clear();
    opened_.clear();
    window_.statuses.clear();
    WordReportButtons buttons(Connection(), "2014", window_.Window());
    buttons.btn_Word_SimpleClick();
    // The user is shown the Linux path, in GBK; the same path serves to check that the file
    // exists.
    const std::string file = platform::WinPathToLinux(buttons.LastDocument());
    EXPECT_TRUE(std::filesystem::exists(file)) << c.what;
    EXPECT_EQ(opened_.size(), c.hasProgram ? 1u : 0u) << c.what;
    ASSERT_EQ(dialogs_.Messages().size(), 1u) << c.what;
    const std::string text = dialogs_.Messages()[0].text;
    EXPECT_EQ(platform::tests::NotInProgramWords(text, platform::Utf8ToGbk(file)), "") << c.what;
    EXPECT_NE(platform::GbkToUtf8(text).find(c.reason), std::string::npos) << c.what << ": " << platform::GbkToUtf8(text);
    ASSERT_FALSE(window_.statuses.empty());
    EXPECT_NE(window_.statuses.back().find(platform::Utf8ToGbk(file)), std::string::npos) << c.what;
    // Unlike a report that fails, one that is merely not shown gives the buttons back.
    EXPECT_TRUE(window_.enabled);
  }
  EXPECT_EQ(checked_.back(), platform::kDocxMediaType);
}

}  // namespace
}  // namespace tools::compare
