// The .BDY text: counts taken from a definition, the lines a section keeps, a row
// written and read back, texts read twice, a file cut short and a file without any
// definition.
#include "stats/BdyText.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"

using namespace stats;
using platform::Gbk;

namespace {

// Literals here are UTF-8 while the reader works on GBK bytes, so the text is converted before it
// is split.
std::vector<std::string> Lines(const std::string& utf8) { return SplitBdyLines(Gbk(utf8)); }

TEST(BdyText, CountsOfADefinition) {
  struct Case {
    const char* name;
    const char* text;  // UTF-8
    int dataRows, dataColumns, appendixColumns, pageRows;
  };
  // The expected counts follow from the lines. Only light bars count: the first case has seven │
  // beside one ┃, and its first stub line has two crosses, so 7 + 1 - 2 = 6 columns. In "three
  // stub lines" the cross on the third line does not count: 3 + 1 - 1 = 3. Without stub lines the
  // bars stand alone, as in the last two cases. Stub lines give (lines - 1) / 2 rows: 21 give 10,
  // 3 give 1 and 2 give 0.
  const Case kCases[] = {
      {"seven bars less two crosses", ".宾栏\n┃a│b│c│d│e│f│g│\n.主栏\n──┼──┼──\n│x\n.结束\n", 0, 6, 0, 0},
      {"21 stub lines", ".主栏\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n", 10, 1, 0, 0},
      {"empty stubs take the page rows", ".页行数\n 25 \n.主栏\n\n   \n.页栏数\n7\n", 25, 0, 0, 25},
      {"three stub lines", ".宾栏\n│a│b│\n.主栏\n┼\n│\n┼\n", 1, 3, 0, 0},
      {"three marks in the remark", ".注释\n补充<资料\n<<\n", 0, 0, 3, 0},
      {"a page size that is not a number", ".页行数\n2x\n.主栏\n", 0, 0, 0, 0},
      {"lines after the end are not read", ".宾栏\n│a│\n.结束\n.宾栏\n│a│b│c│\n", 0, 2, 0, 0},
      {"a section ends at any line starting with a dot", ".宾栏\n│a│\n.其他\n│a│b│c│\n", 0, 2, 0, 0},
  };
  for (const Case& c : kCases) {
    const std::optional<BdyRow> row = ParseBdyLines(Lines(c.text));
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->dataRows, c.dataRows) << c.name;
    EXPECT_EQ(row->dataColumns, c.dataColumns) << c.name;
    EXPECT_EQ(row->appendixColumns, c.appendixColumns) << c.name;
    EXPECT_EQ(row->pageRows, c.pageRows) << c.name;
  }
}

TEST(BdyText, SectionsDropBlankLinesAndTrailingBlanksOutsideBoxLines) {
  const std::optional<BdyRow> row =
      ParseBdyLines(Lines("前言\n  .表名  \n  标题  \n\n\t\n.宾栏\n│a │   \n── \n 文字   \n.算法\nx=1\r\n"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Text(BdySection::Title), Gbk("  标题"));
  // Box lines keep their trailing blanks, the text line loses them but keeps its leading one, and
  // kept lines are joined by CR LF.
  EXPECT_EQ(row->Text(BdySection::Heads), Gbk("│a │   \r\n── \r\n 文字"));
  EXPECT_EQ(row->Text(BdySection::Formulas), "x=1");
  EXPECT_EQ(row->Text(BdySection::Stubs), "");
  EXPECT_EQ(BdyTrimLine(Gbk("a  \t ")), "a");
  // Matches do not overlap: "aa" is found at 0 and 2, and the last "a" is left over.
  EXPECT_EQ(CountOccurrences("aa", "aaaaa"), 2);
}

TEST(BdyText, ATextWithoutKeywordsHoldsNoDefinition) {
  EXPECT_FALSE(ParseBdyLines({}));
  // The end keyword comes first, so the title section after it is not reached.
  EXPECT_FALSE(ParseBdyLines(Lines("just text\n.结束\n.表名\nlate\n")));
  EXPECT_FALSE(ParseBdyLines(Lines(".表名x\n")));
}

TEST(BdyText, LinesEndAtLineFeedsOnly) {
  // A CR is dropped only directly before a line feed; one inside a line, or at the end of a text
  // without a final line feed, stays.
  EXPECT_EQ(SplitBdyLines("a\r\nb\rc\n\nd\r"), (std::vector<std::string>{"a", "b\rc", "", "d\r"}));
  EXPECT_TRUE(SplitBdyLines("").empty());
  const std::optional<BdyRow> row = ParseBdyLines(SplitBdyLines(Gbk(".宾栏\n│a│ \r")));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Text(BdySection::Heads), Gbk("│a│ \r"));
}

