/*
 * Checks how search rows turn an operator and one or two values into SQL condition text, and how a
 * panel joins the texts of its rows with And. The database type string picks between a plain and
 * an Oracle spelling, which differ when the first value is empty. The first tests set the values
 * directly; later ones go through the edit boxes, where ExchangeValues(true) carries box text into
 * the values and ExchangeValues(false) carries it back. A panel's Command does the first of these
 * steps itself before it builds the text.
 */
#include "tools/cover_register/SearchCondition.h"

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// The row must be checked, since an unchecked one adds no condition to a panel. Values are set
// directly here, so box texts and their mapping play no part.
TccStringSearchField Row(TOpera opera, const std::string& v1, const std::string& v2 = "") {
  TccStringSearchField row("F", "F");
  row.SetState(CheckState::Checked);
  row.SetOpera(opera);
  row.Value1()->SetAsString(v1);
  row.Value2()->SetAsString(v2);
  return row;
}

// The second value is "9" in all cases, but only opBetween puts it into the text; the other
// operators have to ignore it.
TEST(SearchConditionTest, EveryOperatorInBothModes) {
  struct Case {
    TOpera opera;
    const char* v1;
    const char* plain;   // any DBType but ORACLE
    const char* oracle;  // ORACLE
  };
  // Oracle treats an empty string as NULL, and a comparison with NULL matches no row, so the
  // Oracle column rewrites those cases. NULL then acts as the lowest value: nothing is below it (1
  // = 0), values above it are Is Not Null, and >= holds for all rows, so its text is empty. A
  // non-empty value gives the same text in both columns.
  const Case cases[] = {
      {TOpera::opEqual, "a'b", "F = 'a''b'", "F = 'a''b'"},
      {TOpera::opNotEqual, "a", "F <> 'a'", "F <> 'a'"},
      {TOpera::opGreaterThan, "1", "F > '1'", "F > '1'"},
      {TOpera::opGreaterEqualThan, "1", "F >= '1'", "F >= '1'"},
      {TOpera::opLessThan, "1", "F < '1'", "F < '1'"},
      {TOpera::opLessEqualThan, "1", "F <= '1'", "F <= '1'"},
      {TOpera::opBetween, "1", "( F BETWEEN '1' And '9' )", "( F BETWEEN '1' And '9' )"},
      {TOpera::opInclude, "x", "( F LIKE  '%x%')", "( F LIKE  '%x%')"},
      {TOpera::opLeftInclude, "x", "( F LIKE  'x%')", "( F LIKE  'x%')"},
      {TOpera::opRightInclude, "x", "( F LIKE  '%x')", "( F LIKE  '%x')"},
      {TOpera::opIn, "a,b", "( F IN ('a','b') )", "( F IN ('a','b') )"},
      // An empty first value.
      {TOpera::opEqual, "", "F = ''", "F Is Null"},
      {TOpera::opNotEqual, "", "F <> ''", "F Is Not Null"},
      {TOpera::opGreaterThan, "", "F > ''", "F Is Not Null"},
      {TOpera::opGreaterEqualThan, "", "F >= ''", ""},
      {TOpera::opLessThan, "", "F < ''", "1 = 0"},
      {TOpera::opLessEqualThan, "", "F <= ''", "F Is Null"},
      {TOpera::opBetween, "", "( F BETWEEN '' And '9' )", "(F Is Null Or F < '9')"},
      {TOpera::opInclude, "", "( F LIKE  '%%')", "1 = 1"},
      {TOpera::opLeftInclude, "", "( F LIKE  '%')", "1 = 1"},
      {TOpera::opRightInclude, "", "( F LIKE  '%')", "1 = 1"},
      {TOpera::opIn, "", "( F IN () )", "1 = 1"},
  };
  for (const Case& c : cases) {
    // The cases share the same EXPECT lines, so the trace is what tells which operator and value
    // failed.
    SCOPED_TRACE(OperaName(c.opera) + " '" + c.v1 + "'");
    const TccStringSearchField row = Row(c.opera, c.v1, "9");
    EXPECT_EQ(row.GetCommand(""), c.plain);
    EXPECT_EQ(row.GetCommand("oracle"), c.oracle);
    // Same expectation as for "oracle": the case of the type name must not matter.
    EXPECT_EQ(row.GetCommand("Oracle"), c.oracle);
  }
}

