// The formula engine on fixture grids: lines, expressions, references and messages.
#include "stats/CalcEngine.h"

#include <map>
#include <random>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/FormulaText.h"

using namespace stats;
using platform::Gbk;

namespace {

constexpr int32_t kCurrentUnit = 7;

SubTableGrids MakeGrids(int cols, int rows) {
  SubTableGrids grids;
  grids.StringGrid1.Resize(cols, rows);
  grids.StringGrid2.Resize(cols, 2);
  for (int c = 0; c < cols; ++c) grids.StringGrid2.Cells(c, 0) = std::to_string(c + 1);
  return grids;
}

// Other sub-tables by (set, table, unit); unit -1 is the current unit.
class FixtureSource : public SubTableSource {
 public:
  const SubTableGrids* Load(int32_t set, int32_t table, int32_t unit, std::string&) override {
    if (unit == -1) unit = kCurrentUnit;
    auto found = tables.find({set, table, unit});
    return found == tables.end() ? nullptr : &found->second;
  }
  std::map<std::tuple<int32_t, int32_t, int32_t>, SubTableGrids> tables;
};

// A current sub-table of 5 rows and 4 columns, and sub-table 2 of set 5 for the
// current unit and unit 3.
struct EngineFixture {
  EngineFixture() : grids(MakeGrids(4, 5)), engine(grids, &source) {
    const char* cells[5][4] = {{"4", "1", "3", ""},
                               {"2", "5", "", "7"},
                               {"10", "20", "", "8"},
                               {"", "", "", ""},
                               {"5", "", "", ""}};
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 4; ++c) grids.StringGrid1.Cells(c, r) = cells[r][c];
    grids.StringGrid2.Cells(0, 1) = "6";
    SubTableGrids current = MakeGrids(3, 2), other = MakeGrids(3, 2);
    current.StringGrid1.Cells(2, 0) = "11";
    current.StringGrid2.Cells(1, 1) = "9";
    other.StringGrid1.Cells(2, 0) = "4";
    source.tables[{5, 2, kCurrentUnit}] = current;
    source.tables[{5, 2, 3}] = other;
  }

  SubTableGrids grids;
  FixtureSource source;
  CalcEngine engine;
};

class CalcEngineTest : public ::testing::Test, public EngineFixture {};

std::string ErrorLine(const std::string& line, const std::string& message) {
  return "\r\n" + line + "  " + message;
}

const std::string& OutOfGrid() {
  static const std::string text = Gbk("行列越界");
  return text;
}

