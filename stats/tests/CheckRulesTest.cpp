// The check rules of the four kinds on small grids: the failure texts of the report,
// soft rules, conditions, lists, ranges, exact decimals and malformed rules.
#include "stats/CheckRules.h"

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/CalcEngine.h"
#include "stats/RuleValue.h"

using namespace stats;
using platform::Gbk;

namespace {

// A grid written as rows joined by ";", cells by ",": "12,13;5,5".
SubTableGrids MakeGrids(const std::string& cells) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  for (char c : cells + ";") {
    if (c == ',' || c == ';') {
      rows.back().push_back(cell);
      cell.clear();
      if (c == ';') rows.emplace_back();
    } else {
      cell += c;
    }
  }
  rows.pop_back();
  SubTableGrids grids;
  grids.StringGrid1.Resize(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      grids.StringGrid1.Cells(static_cast<int>(c), static_cast<int>(r)) = rows[r][c];
  grids.StringGrid2.Resize(2, 2);
  grids.StringGrid2.Cells(1, 1) = "4";
  return grids;
}

// Sub-table 2 of set 1 for the current unit (7) and unit 3.
class OtherTables : public SubTableSource {
 public:
  OtherTables() {
    tables[{1, 2, 7}] = MakeGrids("9,1");
    tables[{1, 2, 3}] = MakeGrids("2,1");
  }
  const SubTableGrids* Load(int32_t set, int32_t table, int32_t unit, std::string&) override {
    auto found = tables.find({set, table, unit == -1 ? 7 : unit});
    return found == tables.end() ? nullptr : &found->second;
  }
  std::map<std::tuple<int32_t, int32_t, int32_t>, SubTableGrids> tables;
};

RuleFailures Check(const std::string& cells, const std::string& rules, int kind) {
  SubTableGrids grids = MakeGrids(cells);
  OtherTables others;
  CalcEngine engine(grids, &others);
  return CheckRules(engine, grids).CheckRuleText(rules, kind);
}

struct RuleCase {
  const char* name;
  int kind;
  const char* cells;
  const char* rules;  // UTF-8
  const char* hard;   // UTF-8
  const char* soft = "";
};

const RuleCase kCases[] = {
    // Rows and columns: once per column (kind 0) or row (kind 1), numbered when more.
    {"row rule", 0, "12,13;5,5;7,7", "1=2+3", "1=2+3\r\n  (2)13≠12(5+7)\r\n"},
    {"trailing line end", 0, "12,13;5,5;7,7", "1=2+3\r\n", "1=2+3\r\n  (2)13≠12(5+7)\r\n"},
    {"empty lines skipped", 0, "12,13;5,5;7,7", "\r\n1=2+3\r\n\r\n", "1=2+3\r\n  (2)13≠12(5+7)\r\n"},
    {"range", 0, "12,13;5,5;7,7", "1=2...3", "1=2...3\r\n  (2)13≠12(5+7)\r\n"},
    {"reversed range", 0, "12,13;5,5;7,7", "1=3...2", "1=3...2\r\n  (2)13≠12(7+5)\r\n"},
    {"range without start", 0, "12,13;5,5;7,7", "1=...3", "1=...3\r\n  (1)12≠7\r\n  (2)13≠7\r\n"},
    {"zero cells listed", 0, "5;;", "1=2+3", "1=2+3\r\n5≠0(0+0)\r\n"},
    {"subtracted", 0, "1;5;7", "1<=3-2", ""},
    {"numbers beyond the table", 0, "5;;", "1=9+1", ""},
    {"constant", 1, "5,1;-5,1;-3,1", "C0<=1", "C0<=1\r\n  (2)0>-5\r\n  (3)0>-3\r\n"},
    {"soft", 0, "12,13;5,5;7,7", "#1=2+3", "", "1=2+3\r\n  (2)13≠12(5+7)\r\n"},
    {"condition fails in one column", 0, "12,0;5,5;7,7", "1>0->1=2+3", ""},
    {"condition holds", 0, "12,13;5,5;7,7", "1>0->1=2+3", "1>0->1=2+3\r\n1>0;;  (2)13≠12(5+7)\r\n"},
    {"condition takes the lists", 2, "2,5;3,5", "[H,1]>1->[H,2]=6;H=1...2",
     "[H,1]>1->[H,2]=6;H=1...2\r\n[H,1]>1;H=1...2;  H=1  5≠6\r\n  H=2  5≠6\r\n"},
    // 0.1 + 0.2 = 0.3 and the cancelling decimals hold, exactly and as doubles.
    {"tenths by rows", 0, "0.1;0.2;0.3", "3=1+2", ""},
    {"tenths by cells", 2, "0.1;0.2;0.3", "[3,1]=[1,1]+[2,1]", ""},
    {"tenths as doubles", 2, "0.1;0.2;0.3", "N:[1,1]+N:[2,1]=N:[3,1]", ""},
    {"cancelling by columns", 1, "100.1,100,0.1", "3=1-2", ""},
    {"cancelling by cells", 2, "100.1,100,0.1", "[1,3]=[1,1]-[1,2]", ""},
    {"cancelling failure", 1, "100.1,100,0.2", "3=1-2", "3=1-2\r\n0.2≠0.1(100.1-100)\r\n"},
    // "C": the right side rounded to cents, halves to even.
    {"half to even down", 2, "0.125,2.675,0.135", "C0=[1,1]", "C0=[1,1]\r\n 0≠0.12(0.125)\r\n"},
    {"half up from its decimal", 2, "0.125,2.675,0.135", "C0=[1,2]", "C0=[1,2]\r\n 0≠2.68(2.675)\r\n"},
    {"half to even up", 2, "0.125,2.675,0.135", "C0=[1,3]", "C0=[1,3]\r\n 0≠0.14(0.135)\r\n"},
    {"constant of a chain", 2, "0.125,2.675,0.135", "C3=[1,1]+[1,2]", "C3=[1,1]+[1,2]\r\n 3≠2.8(0.125+2.675)\r\n"},
    {"constant holds", 2, "0.125,2.875", "C3=[1,1]+[1,2]", ""},
    // Failure signs.
    {">=", 2, "1,2", "[1,1]>=[1,2]", "[1,1]>=[1,2]\r\n 1<2\r\n"},
    {">", 2, "1,2", "[1,1]>[1,2]", "[1,1]>[1,2]\r\n 1≯2\r\n"},
    {"<=", 2, "1,2", "[1,2]<=[1,1]", "[1,2]<=[1,1]\r\n 2>1\r\n"},
    {"<", 2, "1,2", "[1,2]<[1,1]", "[1,2]<[1,1]\r\n 2≮1\r\n"},
    {"=", 2, "1,2", "[1,1]=[1,2]", "[1,1]=[1,2]\r\n 1≠2\r\n"},
    // Cells, lists and terms.
    {"reference list lists its cells", 2, "1,2", "[1,1]=[1,1+2]", "[1,1]=[1,1+2]\r\n 1≠3(1+2)\r\n"},
    {"whole number terms", 2, "1,2", "[1,1]+5=[1,2]", "[1,1]+5=[1,2]\r\n 6≠2\r\n"},
    {"leading whole number", 2, "1,2", "[1,2]=5+[1,1]", "[1,2]=5+[1,1]\r\n 2≠6(5+1)\r\n"},
    {"appendix", 2, "1,2", "[B,2]=[1,1]", "[B,2]=[1,1]\r\n 4≠1\r\n"},
    {"prefixed term", 2, "1,2", "%:[1,1]/N:[1,2]=0", "%:[1,1]/N:[1,2]=0\r\n 50≠0\r\n"},
    {"comment", 2, "1,2", "[1,1]=[1,2]&&说明", "[1,1]=[1,2]&&说明\r\n 1≠2\r\n"},
    {"lower case", 2, "1,2", "[h,1]=0;h=1", "[H,1]=0;H=1\r\n  H=1  1≠0\r\n"},
    {"rows listed", 2, "3,1,2;5,1,2;3,1,2;4,1,2", "[H,1]=[H,2]+[H,3];H=1...4",
     "[H,1]=[H,2]+[H,3];H=1...4\r\n  H=2  5≠3(1+2)\r\n  H=4  4≠3(1+2)\r\n"},
    {"columns listed", 2, "1,2", "[1,L]=0;L=1...2", "[1,L]=0;L=1...2\r\n  L=1  1≠0\r\n  L=2  2≠0\r\n"},
    {"rows and columns", 2, "1,0;0,0", "[H,L]=0;H=1...2;L=1...2", "[H,L]=0;H=1...2;L=1...2\r\n  H=1,L=1  1≠0\r\n"},
    {"list at the first byte", 2, "1,2", "H=1;[1,1]=2", "H=1;[1,1]=2\r\n 0≠1\r\n"},
    // A prefixed side adds to the listing the side before it left: after a line that
    // holds, the listing of its right side (of its last row or column listed).
    {"listing of a held line", 2, "1,2,3", "[1,3]=[1,1]+[1,2]\r\nN:[1,1]=N:[1,2]",
     "N:[1,1]=N:[1,2]\r\n 1≠2(1+2)\r\n"},
    {"listing of a held list", 2, "1,2,3;2,4,6", "[H,3]=[H,1]+[H,2];H=1...2\r\nN:[1,1]=N:[1,2]",
     "N:[1,1]=N:[1,2]\r\n 1≠2(2+4)\r\n"},
    {"listing of a held condition", 2, "1,2,3", "[1,1]>0->[1,3]=[1,1]+[1,2]\r\nN:[1,1]=N:[1,2]",
     "N:[1,1]=N:[1,2]\r\n 1≠2(1+2)\r\n"},
    // Inter-table rules read other sub-tables and units; their own by the short form.
    {"other sub-table", 3, "1,2", "[1,2,1,1,#]=[1,1]", "[1,2,1,1,#]=[1,1]\r\n 9≠1\r\n"},
    {"other units", 3, "11,2", "[1,2,1,1,7+3]=[1,1]", ""},
    {"missing set", 3, "1,2", "[9,2,1,1,#]=[1,1]", "[9,2,1,1,#]=[1,1]\r\n 0≠1\r\n"},
    // Malformed rules.
    {"no operator", 2, "1,2", "[1,1]", "[1,1]\r\n非法校核式:[1,1]\r\n"},
    {"no operator, soft", 2, "1,2", "#ABC", "", "ABC\r\n非法校核式:ABC\r\n"},
    {"no operator after the range", 0, "1", "1...3", "1...3\r\n非法校核式:1+3\r\n"},
    {"missing bracket", 2, "1,2", "[1,1=1", ""},
    {"empty brackets", 2, "1,2", "[]=[1,2]", "[]=[1,2]\r\n 0≠2\r\n"},
    {"empty side", 2, "1,2", "=5", "=5\r\n 0≠5\r\n"},
    {"C without number", 2, "1,2", "C=[1,1]", "C=[1,1]\r\n 0≠1\r\n"},
    {"arrow without check", 2, "1,2", "[1,1]=1->", "[1,1]=1->\r\n[1,1]=1;;非法校核式:\r\n"},
    {"arrow without condition", 2, "1,2", "->[1,1]=9", ""},
    {"empty H list", 2, "1,2", "[H,1]=5;H=", ""},
    {"Chinese text", 2, "1,2", "合计=小计", ""},
    {"unsummable substitution", 2, "1,2", "[H-,1]=1;H=1", "[H-,1]=1;H=1\r\n  H=1  0≠1\r\n"},
};

TEST(CheckRulesTest, CaseTable) {
  for (const RuleCase& c : kCases) {
    const RuleFailures failures = Check(c.cells, Gbk(c.rules), c.kind);
    EXPECT_EQ(platform::GbkToUtf8(failures.hard), c.hard) << c.name;
    EXPECT_EQ(platform::GbkToUtf8(failures.soft), c.soft) << c.name;
  }
}

// Ranges write out no number above 65535, however far they reach.
TEST(CheckRulesTest, RangesStopAtTheLargestNumber) {
  EXPECT_EQ(Check("5", "1=1...70000", kRowRules).hard, "");
  EXPECT_EQ(Check("5", "1=1...99999999999999999999999", kRowRules).hard, "");
  // Row 1 and the numbers 2 to 65535 and 70000, each beyond the table but listed.
  std::string zeros;
  for (int n = 0; n < 65535; ++n) zeros += "+0";
  EXPECT_EQ(Check("5", "2=1...70000", kRowRules).hard, Gbk("2=1...70000\r\n0≠5(5") + zeros + ")\r\n");
}

// Row and column lists reach no further than the sub-table (cells beyond it read
// as empty): a list near the largest number gives the table's own passes only.
TEST(CheckRulesTest, ListsStopAtTheTable) {
  EXPECT_EQ(Check("5;3", "[H,1]=5;H=1...65535", kCellRules).hard,
            Gbk("[H,1]=5;H=1...65535\r\n  H=2  3≠5\r\n"));
  EXPECT_EQ(Check("5;3", "[H,1]=5;H=2,2,1,2", kCellRules).hard, Gbk("[H,1]=5;H=2,2,1,2\r\n  H=2  3≠5\r\n"));
  EXPECT_EQ(Check("1,0;0,0", "[H,L]=0;H=1...65535;L=1...65535", kCellRules).hard,
            Gbk("[H,L]=0;H=1...65535;L=1...65535\r\n  H=1,L=1  1≠0\r\n"));
}

// A rule of many full ranges keeps its size and gives the sum of the table's rows.
TEST(CheckRulesTest, ManyRangesStayBounded) {
  std::string rule = "1=2...65535";
  for (int i = 0; i < 400; ++i) rule += "+2...65535";
  const RuleFailures failures = Check("100;1;2", rule, kRowRules);
  EXPECT_LE(failures.hard.size(), 1000000u);
  EXPECT_NE(failures.hard.find(Gbk("100≠1203(1+2+0")), std::string::npos);
}

// A two-byte character whose trail byte is rule syntax ("[", "]", "H", "L") stays
// a character: each rule gives the result of its twin with "QQ" in its place.
TEST(CheckRulesTest, TwoByteCharactersAreNoRuleSyntax) {
  const struct {
    const char* name;
    int kind;
    const char* cells;
    std::string rule;  // with "X" for the character
  } kCases[] = {
      {"trail H before =", kCellRules, "1,2;3,4", "[1,1]X=[1,2]"},
      {"trail H in a listed side", kCellRules, "1,2;3,4", "[H,1]X=[H,2];H=1...2"},
      {"trail L in a listed side", kCellRules, "1,2;3,4", "[1,L]X=[2,L];L=1...2"},
      {"trail [ before a reference", kCellRules, "1,2;3,4", "X[1,1]=[1,2]"},
      {"trail ] after a reference", kCellRules, "1,2;3,4", "[1,1]=[1,2]X"},
      {"in a condition", kCellRules, "1,2;3,4", "[1,1]X>0->[1,1]=[2,1]"},
      {"row rule", kRowRules, "1,2;3,4", "1X=2"},
      {"inter-table rule", kInterTableRules, "1,2", "X[1,2,1,1,#]=[1,1]"},
  };
  for (const char* character : {"\xB0\x48", "\xB0\x4C", "\xB0\x5B", "\xB0\x5D", "\xB0\x43"}) {
    for (const auto& c : kCases) {
      std::string rule = c.rule, twin = c.rule;
      rule.replace(rule.find('X'), 1, character);
      twin.replace(twin.find('X'), 1, "QQ");
      RuleFailures got = Check(c.cells, rule, c.kind);
      for (std::string* text : {&got.hard, &got.soft})
        for (size_t at = text->find(character); at != std::string::npos; at = text->find(character, at))
          text->replace(at, 2, "QQ");
      const RuleFailures expected = Check(c.cells, twin, c.kind);
      EXPECT_EQ(got.hard, expected.hard) << c.name << " " << character;
      EXPECT_EQ(got.soft, expected.soft) << c.name << " " << character;
    }
  }
}

// A grid of `rows` × `columns` random cells: plain and signed decimals, empty cells,
// texts that normalise or read as zero, 18 digits whole or after the point.
std::string RandomCells(std::mt19937& random, int rows, int columns) {
  const char* const kCells[] = {"",    "0",      "5",     "-5",  "12.5", "0.01",  "-0.001", "100.1", "100",
                                "5.",  " 7 ",    "007",   "1.50", "abc", "-",     "3.14159", "-12.05",
                                "999999999999999999", "-99999999999999999.9", "0.000000000000000001", "1.1.1"};
  std::uniform_int_distribution<size_t> cell(0, std::size(kCells) - 1);
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) text += std::string(c ? "," : "") + kCells[cell(random)];
    text += ";";
  }
  text.pop_back();
  return text;
}

