// The files of a submission medium: the names built from the system number, the
// manifest's lines, the set numbers a manifest line may give, the cell text of DOS
// files and the structure of a submission table.
#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/text/Gbk.h"
#include "stats/DosCellText.h"
#include "stats/ExchangeLists.h"
#include "stats/ExchangeNames.h"
#include "stats/MediumWriter.h"
#include "stats/SubmissionManifest.h"
#include "stats/SubmissionTable.h"
#include "stats/tests/DbaseFileFixture.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// The expected values drop the hundred of a three-digit system number, so "105" gives "5" and
// "100" gives "0". The second value differs from the first for 6 and 31 alone, which become 4 and
// 30. "61" stays "61", so the whole number is compared and not a digit of it. Text that is no
// number passes unchanged.
TEST(ExchangeNamesTest, FileAndDosNumbersOfSystemNumbers) {
  struct Case {
    const char* system;
    const char* n;
    const char* m;
  };
  const Case cases[] = {
      {"105", "5", "5"}, {"100", "0", "0"}, {"9", "9", "9"},   {"6", "6", "4"},    {"31", "31", "30"},
      {"61", "61", "61"}, {"106", "6", "4"}, {"131", "31", "30"}, {"", "", ""}, {"x", "x", "x"},
  };
  for (const Case& c : cases) {
    const ExchangeNames names("C:\\w\\", "A:", c.system);
    EXPECT_EQ(names.n(), c.n) << c.system;
    EXPECT_EQ(names.m(), c.m) << c.system;
  }
}

// With system 105 the submitted manifest keeps the full number and the received one uses 5, so the
// two do not overwrite each other in the public folder.
TEST(ExchangeNamesTest, PathsOnTheMediumAndInTheProgramFolder) {
  const ExchangeNames names("C:\\w\\", "A:", "105");
  EXPECT_EQ(names.SubmittedManifest(), "C:\\w\\public\\sbtb105.dat");
  EXPECT_EQ(names.ReceivedManifest(), "C:\\w\\public\\sbtb5.dat");
  EXPECT_EQ(names.MediumManifest(), "A:\\sbtb5.dat");
  EXPECT_EQ(names.MediumTableBase(12), "A:\\dat5\\sb12");
  EXPECT_EQ(names.TempTableBase(12), "C:\\w\\temp\\sb12");
  EXPECT_EQ(names.MediumDosFile(3, "7b.dbf"), "A:\\3\\7b.dbf");
  EXPECT_EQ(ExchangeNames("C:\\w\\", "D:\\up\\", "6").MediumDosSets(), "D:\\up\\tb4.dbf");
  EXPECT_EQ(ExchangeNames("C:\\w\\", "A:", "31").LocalDosSets(), "C:\\w\\public\\tb30.dbf");
  EXPECT_EQ(ExchangeNames("C:\\w\\", "A:", "31").InstalledDosSets(), "C:\\w\\public\\zur30.dbf");
}