// Commas and blanks separate items, and double quotes hold an item together, with a doubled one
// inside standing for one character. Blanks next to a comma add no item (" a , b " gives two), but
// two commas in a row or a trailing one give an empty item. A single quote is doubled so that it
// stays inside its SQL literal: ') becomes ''')'.
TEST(SearchConditionTest, ListItemsAreQuotedWithTheirQuotesDoubled) {
  const std::pair<const char*, const char*> cases[] = {
      {"a,b,c", "'a','b','c'"},
      {"a b", "'a','b'"},
      {" a , b ", "'a','b'"},
      {"O'Neil,x", "'O''Neil','x'"},
      {"') or 1=1 --", "''')','or','1=1','--'"},
      {"\"a b\",c", "'a b','c'"},
      {"\"say \"\"hi\"\"\"", "'say \"hi\"'"},
      {"a,,b", "'a','','b'"},
      {"a,", "'a',''"},
      {"", ""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(QuotedList(text), quoted) << text;
  // A NUL byte ends the list (it used to stop the splitting loop from moving on).
  EXPECT_EQ(QuotedList(std::string("a,b\0c", 5)), "'a','b'");
  // Trail bytes in GBK start at 0x40, so the bytes of a comma or a single quote can't occur inside
  // a Chinese character.
  EXPECT_EQ(Row(TOpera::opIn, Gbk("张三,李'四")).GetCommand(""), Gbk("( F IN ('张三','李''四') )"));
}

TEST(SearchConditionTest, RowsAndPanel) {
  TccStringSearchField name(Gbk("姓名"), Gbk("姓名")), sex(Gbk("性别"), Gbk("性别"));
  const std::vector<const TccBaseSearchField*> rows = {&name, &sex};
  EXPECT_EQ(PanelCommand(rows, ""), "");  // nothing checked
  EXPECT_EQ(name.Height(), 25);
  name.SetState(CheckState::Checked);
  sex.SetState(CheckState::Checked);
  name.Value1()->SetAsString(Gbk("张"));
  sex.Value1()->SetAsString(Gbk("男"));
  // The terms follow the order of the row pointers, and a row whose operator was never set
  // compares with =.
  EXPECT_EQ(PanelCommand(rows, ""), Gbk("姓名 = '张' And 性别 = '男'"));
  EXPECT_EQ(name.Height(), 55);
  name.SetOperaName(Gbk("介于"));
  // The height follows the state and the operator: 25 when unchecked or greyed, 55 when checked,
  // and 85 once 介于 needs a second value.
  EXPECT_EQ(name.Height(), 85);
  name.SetOperaName(Gbk("属于"));  // typed into the editable box
  EXPECT_EQ(name.Opera(), TOpera::opIn);
  // An unknown name leaves the operator as it was, so half-typed text in the box can't change the
  // condition.
  name.SetOperaName("nonsense");
  EXPECT_EQ(name.Opera(), TOpera::opIn);
  // 全部 greys every row: no condition.
  name.SetState(CheckState::Grayed);
  sex.SetState(CheckState::Grayed);
  EXPECT_EQ(PanelCommand(rows, ""), "");
  EXPECT_EQ(name.Height(), 25);
  EXPECT_EQ(StringRowOperaNames().size(), 10u);
  EXPECT_EQ(StringRowOperaNames(false).size(), 9u);
  EXPECT_EQ(StringRowOperaNames(false)[6], Gbk("包含"));
}

// Value1 is null for the base row, so ExchangeValues has to cope with a row that has nothing to
// exchange, in both directions.
TEST(SearchConditionTest, BaseRowHasNoValuesAndNoCondition) {
  TccBaseSearchField base("F", "F");
  base.SetState(CheckState::Checked);
  base.ExchangeValues(true);
  base.ExchangeValues(false);
  EXPECT_EQ(base.Value1(), nullptr);
  EXPECT_EQ(base.GetCommand(""), "");
  EXPECT_EQ(base.Height(), 55);
  // Among text rows it adds nothing to the panel's condition.
  const TccStringSearchField text = Row(TOpera::opEqual, "a");
  // An empty text must be skipped before joining; otherwise And would be left over at the start
  // and end.
  EXPECT_EQ(PanelCommand({&base, &text, &base}, ""), "F = 'a'");
}

TEST(SearchConditionTest, ExchangeValuesBothWays) {
  const std::vector<std::pair<std::string, std::string>> sexes = {{Gbk("男"), "1"}, {Gbk("女"), "2"}};
  struct Case {
    const char* name;
    bool mapList;
    std::string shown;   // what the box shows
    std::string stored;  // what the value holds
  };
  const Case cases[] = {
      {"a plain box holds its text", false, Gbk("男"), Gbk("男")},
      {"a mapping box gives the stored value", true, Gbk("女"), "2"},
      {"a text not in the list stands for itself", true, "x", "x"},
      {"an empty box", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TccStringSearchField row("F", "F");
    // Both boxes get the same list, because Value1 and Value2 are mapped separately.
    for (TccSearchValueBox* box : {&row.ComboBox1(), &row.ComboBox2()}) {
      box->MapList = c.mapList;
      box->Items = sexes;
    }
    row.ComboBox1().Text = c.shown;
    row.ComboBox2().Text = c.shown;
    row.ExchangeValues(true);
    EXPECT_EQ(row.Value1()->GetAsString(), c.stored);
    EXPECT_EQ(row.Value2()->GetAsString(), c.stored);
    // Overwriting the boxes first proves that the call below writes them back: "2" must turn into
    // 女 again, not merely stay there.
    row.ComboBox1().Text = "changed";
    row.ComboBox2().Text = "changed";
    row.ExchangeValues(false);
    EXPECT_EQ(row.ComboBox1().Text, c.shown);
    EXPECT_EQ(row.ComboBox2().Text, c.shown);
  }
}

TEST(SearchConditionTest, PanelCommandReadsTheBoxesUnderItsDBType) {
  TccSearchFields panel;
  panel.Rows.emplace_back(Gbk("性别"), Gbk("性别"));
  panel.Rows.emplace_back(Gbk("姓名"), Gbk("姓名"));
  // The references are taken after both rows have been added, so later growth of Rows can't leave
  // them dangling.
  TccStringSearchField& sex = panel.Rows[0];
  TccStringSearchField& name = panel.Rows[1];
  sex.ComboBox1().MapList = true;
  sex.ComboBox1().Items = {{Gbk("男"), "1"}, {Gbk("女"), "2"}};
  sex.SetState(CheckState::Checked);
  name.SetState(CheckState::Checked);
  sex.ComboBox1().Text = Gbk("女");  // a mapped value searches by its stored form
  const std::pair<const char*, std::string> cases[] = {
      {"", Gbk("性别 = '2' And 姓名 = ''")},
      {"Access", Gbk("性别 = '2' And 姓名 = ''")},
      {"ORACLE", Gbk("性别 = '2' And 姓名 Is Null")},
      {"oracle", Gbk("性别 = '2' And 姓名 Is Null")},
  };
  for (const auto& [dbType, command] : cases) {
    panel.DBType = dbType;
    EXPECT_EQ(panel.Command(), command) << dbType;
  }
  // The values follow the boxes at every command.
  name.ComboBox1().Text = Gbk("张");
  // DBType is still "oracle" from the last pass, but a non-empty name reads the same in both
  // modes.
  EXPECT_EQ(panel.Command(), Gbk("性别 = '2' And 姓名 = '张'"));
  EXPECT_EQ(name.Value1()->GetAsString(), Gbk("张"));
}

}  // namespace