// A random rule of `kind` over rows 1 to `rows` and columns 1 to `columns`.
std::string RandomRule(std::mt19937& random, int kind, int rows, int columns) {
  const char* const kOperators[] = {"=", ">=", "<=", ">", "<"};
  std::uniform_int_distribution<int> row(1, rows), column(1, columns), terms(1, 3), coin(0, 1);
  std::uniform_int_distribution<size_t> op(0, std::size(kOperators) - 1);
  const auto side = [&] {
    std::string text;
    for (int n = terms(random); n > 0; --n) {
      if (!text.empty()) text += coin(random) ? "+" : "-";
      if (kind == kRowRules) text += std::to_string(row(random));
      else if (kind == kColumnRules) text += std::to_string(column(random));
      else if (coin(random)) text += "[" + std::to_string(row(random)) + "," + std::to_string(column(random)) + "]";
      else text += "[H," + std::to_string(column(random)) + (coin(random) ? "+" : "-") + std::to_string(column(random)) + "]";
    }
    return text;
  };
  std::string rule = side() + kOperators[op(random)] + side();
  if (kind == kCellRules) rule += ";H=1..." + std::to_string(rows);
  return rule;
}

// Sums of cells read once for a check as counts of the grid's last decimal place give
// what reading each cell as an exact decimal gives: random grids and rules, checked as
// they are and beside a cell of 25 digits, which no count holds, in a row (or for the
// column rules a column) that no rule reads.
TEST(CheckRulesTest, CellsReadAsCountsCheckAsExactDecimals) {
  std::mt19937 random(20261215);
  constexpr int kRows = 4, kColumns = 3;
  const std::string kLong = "1234567890123456789012345";
  int failing = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string cells = RandomCells(random, kRows, kColumns);
    for (int kind : {kRowRules, kColumnRules, kCellRules}) {
      std::string rules;
      for (int n = 0; n < 4; ++n) rules += RandomRule(random, kind, kRows, kColumns) + "\r\n";
      std::string unheld = cells + ";" + kLong + std::string(kColumns - 1, ',');
      if (kind == kColumnRules) {
        unheld.clear();
        std::stringstream rows(cells);
        for (std::string row; std::getline(rows, row, ';');) unheld += row + "," + kLong + ";";
        unheld.pop_back();
      }
      const RuleFailures held = Check(cells, rules, kind), exact = Check(unheld, rules, kind);
      EXPECT_EQ(held.hard, exact.hard) << cells << " | " << rules;
      EXPECT_EQ(held.soft, exact.soft) << cells << " | " << rules;
      failing += !held.hard.empty();
    }
  }
  EXPECT_GT(failing, 100);  // the rules fail often enough to compare failure texts
}