TEST_F(CalcEngineTest, LinesWriteTheirTargets) {
  const std::string& bad = FormulaErrorMessage();
  const std::string missing9 = Gbk("没有对应的套表目录文件(") + "9)";
  const struct {
    std::string text;
    int col, row;  // grid cell looked at; row -1: the appendix row
    std::string cell;
    std::string message;  // of the line, empty when it is fine
  } kCases[] = {
      {"[4,1]=7", 0, 3, "7", ""},
      {"[4,1]=0", 0, 3, "0", bad},
      {"[4,1]=99999999999", 0, 3, "", bad},  // too long: nothing written
      {"[4,1]=ABC", 0, 3, "0", bad},
      {"[4,1]=N:[1,1]+N:[1,2]", 0, 3, "5", ""},
      {"[H,3]=N:[H,1]-N:[H,2];H=1...3", 2, 2, "-10", ""},
      {"[H,3]=N:[H,1]-N:[H,2];H=1...3", 2, 1, "-3", ""},
      {"[4,L]=N:[2+3,L];L=1,4", 3, 3, "15", ""},
      {"[4,L]=N:[2+3,L];L=1,4", 1, 3, "", ""},
      {"[4,1]=%:[1,2]/N:[4,1]", 0, 3, "0.00", ""},
      {"[4,1]=%:[1,2]/N:[1,1]", 0, 3, "25.00", ""},
      {"[4,1]=D2:[5,1]", 0, 3, "2.5", ""},
      {"[4,1]=D4:[5,1]", 0, 3, "1.25", ""},
      {"[4,1]=D:[5,1]", 0, 3, "5", ""},
      {"[4,1]=D0:[5,1]", 0, 3, "5", ""},
      {"[4,1]=M3:[5,1]", 0, 3, "15", ""},
      {"[4,1]=M:[5,1]", 0, 3, "5", ""},
      {"[4,1]=N:[1,1]+N:[1,2]*N:[1,3]", 0, 3, "15", ""},  // left to right
      {"[4,1]=N:[1,1]/N:[4,4]+N:[1,3]", 0, 3, "3", ""},   // division by 0 gives 0
      {"[B,2]=N:[1,1]", 1, -1, "4", ""},
      {"[B,2]=N:[B,1]+N:[1,2]", 1, -1, "7", ""},
      {"[1,1]=N:[1,1]+N:[1,2]", 0, 0, "5", ""},  // runs once
      {"[H-1,1]=7;H=1", 0, 3, "", ""},            // target [0,1]: nothing written
      {"[H+1,L]=7;H=3;L=2", 1, 3, "7", ""},
      {"[4,1]=N:[1+0,1]", 0, 3, "4", ""},         // a zero entry counts as 0
      {"[4,1]=N:[1-2,1+2]", 0, 3, "-2", ""},
      {"[4,1]=N:[9,1]+N:[1,2]", 0, 3, "1", OutOfGrid()},
      {"[4,1]=N:[1,9]", 0, 3, "0", OutOfGrid()},
      {"[4,1]=W:[5,2,1,3,#]", 0, 3, "11", ""},
      {"[4,1]=W:[5,2,1,3,3]", 0, 3, "4", ""},
      {"[4,1]=W:[5,2,1,3,-3]", 0, 3, "7", ""},     // empty entry: the current unit
      {"[4,1]=W:[5,2,1,3,3+#]", 0, 3, "", bad},
      {"[4,1]=W:[5,2B,1,2,#]", 0, 3, "9", ""},      // appendix at grid row r
      {"[4,1]=W:[9,1,1,1,#]", 0, 3, "0", ""},
      {"[4,1]=W:[9,1,1,1,1+2]", 0, 3, "0", missing9},
      {"[4,1]=W:[5,2,1,3]", 0, 3, "", bad},
      {"[4,1]=W:[X,2,1,3,#]", 0, 3, "", bad},
      {"[4,1]=N:[1,1]^N:[1,2]", 0, 3, "", bad},
      {"[4,1]=N:[1,1]+:[1,2]", 0, 3, "", bad},
      {"[4,1]=N:[1,1]+N[1,2]", 0, 3, "", bad},
      {"[4,1]=N:[1,1]+1", 0, 3, "4", ""},  // no term after the last "]"
      {"[4,1]=N:[1,1", 0, 3, "", bad},
      {"[4,1]=N:[A,1]", 0, 3, "", bad},
      {"[4,1]=N:[1,2,3]", 0, 3, "", bad},
      {"[-H,1]=7;H=2", 0, 3, "", bad},
      {"[4,1]=M99999999999:[1,1]", 0, 3, "", bad},
      {"[4,1]=N:[1,1]" + Gbk("表"), 0, 3, "4", bad},  // still run
      {"[4,1]=N:[9,9]" + Gbk("表"), 0, 3, "0", OutOfGrid()},  // the last message wins
      {"[4,1]N:[1,1]", 0, 3, "", ""},
  };
  for (const auto& c : kCases) {
    EngineFixture fresh;
    fresh.engine.RunFormulaText(c.text);
    const TextGrid& grid = c.row < 0 ? fresh.grids.StringGrid2 : fresh.grids.StringGrid1;
    EXPECT_EQ(grid.Cells(c.col, c.row < 0 ? 1 : c.row), c.cell) << c.text;
    EXPECT_EQ(fresh.engine.tableErrors, c.message.empty() ? "" : ErrorLine(c.text, c.message)) << c.text;
  }
}