// A set number is the run of digits before the first dot, at most 32767. The value counts and not
// its length: "000000012.x" gives 12, while "32768.x" gives nothing. A sign, a space, a letter or
// a missing dot gives nothing too, so path text such as "..\..\x.y" never becomes part of a file
// name.
TEST(ExchangeNamesTest, SetNumbersOfManifestLines) {
  struct Case {
    const char* line;
    std::optional<int> set;
  };
  const Case cases[] = {
      {"5.name", 5},        {"05.x", 5},          {"0.x", 0},          {"32767.x", 32767}, {"32768.x", {}},
      {"000000012.x", 12},  {"abc", {}},          {"5", {}},           {"", {}},           {"..\\..\\x.y", {}},
      {"-5.x", {}},         {"5 .x", {}},         {" 5.x", {}},        {"1a.x", {}},       {"99999999999.x", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ExchangeSetNumberOfItem(c.line), c.set) << c.line;
}

// The order is fixed: unit, reporter, telephone, then one line per set. The last line ends in CR
// LF as well.
TEST(SubmissionManifestTest, LinesEndInCrLfAndReadBack) {
  SubmissionManifest manifest{Gbk("3.第三局"), Gbk("张三"), "123", {Gbk("1.甲"), Gbk("2.乙")}};
  EXPECT_EQ(manifest.Bytes(), Gbk("3.第三局\r\n张三\r\n123\r\n1.甲\r\n2.乙\r\n"));
  const SubmissionManifest back = SubmissionManifest::Parse(manifest.Bytes());
  EXPECT_EQ(back.unit, manifest.unit);
  EXPECT_EQ(back.reporter, manifest.reporter);
  EXPECT_EQ(back.phone, manifest.phone);
  EXPECT_EQ(back.sets, manifest.sets);
}

// Sets start at the fourth line, so a shorter text parses to an empty list instead of failing.
TEST(SubmissionManifestTest, ThreeLinesOrFewerListNoSet) {
  for (const char* bytes : {"u\r\nr\r\np\r\n", "u\r\nr\r\np", "u\n", ""}) {
    const SubmissionManifest manifest = SubmissionManifest::Parse(bytes);
    EXPECT_TRUE(manifest.sets.empty()) << bytes;
  }
  // LF alone also ends a line, and the final line end adds no empty set after "5.x".
  EXPECT_EQ(SubmissionManifest::Parse("u\nr\np\n5.x\n").sets, std::vector<std::string>{"5.x"});
}

// The summary unit 0 gets the organisation's name in front, since its own line would not tell
// whose summary it is. A line without a name after the dot gives no value.
TEST(SubmissionManifestTest, FirstLineOfEachSubmission) {
  const std::string org = Gbk("某局");
  EXPECT_EQ(SingleSubmissionUnitLine(Gbk("0.统计汇总"), org), Gbk("某局(统计汇总)"));
  EXPECT_EQ(SingleSubmissionUnitLine(Gbk("3.三处"), org), Gbk("3.三处"));
  EXPECT_EQ(SingleSubmissionUnitLine("3.", org), std::nullopt);
  EXPECT_EQ(BatchSubmissionUnitLine(org), Gbk("某局（套表数据批量报盘）"));
}

// The end mark follows each record, the last included, so two rows give two semicolons and no
// record gives an empty text.
TEST(DosCellTextTest, RecordsBecomeCellText) {
  EXPECT_EQ(DosCellText({"1,2", "3,4"}, kDosRowEnd), "1,2;3,4;");
  EXPECT_EQ(DosCellText({"5,6"}, kDosAppendixEnd), "5,6,");
  EXPECT_EQ(DosCellText({}, kDosRowEnd), "");
}

// DOS files as the reader meets them: whole ones, and the ones that count as missing.
TEST(DosCellTextTest, FilesReadWholeOrNotAtAll) {
  using fixtures::DbaseFile;
  platform::TempTestFolder folder;
  const std::vector<fixtures::DbaseField> fields = {{"HH", 2}, {"L1", 4}, {"L2", 4}};
  // The second record carries the fixture's flag and padded values, yet its cells are expected as
  // "3,4". The HH column does not appear in the text.
  const std::string whole = DbaseFile(fields, {{{"1", "1", "2"}}, {{"2", " 3", "4 "}, true}});
  struct Case {
    const char* name;
    std::string bytes;
    // No value means the file counts as missing; an empty string means a readable file without
    // records.
    std::optional<std::string> text;
  };
  std::string memo = whole;
  memo[0] = '\x83';
  // A dBase header with three fields takes 32 + 3 * 32 + 1 = 129 bytes, so 40 bytes end inside the
  // first field's description. A record takes 1 + 2 + 4 + 4 = 11 bytes, so dropping 6 from the end
  // cuts into the last one.
  const Case cases[] = {
      {"whole", whole, "1,2;3,4;"},
      {"no records", DbaseFile(fields, {}), ""},
      {"with memo", memo, std::nullopt},
      {"cut header", whole.substr(0, 40), std::nullopt},
      {"short records", whole.substr(0, whole.size() - 6), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    folder.WriteText("f.dbf", c.bytes);
    EXPECT_EQ(ReadDosCellText(folder.Win("f.dbf"), kDosRowEnd), c.text) << c.name;
  }
}

// Numbers match whole: "3" finds unit 3 but not 35, although the text of 35 contains that digit. A
// range may run backwards, other text is looked for within the item, and empty input finds every
// unit.
TEST(ExchangeListsTest, UnitSearchesByRangesAndByText) {
  const std::vector<std::pair<int, std::string>> units = {
      {1, Gbk("1.财政局")}, {3, Gbk("3.教育处")}, {4, Gbk("4.卫生局")}, {5, Gbk("5.公安厅")}, {35, Gbk("35.三五")}};
  struct Case {
    const char* input;
    std::vector<int> found;
  };
  const Case cases[] = {
      {"3-5", {3, 4, 5}}, {"5-3", {3, 4, 5}}, {"1,35", {1, 35}}, {"局", {1, 4}}, {"", {1, 3, 4, 5, 35}},
      {"-3", {}},         {"3", {3}},         {"五", {35}},
  };
  for (const Case& c : cases) {
    // Built in the order of the unit list, so the comparison also checks that the search keeps
    // this order and repeats no item.
    std::vector<std::string> expected;
    for (const auto& unit : units)
      if (std::find(c.found.begin(), c.found.end(), unit.first) != c.found.end()) expected.push_back(unit.second);
    EXPECT_EQ(FindUnitItems(units, Gbk(c.input)), expected) << c.input;
  }
}

class SubmissionTableTest : public fixtures::SetDataFixture {};

TEST_F(SubmissionTableTest, KeepsTheDataTableStructureAndReplacesAnOldTable) {
  // Sixteen characters of two bytes each; a name field made shorter in the copy would cut the text
  // and fail the comparison below.
  const std::string longName = Gbk("一二三四五六七八九十一二三四五六");  // 32 bytes
  MakeSet({{1, "a", 2, 2, 1}, {2, "b", 1, 1, 0}}, {{4, longName, Gbk("填报人甲"), "0123456789012345"}});
  const std::string temp = Main().exeDir() + "temp\\";
  CreateFolderLevels(temp);
  // Leftovers under all three extensions are not valid table files, so creation has to replace
  // them rather than open or extend them.
  folder.WriteText("temp/sb1.dat", "old");
  folder.WriteText("temp/sb1.blb", "old");
  folder.WriteText("temp/sb1.idx", "old");
  korvel::TKORVELTable sb;
  CreateSubmissionTable(sb, temp, 1, data());
  // The append call takes no unit number, so the data table must already stand on the unit's row.
  GoTo(data(), 4);
  AppendSubmissionRow(sb, data());
  sb.Close();

  // Reopening makes the checks below read the structure and the row from the stored files.
  sb.Open();
  // Stops the test on a different count, which keeps the index of the loop valid for both tables.
  ASSERT_EQ(sb.FieldCount(), data().FieldCount());
  for (int i = 0; i < sb.FieldCount(); ++i) {
    const platform::TFieldDef& want = data().FieldDefs()[i];
    const platform::TFieldDef& got = sb.FieldDefs()[i];
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.DataType, want.DataType) << i;
    EXPECT_EQ(got.Size, want.Size) << i;
    EXPECT_EQ(got.Required, want.Required) << i;
  }
  ASSERT_EQ(sb.IndexDefs().Count(), 1);
  EXPECT_EQ(sb.IndexDefs()[0].Name, Gbk("编号"));
  EXPECT_EQ(sb.RecordCount(), 1);
  EXPECT_EQ(sb.FieldByName(Gbk("单位"))->AsString(), longName);
  EXPECT_EQ(sb.FieldByName(Gbk("电话号码"))->AsString(), "0123456789012345");
  sb.Close();
}

}  // namespace