// The listing a side that held would leave, held across the rule texts of a check and
// made at its end, is what making it after every text gives: the same failures, and
// the same listing after the four kinds, with prefixed sides (which add to the listing
// before them) and kinds without a text among them.
TEST(CheckRulesTest, AListingHeldAcrossTheKindsIsTheOneEachTextLeaves) {
  std::mt19937 random(20261216);
  const char* const kPrefixed[] = {"N:[1,1]=N:[1,2]", "%:[1,1]/N:[2,1]=0", "N:[1,2,1,1,#]=1"};
  const char* const kInterTable[] = {"[1,2,1,1,#]=[1,1]", "[1,1]<=[1,2,1,1...2,#]+[2,1]", "#[1,1]>[1,2,1,2,#]"};
  std::uniform_int_distribution<int> coin(0, 1), lines(1, 3);
  std::uniform_int_distribution<size_t> pick(0, 2);
  constexpr int kRows = 4, kColumns = 3;
  for (int i = 0; i < 300; ++i) {
    const std::string cells = RandomCells(random, kRows, kColumns);
    std::string texts[4];
    for (int kind = 0; kind < 4; ++kind) {
      if (coin(random)) continue;  // no text of this kind
      for (int n = lines(random); n > 0; --n) {
        if (kind >= kCellRules && coin(random)) texts[kind] += kPrefixed[pick(random)];
        else if (kind == kInterTableRules) texts[kind] += kInterTable[pick(random)];
        else texts[kind] += RandomRule(random, kind, kRows, kColumns);
        texts[kind] += "\r\n";
      }
    }
    SubTableGrids grids = MakeGrids(cells);
    OtherTables others;
    CalcEngine eachEngine(grids, &others), heldEngine(grids, &others);
    CheckRules each(eachEngine, grids), held(heldEngine, grids);
    held.HoldListing();
    for (int kind = 0; kind < 4; ++kind) {
      if (texts[kind].empty()) continue;
      const RuleFailures made = each.CheckRuleText(texts[kind], kind), kept = held.CheckRuleText(texts[kind], kind);
      EXPECT_EQ(made.hard, kept.hard) << cells << " | " << texts[kind];
      EXPECT_EQ(made.soft, kept.soft) << cells << " | " << texts[kind];
    }
    held.MakeHeldListing();
    EXPECT_EQ(eachEngine.ruleListing, heldEngine.ruleListing)
        << cells << " | " << texts[0] << " | " << texts[1] << " | " << texts[2] << " | " << texts[3];
  }
}