TEST_F(CalcEngineTest, TextRunsLastLineFirstOnLineBreaksOfEveryKind) {
  engine.RunFormulaText("[4,2]=N:[4,1]*N:[1,2]\r\n[4,1]=N:[1,1]\n[4,3]=N:[4,2]\r[4,4]=0");
  EXPECT_EQ(grids.StringGrid1.Cells(3, 3), "0");
  EXPECT_EQ(grids.StringGrid1.Cells(2, 3), "0");  // read [4,2] before the first line wrote it
  EXPECT_EQ(grids.StringGrid1.Cells(0, 3), "4");
  EXPECT_EQ(grids.StringGrid1.Cells(1, 3), "4");  // read [4,1] after the second line wrote it
}

TEST_F(CalcEngineTest, CancelStopsInsideALine) {
  int asked = 0;
  engine.SetCancel([&] { return ++asked > 2; });
  EXPECT_FALSE(engine.RunFormulaText("[H,L]=7;H=1...65535;L=1...65535"));
  EXPECT_EQ(asked, 3);
}

// Lists and ranges near the largest number run as far as the sub-table (5 rows,
// 4 columns) reaches, with the result of the table's own rows and columns.
TEST_F(CalcEngineTest, LongListsAndManyRangesRunWithinTheTable) {
  int asked = 0;
  engine.SetCancel([&] { ++asked; return false; });
  EXPECT_TRUE(engine.RunFormulaText("[H,L]=7;H=1...65535;L=1...65535"));
  EXPECT_EQ(asked, 20);
  EXPECT_EQ(grids.StringGrid1.Cells(3, 4), "7");

  EngineFixture fresh;
  std::string line = "[4,3]=N:[1...65535,1]";
  for (int i = 0; i < 400; ++i) line += "+N:[1...65535,1]";
  fresh.engine.RunFormulaText(line);
  EXPECT_EQ(fresh.grids.StringGrid1.Cells(2, 3), std::to_string(401 * (4 + 2 + 10 + 5)));
}

TEST_F(CalcEngineTest, ListReferenceListsEachCellWithItsOwnSign) {
  grids.StringGrid1.Cells(0, 3) = "100.1";
  grids.StringGrid1.Cells(1, 3) = "-100";
  const ReferenceValue v = engine.mycalc("4,1+2", false);
  EXPECT_EQ(v.exact.ToText(), "0.1");
  EXPECT_TRUE(engine.listedByReference);
  EXPECT_EQ(engine.ruleListing, "100.1-100");

  engine.ruleListing.clear();
  const ReferenceValue w = engine.mycalc("1-2,1-2", false);  // 4 - 1 - 2 + 5
  EXPECT_EQ(w.value, 6);
  EXPECT_EQ(engine.ruleListing, "4-1-2+5");

  CalcEngine single(grids, &source);
  single.mycalc("1,1", false);
  EXPECT_FALSE(single.listedByReference);
  EXPECT_EQ(single.ruleListing, "");
}