TEST(BdyText, AFileCutShortReadsToItsEnd) {
  const std::string whole = Gbk(".表名\n标题\n.主栏\n一\n二\n三");
  const std::optional<BdyRow> cutInCharacter = ParseBdyLines(SplitBdyLines(whole.substr(0, whole.size() - 1)));
  ASSERT_TRUE(cutInCharacter);
  // The cut leaves the first byte of the last two-byte character, which still makes a third stub
  // line, hence (3 - 1) / 2 = 1 row below.
  EXPECT_EQ(cutInCharacter->Text(BdySection::Stubs), Gbk("一\r\n二\r\n") + whole.substr(whole.size() - 2, 1));
  EXPECT_EQ(cutInCharacter->dataRows, 1);
  // Nine bytes are the six of the keyword line and one and a half title characters.
  const std::optional<BdyRow> cutInKeyword = ParseBdyLines(SplitBdyLines(whole.substr(0, 9)));
  ASSERT_TRUE(cutInKeyword);
  EXPECT_EQ(cutInKeyword->Text(BdySection::Title), whole.substr(6, 3));
}

// A random text as an import leaves it: lines without blanks at their ends (box lines
// may keep them), none empty, none starting with "."; GBK, box characters and bytes
// that are not GBK.
std::string RandomImportedText(std::mt19937& random) {
  // A stray \x81 or \xa9 can pair with the byte that follows it, and \xa9 is also the first byte
  // of the box characters.
  static const std::vector<std::string> kPieces = {
      Gbk("│"), Gbk("─"), Gbk("┼"), Gbk("表"), "<", "a", " ", "  ", ".", "\x81", "\xff", "\xa9", "9", Gbk("第"), "\r"};
  std::string text;
  const int lines = static_cast<int>(random() % 4);
  for (int i = 0; i < lines; ++i) {
    std::string line;
    const int pieces = 1 + static_cast<int>(random() % 8);
    for (int p = 0; p < pieces; ++p) line += kPieces[random() % kPieces.size()];
    line = BdyTrimLine(line);
    // A line starting with a dot would end its section when read back, and an empty one would be
    // dropped; the "x" prevents both.
    if (line.empty() || line.front() == '.') line = "x" + line;
    text += (i > 0 ? "\r\n" : "") + line;
  }
  return text;
}

TEST(BdyText, RowsWrittenAndReadBackAreTheSameRowAndASecondReadChangesNothing) {
  std::mt19937 random(20);
  for (int round = 0; round < 300; ++round) {
    BdyRow row;
    for (size_t i = 0; i < kBdySectionCount; ++i) row.texts[i] = RandomImportedText(random);
    // Page sizes travel as the numbers set below, and reading leaves these two texts empty, so
    // they must be empty here for the texts to compare equal.
    row.Text(BdySection::PageRows).clear();
    row.Text(BdySection::PageColumns).clear();
    row.pageRows = static_cast<int>(random() % 70);
    row.pageColumns = static_cast<int>(random() % 70);
    const std::optional<BdyRow> first = ParseBdyLines(WriteBdyLines(row));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->texts, row.texts) << round;
    EXPECT_EQ(first->pageRows, row.pageRows);
    EXPECT_EQ(first->pageColumns, row.pageColumns);
    const std::optional<BdyRow> second = ParseBdyLines(SplitBdyLines(platform::JoinTextLines(WriteBdyLines(*first))));
    ASSERT_TRUE(second);
    // The comparison is with the first read, not with the built row, whose counts were never
    // derived from its texts.
    EXPECT_EQ(*second, *first) << round;
  }
}

TEST(BdyText, TheWrittenFormListsEverySectionInOrderAndEnds) {
  BdyRow row;
  row.Text(BdySection::Title) = "T";
  row.pageRows = 12;
  const std::vector<std::string> lines = WriteBdyLines(row);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], Gbk(".表名"));
  EXPECT_EQ(lines[1], "T");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], Gbk(".宾栏"));
  EXPECT_EQ(lines.back(), Gbk(".结束"));
  EXPECT_EQ(lines[lines.size() - 2], "");
  const auto pageRows = std::find(lines.begin(), lines.end(), Gbk(".页行数"));
  ASSERT_NE(pageRows, lines.end());
  // The number comes from the pageRows field, since the section's text was left empty.
  EXPECT_EQ(*(pageRows + 1), "12");
}

}  // namespace