TEST(RuleValueTest, TextsRoundingAndComparison) {
  EXPECT_EQ(GeneralFloatText(0.1 + 0.2), "0.3");
  EXPECT_EQ(GeneralFloatText(100.1 - 100), "0.0999999999999943");
  EXPECT_EQ(GeneralFloatText(-12.5), "-12.5");
  EXPECT_EQ(GeneralFloatText(0), "0");
  EXPECT_EQ(GeneralFloatText(0.00001), "0.00001");
  EXPECT_EQ(GeneralFloatText(0.000001), "1E-6");
  EXPECT_EQ(GeneralFloatText(1.5e-7), "1.5E-7");
  EXPECT_EQ(GeneralFloatText(123456789012345.0), "123456789012345");
  EXPECT_EQ(GeneralFloatText(1e15), "1E15");
  EXPECT_EQ(GeneralFloatText(-1.25e20), "-1.25E20");

  EXPECT_EQ(RuleValue::Binary(2.675).RoundedToCents().Text(), "2.68");
  EXPECT_EQ(RuleValue::Binary(-0.125).RoundedToCents().Text(), "-0.12");
  EXPECT_EQ(RuleValue::Exact(CellDecimal::FromCell("-0.135")).RoundedToCents().Text(), "-0.14");
  EXPECT_EQ(RuleValue::Exact(CellDecimal::FromCell("0.1250001")).RoundedToCents().Text(), "0.13");
  EXPECT_EQ(RuleValue::Exact(CellDecimal::FromCell("9.995")).RoundedToCents().Text(), "10");
  EXPECT_EQ(RuleValue::Exact(CellDecimal::FromCell("0.004")).RoundedToCents().Text(), "0");

  // Two doubles: "=" as the reader sees them, the orders by value.
  const RuleValue sum = RuleValue::Binary(0.1 + 0.2), tenths = RuleValue::Binary(0.3);
  EXPECT_TRUE(RuleHolds(sum, RuleOperator::Equal, tenths));
  EXPECT_TRUE(RuleHolds(sum, RuleOperator::Greater, tenths));
  // A double against an exact value is read at its 15 digits.
  const RuleValue exact = RuleValue::Exact(CellDecimal::FromCell("0.3"));
  EXPECT_TRUE(RuleHolds(sum, RuleOperator::Equal, exact));
  EXPECT_FALSE(RuleHolds(sum, RuleOperator::Greater, exact));
  EXPECT_TRUE(RuleHolds(RuleValue::Whole(-2), RuleOperator::Less, exact));
}