// A line is read once per sub-table size and kept: what it computes follows the
// line's text, the table's size and the cells of each run, never an earlier run.
TEST_F(CalcEngineTest, KeptLinesFollowTheirTextTheTableAndItsCells) {
  engine.RunFormulaText("[4,1]=N:[1,1]+N:[1,2]");
  EXPECT_EQ(grids.StringGrid1.Cells(0, 3), "5");
  engine.RunFormulaText("[4,1]=N:[1,1]-N:[1,2]");  // the line changed
  EXPECT_EQ(grids.StringGrid1.Cells(0, 3), "3");
  grids.StringGrid1.Cells(0, 0) = "40";  // a cell changed between two runs
  engine.RunFormulaText("[4,1]=N:[1,1]-N:[1,2]");
  EXPECT_EQ(grids.StringGrid1.Cells(0, 3), "39");

  // The same text on a smaller table: the list stops at its last row.
  engine.RunFormulaText("[H,4]=N:[H,1]+N:[1,2];H=1...5");
  EXPECT_EQ(grids.StringGrid1.Cells(3, 4), "6");
  grids.StringGrid1.Resize(4, 3);
  grids.StringGrid1.Cells(0, 2) = "12";
  engine.RunFormulaText("[H,4]=N:[H,1]+N:[1,2];H=1...5");
  EXPECT_EQ(grids.StringGrid1.Cells(3, 2), "13");
  EXPECT_EQ(engine.tableErrors, "");

  // The same text on a table with a column less beside the same appendix: the cells
  // a term reads follow the table's own columns.
  EngineFixture narrower;
  const std::string line = "[5,2]=N:[2,4]+N:[3,2]";
  narrower.engine.RunFormulaText(line);
  EXPECT_EQ(narrower.grids.StringGrid1.Cells(1, 4), "27");
  narrower.grids.StringGrid1.Resize(3, 5);
  narrower.engine.RunFormulaText(line);
  EXPECT_EQ(narrower.grids.StringGrid1.Cells(1, 4), "20");
  EXPECT_EQ(narrower.engine.tableErrors, ErrorLine(line, OutOfGrid()));
}

// A formula run computes values only: it leaves no cell listing behind that a later
// check report would show.
TEST_F(CalcEngineTest, AFormulaRunLeavesNoListingForTheChecks) {
  engine.RunFormulaText("[4,1]=N:[1...3,1]+W:[5,2,1,1...3,#]");
  EXPECT_EQ(grids.StringGrid1.Cells(0, 3), "27");
  EXPECT_EQ(engine.ruleListing, "");
  engine.mycalc("1+2+3,1", false);  // a check rule's reference still lists its cells
  EXPECT_EQ(engine.ruleListing, "4+2+10");
}

TEST_F(CalcEngineTest, AMalformedEvaluationLeavesTheNextOneAlone) {
  EXPECT_EQ(engine.bb_calc2("N:[1,1]^N:[1,2]"), 0);
  EXPECT_EQ(engine.bb_calc2("N:[1,1]+N:[1,2]"), 5);
  engine.mycalc("1,X", false);
  EXPECT_EQ(engine.mycalc("5,2,1,3,3", true).value, 4);
  EXPECT_EQ(engine.lineMessage, FormulaErrorMessage());  // set, and kept until the next line
}

TEST(CalcEngineRandom, ChainsOfLocalAndOtherTermsWriteTheIntegerSum) {
  std::mt19937 random(22);
  for (int round = 0; round < 200; ++round) {
    SubTableGrids grids = MakeGrids(5, 5);
    FixtureSource source;
    SubTableGrids other = MakeGrids(5, 5);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) {
        grids.StringGrid1.Cells(c, r) = std::to_string(int(random() % 20001) - 10000);
        other.StringGrid1.Cells(c, r) = std::to_string(int(random() % 20001) - 10000);
      }
    source.tables[{3, 1, kCurrentUnit}] = other;
    CalcEngine engine(grids, &source);
    std::string expression;
    int64_t sum = 0;
    const int terms = 1 + random() % 8;
    for (int t = 0; t < terms; ++t) {
      const bool minus = t > 0 && random() % 2;
      const int r = 1 + random() % 4, c = 1 + random() % 5;
      const bool far = random() % 2;
      if (t > 0) expression += minus ? "-" : "+";
      expression += far ? "W:[3,1," + std::to_string(r) + "," + std::to_string(c) + ",#]"
                        : "N:[" + std::to_string(r) + "," + std::to_string(c) + "]";
      const int64_t v = std::stoll((far ? other : grids).StringGrid1.Cells(c - 1, r - 1));
      sum += minus ? -v : v;
    }
    engine.RunFormulaText("[5,1]=" + expression);
    EXPECT_EQ(grids.StringGrid1.Cells(0, 4), std::to_string(sum)) << expression;
  }
}