// Random rule lines over a small grid: every kind evaluates them to the end, and
// every failure it reports ends with a line end.
TEST(CheckRulesTest, RandomLinesNeverBreakTheCheck) {
  const char* const kPieces[] = {"[", "]", "1", "2", "3", "12", ",", "+", "-", "*", "/", "=", ">", "<", ">=", "H=",
                                 "L=", ";", "...", "->", "#", "&&", "C", "%", "N:", "W:", "D2:", "M", "B", " ",
                                 "中", "H", "L", "#", "1,1", "[1,2]", "[1,1,1,1,#]", "300", "\r\n", "0"};
  std::mt19937 random(20261214);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 14);
  const SubTableGrids grids = MakeGrids("1,2.5,;-3,,0.1;7,8,9");
  OtherTables others;
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    for (int n = length(random); n > 0; --n) line += Gbk(kPieces[piece(random)]);
    for (int kind = 0; kind < 4; ++kind) {
      SubTableGrids copy = grids;
      CalcEngine engine(copy, &others);
      const RuleFailures failures = CheckRules(engine, copy).CheckRuleText(line, kind);
      for (const std::string* text : {&failures.hard, &failures.soft})
        EXPECT_TRUE(text->empty() || text->ends_with("\r\n")) << line << " kind " << kind;
      EXPECT_EQ(copy.StringGrid1, grids.StringGrid1) << line;  // a check changes no cell
    }
  }
}

}  // namespace