// The cells row by row, "|" between them.
std::string GridText(const TextGrid& grid) {
  std::string text;
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) text += grid.Cells(c, r) + "|";
    text += "\n";
  }
  return text;
}

// A random formula line over rows and columns 0 to 7 (mostly 1 to 4; some beyond the grid): a scale,
// one to three terms of signed row and column lists (the appendix now and then), and
// a cell, an H list or an L list as its target.
std::string RandomFormulaLine(std::mt19937& random) {
  const auto number = [&] { return std::to_string(random() % 4 == 0 ? random() % 8 : 1 + random() % 4); };
  const auto list = [&](const char* placeholder) {
    std::string text = random() % 6 == 0 ? "-" : "";
    text += random() % 3 == 0 ? placeholder : number().c_str();
    for (int more = random() % 3; more > 0; --more) text += (random() % 3 == 0 ? "-" : "+") + number();
    return text;
  };
  const int kind = random() % 3;  // 0: one cell, 1: an H list, 2: an L list
  const char* rows = kind == 1 ? "H" : "1";
  const char* cols = kind == 2 ? "L" : "2";
  static const char* const kScales[] = {"N", "N", "%", "M3", "D4", "D3"};
  std::string expression = kScales[random() % std::size(kScales)];
  for (int term = 0, terms = 1 + random() % 3; term < terms; ++term) {
    if (term > 0) expression += std::string(1, "+-*/"[random() % 4]) + "N";
    expression += random() % 8 == 0 ? ":[B," + list(cols) + "]" : ":[" + list(rows) + "," + list(cols) + "]";
  }
  const std::string target = kind == 1 ? "[H," + number() + "]" : kind == 2 ? "[" + number() + ",L]"
                                                                             : "[" + number() + "," + number() + "]";
  std::string line = target + "=" + expression;
  if (kind > 0) {
    line += kind == 1 ? ";H=" : ";L=";
    for (int n = 1 + random() % 4; n > 0; --n) line += number() + (n > 1 ? "," : "");
  }
  return line;
}

// The formula run reads each cell once and keeps the values it writes; evaluating
// every pass of every line in turn on its own, each cell read from its text, writes
// the same cells and messages. One engine runs every round, so the lines it keeps
// meet other cells, other texts and other sizes of the same grid.
TEST(CalcEngineRandom, AFormulaRunWritesWhatEvaluatingEachPassFromTheTextsWrites) {
  static const char* const kCells[] = {"",      "0",   "7",   "-12",   "12.25", "-0.5",
                                       "abc",   " 7",  "3.",  "1e3",   "99999999999999.99", "250"};
  std::mt19937 random(61);
  std::vector<std::string> pool;
  for (int i = 0; i < 12; ++i) pool.push_back(RandomFormulaLine(random));
  SubTableGrids grids;
  CalcEngine engine(grids);
  for (int round = 0; round < 600; ++round) {
    const int cols = 2 + random() % 5, rows = 2 + random() % 5;
    grids = MakeGrids(cols, rows);
    grids.StringGrid2.Resize(2 + random() % 5, 2);
    for (int c = 0; c < grids.StringGrid2.ColCount(); ++c) grids.StringGrid2.Cells(c, 1) = kCells[random() % 12];
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) grids.StringGrid1.Cells(c, r) = kCells[random() % std::size(kCells)];
    std::vector<std::string> lines;
    for (int n = 1 + random() % 6; n > 0; --n)
      lines.push_back(random() % 4 == 0 ? RandomFormulaLine(random) : pool[random() % pool.size()]);
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;

    SubTableGrids expected = grids;
    CalcEngine reader(expected);
    std::string expectedErrors;
    for (size_t i = lines.size(); i-- > 0;) {
      std::string message;  // the last one a pass of the line set
      const std::string& line = lines[i];
      const FormulaParts parts = *SplitFormulaLine(line);
      const bool rowList = line.find(";H=") != std::string::npos, colList = line.find(";L=") != std::string::npos;
      const char placeholder = rowList ? 'H' : 'L';
      const int highest = rowList ? rows : std::max(cols, expected.StringGrid2.ColCount());
      std::vector<int64_t> numbers{0};
      if (rowList || colList) numbers = BoundedList(*ListAfter(line, rowList ? "H=" : "L="), highest);
      for (int64_t n : numbers) {
        const std::string target = n ? *strt1(parts.target, placeholder, n) : parts.target;
        const std::string expression = n ? *strt2(parts.expression, placeholder, n) : parts.expression;
        reader.lineMessage.clear();
        const double value = reader.bb_calc2(expression);
        if (!reader.lineMessage.empty()) message = reader.lineMessage;
        // A malformed term (the only fault with this message here) writes nothing.
        if (reader.lineMessage == FormulaErrorMessage()) continue;
        const size_t comma = target.find(',');
        const int r = std::stoi(target.substr(1, comma - 1)), c = std::stoi(target.substr(comma + 1));
        if (r >= 1 && c >= 1 && r <= rows && c <= cols)
          expected.StringGrid1.Cells(c - 1, r - 1) = FormulaValueText(value, expression[0] == '%');
      }
      if (!message.empty()) expectedErrors += ErrorLine(line, message);
    }

    engine.tableErrors.clear();
    ASSERT_TRUE(engine.RunFormulaText(text));
    EXPECT_EQ(GridText(grids.StringGrid1), GridText(expected.StringGrid1)) << text;
    EXPECT_EQ(engine.tableErrors, expectedErrors) << text;
  }
}

TEST(CalcEngineRandom, ExactSumOfDecimalCells) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    SubTableGrids grids = MakeGrids(4, 1);
    CellDecimal expected;
    for (int c = 0; c < 4; ++c) {
      const std::string text = std::to_string(int(random() % 200001) - 100000) + "." +
                               std::to_string(random() % 1000);
      grids.StringGrid1.Cells(c, 0) = text;
      expected += CellDecimal::FromCell(text);
    }
    CalcEngine engine(grids);
    EXPECT_EQ(engine.mycalc("1,1+2+3+4", false).exact, expected);
  }
}

TEST(CalcEngineRandom, MutatedLinesEndWithAValueOrAMessage) {
  const std::string seeds[] = {"[H,3]=N:[H,1]-N:[H,2];H=1...3", "[1,L]=N:[2+3,L];L=1,4",
                               "[2,2]=%:[1,2]/N:[1,1]", "[B,2]=W:[5,2B,1,1+2,-3]",
                               "[H+1,L]=M3:[H,L]*N:[1,1];H=1,2;L=2", "[3,1]=D2:[1,1]"};
  const std::string alphabet = std::string("[]:;,+-*/=.HLBNWMD%#0123456789 ") + Gbk("表") + "\x80\xff";
  const std::string messages[] = {"", FormulaErrorMessage(), OutOfGrid()};
  const std::string missingSet = Gbk("没有对应的套表目录文件(");
  std::mt19937 random(2026);
  for (int round = 0; round < 3000; ++round) {
    std::string line = seeds[random() % std::size(seeds)];
    for (int edits = 1 + random() % 4; edits > 0; --edits) {
      const size_t at = random() % (line.size() + 1);
      const char byte = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: line.insert(at, 1, byte); break;
        case 1: if (at < line.size()) line.erase(at, 1); break;
        default: if (at < line.size()) line[at] = byte;
      }
    }
    SubTableGrids grids = MakeGrids(4, 4);
    FixtureSource source;
    source.tables[{5, 2, kCurrentUnit}] = MakeGrids(3, 3);
    CalcEngine engine(grids, &source);
    engine.RunFormulaText(line);
    const bool known =
        std::find(std::begin(messages), std::end(messages), engine.lineMessage) != std::end(messages) ||
        engine.lineMessage.starts_with(missingSet);
    EXPECT_TRUE(known)
        << platform::GbkToUtf8(line) << " " << platform::GbkToUtf8(engine.lineMessage);
  }
}

}  // namespace
