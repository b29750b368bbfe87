// The tables of information sets made from a subsystem's data dictionary, in the
// current-subsystem database of an installation the set-up step made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/InfoSetTables.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::access::TADOQuery;

// Checks how dictionary rows become database tables, from the SQL type of one item up to the
// building of all sets. The fixture empties the dictionary, tests add set rows (mode 2) and item
// rows (mode 3), and the build makes a data table and a "_pic" layout table for each real set. An
// item belongs to a set when its code begins with the set's code. The tables are then read back as
// column names and joined layout rows. Rows must be added before the build, which reads them from
// the same connection.
TEST(InfoSetColumnType, ItemTypesAndSizes) {
  struct Case {
    const char* ftype;
    float flen;
    const char* type;
  };
  // A length such as 10.2 means 10 digits before the point and 2 after, hence DECIMAL(12,2). For
  // text only the whole part counts, and 0 becomes 40, so 0.5 gives 40 too. Unknown and empty
  // types are treated as text. The comparison is exact, so the blanks in "8,0 )" and " Text "
  // belong to the result.
  const Case cases[] = {
      {"C", 0.0f, "VARCHAR(40) DEFAULT ''"},   {"C", 20.0f, "VARCHAR(20) DEFAULT ''"},
      {"C", 0.5f, "VARCHAR(40) DEFAULT ''"},   {"N", 10.2f, "DECIMAL(12,2) DEFAULT 0"},
      {"N", 5.1f, "DECIMAL(6,1) DEFAULT 0"},   {"N", 8.0f, "DECIMAL(8,0 ) DEFAULT 0"},
      {"N", 0.0f, "DECIMAL(0,0 ) DEFAULT 0"},  {"M", 10.0f, " Text "},
      {"I", 0.0f, " Image "},                  {"X", 6.0f, "VARCHAR(6) DEFAULT ''"},
      {"", 0.0f, "VARCHAR(40) DEFAULT ''"},
  };
  for (const Case& c : cases) EXPECT_EQ(InfoSetColumnType(c.ftype, c.flen), c.type) << c.ftype << " " << c.flen;
}

// Whatever length the dictionary's one decimal holds, the whole part counts the digits
// before the point and the decimal those after it, although the float misses most of
// these values by a hair.
TEST(InfoSetColumnType, EveryLengthGivesItsDigits) {
  // Counting in whole tenths keeps the expected digits exact. For 102, whole is 10 and scale is 2,
  // so DECIMAL(12,2) is expected; the float nearest 10.2 lies just below it, and cutting off
  // instead of rounding could yield a scale of 1.
  for (int tenths = 0; tenths <= 9999; ++tenths) {
    const float flen = static_cast<float>(tenths / 10.0);
    const int whole = tenths / 10;
    const int scale = tenths % 10;
    const std::string expected = "DECIMAL(" + std::to_string(whole + scale) + "," + std::to_string(scale) +
                                 (scale == 0 ? " ) DEFAULT 0" : ") DEFAULT 0");
    // ASSERT stops at the first wrong length instead of reporting up to ten thousand.
    ASSERT_EQ(InfoSetColumnType("N", flen), expected) << tenths;
  }
}

class InfoSetTables : public ::testing::Test {
 protected:
  InfoSetTables() {
    shell.Start();
    // Opens the global connection itself on the subsystem's database; db is only another name for
    // it and owns nothing.
    EXPECT_TRUE(OpenAccessConnection(gDatConnection, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
    db = gDatConnection;
    db->Execute("DELETE FROM stan");
  }

  // Values are bound as parameters, so codes and names containing a quote reach the dictionary
  // unchanged.
  void AddStan(const std::string& code, const std::string& mode, const std::string& type, double flen,
               const std::string& name = "", const std::string& fdz = "", const std::string& amemo = "",
               const std::string& fDefault = "") {
    TADOQuery insert;
    insert.SetConnection(db);
    insert.SQL().Add(
        "INSERT INTO stan (fcode, fmode, ftype, flen, fname, fdz, AMemo, fDefault) "
        "VALUES (:c, :m, :t, :l, :n, :d, :a, :f)");
    insert.Parameters().ParamByName("c").SetAsString(code);
    insert.Parameters().ParamByName("m").SetAsString(mode);
    insert.Parameters().ParamByName("t").SetAsString(type);
    insert.Parameters().ParamByName("l").SetAsFloat(flen);
    insert.Parameters().ParamByName("n").SetAsString(name);
    insert.Parameters().ParamByName("d").SetAsString(fdz);
    insert.Parameters().ParamByName("a").SetAsMemo(amemo);
    insert.Parameters().ParamByName("f").SetAsString(fDefault);
    insert.ExecSQL();
  }

  // The names come from the fields of the result, so an empty table works as well. The double
  // quotes let a code such as Q'1 stand as a table name.
  std::vector<std::string> Columns(const std::string& table) {
    TADOQuery query;
    query.SetConnection(db);
    query.SQL().Add("select * from \"" + table + "\"");
    query.Open();
    std::vector<std::string> names;
    for (int i = 0; i < query.FieldCount(); ++i) names.push_back(query.Fields(i)->FieldName());
    return names;
  }

  // The layout rows as "FNAME FHINT FROW FCOL FLEN FDZ FTYPE AMEMO FDefault", by FROW.
  std::vector<std::string> Layout(const std::string& table) {
    // Values are joined with a bar, so an empty one shows as two bars in a row:
    // "Q01B|num|3|1|10.2||N|memo|7" has no FDZ.
    return testing::JoinedRows(db, "select * from \"" + table + "\" order by FROW",
                               {"FNAME", "FHINT", "FROW", "FCOL", "FLEN", "FDZ", "FTYPE", "AMEMO", "FDefault"});
  }

  testing::InstalledShell shell;
  platform::access::TADOConnection* db = nullptr;
};

TEST_F(InfoSetTables, EachRealSetGetsItsTableAndLayout) {
  // Q01B is added before Q01A to show that items are placed by code and not by the order of
  // insertion.
  AddStan("Q01", "2", "S", 0);
  AddStan("Q01B", "3", "N", 10.2, "num", "", "memo", "7");
  AddStan("Q01A", "3", "C", 20, platform::Gbk("姓名"), "DZ1");
  AddStan("Q01C", "3", "I", 0, "photo");
  AddStan("Q01D", "3", "M", 0, "text");
  AddStan("Q02", "2", "M", 0);
  AddStan("Q02A", "3", "C", 0, "c");
  AddStan("QV1", "2", "S", 0);
  AddStan("QV1A", "3", "C", 5, "v");
  AddStan("Q03", "2", "M", 0);
  AddStan("Q04", "2", "S", 0);

  CreateInfoSetTables(db);

  // An image item makes three columns, its own and the _ImageType and _IsNULL ones, but takes a
  // single layout row below.
  EXPECT_EQ(Columns("Q01"), (std::vector<std::string>{"A0000", "Q01A", "Q01B", "Q01C", "Q01C_ImageType",
                                                      "Q01C_IsNULL", "Q01D"}));
  EXPECT_EQ(Layout("Q01_pic"), (std::vector<std::string>{
                                   platform::Gbk("A0000|标识号|1|1|10||C||"),
                                   platform::Gbk("Q01A|姓名|2|1|20|DZ1|C||"),
                                   "Q01B|num|3|1|10.2||N|memo|7",
                                   "Q01C|photo|4|1|0||I||",
                                   "Q01D|text|5|1|0||M||",
                               }));
  // A multi set has two more key columns. XH also gets a layout row, which moves the first item to
  // row 3, while FAUTONO gets none.
  EXPECT_EQ(Columns("Q02"), (std::vector<std::string>{"A0000", "XH", "FAUTONO", "Q02A"}));
  EXPECT_EQ(Layout("Q02_pic"), (std::vector<std::string>{
                                   platform::Gbk("A0000|标识号|1|1|10||C||"),
                                   platform::Gbk("XH|序号|2|1|6||N||"),
                                   "Q02A|c|3|1|0||C||",
                               }));
  // Sets without items: the key columns only.
  EXPECT_EQ(Columns("Q03"), (std::vector<std::string>{"A0000", "XH", "FAUTONO"}));
  EXPECT_EQ(Columns("Q04"), (std::vector<std::string>{"A0000"}));
  EXPECT_EQ(Layout("Q04_pic").size(), 1u);
  // QV1 has a set row and an item like the others, yet neither of its tables may be made.
  EXPECT_FALSE(TableExists("QV1", db));
  EXPECT_FALSE(TableExists("QV1_pic", db));

  // The defaults of the columns and the keys.
  db->Execute("INSERT INTO Q01 (A0000) VALUES ('1')");
  TADOQuery row;
  row.SetConnection(db);
  row.SQL().Add("select * from Q01");
  row.Open();
  EXPECT_EQ(row.FieldByName("Q01A")->Text(), "");
  EXPECT_EQ(row.FieldByName("Q01B")->AsFloat(), 0.0);
  EXPECT_EQ(row.FieldByName("Q01C_ImageType")->Text(), "EMPTY");
  EXPECT_EQ(row.FieldByName("Q01C_IsNULL")->Text(), "Y");
  // In a single set A0000 is unique, so a second row for the same key is refused.
  EXPECT_ANY_THROW(db->Execute("INSERT INTO Q01 (A0000) VALUES ('1')"));
  // A multi set takes the same A0000 twice; FAUTONO tells the rows apart by counting 1, 2, and XH
  // stays at its default of 0.
  db->Execute("INSERT INTO Q02 (A0000) VALUES ('1')");
  db->Execute("INSERT INTO Q02 (A0000) VALUES ('1')");
  TADOQuery multi;
  multi.SetConnection(db);
  multi.SQL().Add("select XH, FAUTONO from Q02 order by FAUTONO");
  multi.Open();
  EXPECT_EQ(multi.FieldByName("XH")->AsInteger(), 0);
  EXPECT_EQ(multi.FieldByName("FAUTONO")->AsInteger(), 1);
  multi.Next();
  EXPECT_EQ(multi.FieldByName("FAUTONO")->AsInteger(), 2);
}

TEST_F(InfoSetTables, ASetTableThatExistsStopsTheBuild) {
  AddStan("Q01", "2", "S", 0);
  AddStan("Q02", "2", "S", 0);
  AddStan("Q03", "2", "S", 0);
  // The middle one of three sets is blocked, so the checks can tell work done before the failure
  // from work after it.
  db->Execute("CREATE TABLE Q02 (A0000 VARCHAR(10))");
  db->Execute("CREATE TABLE Q02_pic (FNAME VARCHAR(10))");
  EXPECT_ANY_THROW(CreateInfoSetTables(db));
  // Sets built before the failure stay in place. Q02_pic still has its old column, because the set
  // table is made before the layout table is touched, and Q03 is never reached.
  EXPECT_TRUE(TableExists("Q01_pic", db));
  EXPECT_EQ(Columns("Q02_pic"), std::vector<std::string>{"FNAME"});
  EXPECT_FALSE(TableExists("Q03", db));
}

TEST_F(InfoSetTables, AnExistingLayoutTableIsMadeAnew) {
  AddStan("Q01", "2", "S", 0);
  db->Execute("CREATE TABLE Q01_pic (FNAME VARCHAR(10), OLD INTEGER)");
  db->Execute("INSERT INTO Q01_pic (FNAME, OLD) VALUES ('ZZZ', 1)");
  // An existing layout table is replaced where an existing set table is an error. The old row and
  // the OLD column both go, and with no items only the key row is left.
  EXPECT_EQ(CreateSetLayoutTable("Q01", "S", db), "Q01_pic");
  EXPECT_EQ(Layout("Q01_pic"), std::vector<std::string>{platform::Gbk("A0000|标识号|1|1|10||C||")});
}

// Codes come from data: a quote in one names a table and a column, nothing more.
TEST_F(InfoSetTables, CodesWithAQuoteAreNames) {
  AddStan("Q'1", "2", "M", 0);
  AddStan("Q'1A", "3", "C", 4, "it's");
  CreateInfoSetTables(db);
  // The item is still matched to its set by the beginning of its code, quote included.
  EXPECT_EQ(Columns("Q'1"), (std::vector<std::string>{"A0000", "XH", "FAUTONO", "Q'1A"}));
  EXPECT_EQ(Layout("Q'1_pic").back(), "Q'1A|it's|3|1|4||C||");
}

// A set type other than single or multi gives a statement the database refuses.
TEST_F(InfoSetTables, ASetOfAnotherTypeIsRefused) {
  AddStan("Q01", "2", "X", 0);
  AddStan("Q01A", "3", "C", 4, "a");
  EXPECT_ANY_THROW(CreateInfoSetTables(db));
  // The refused statement leaves no table behind.
  EXPECT_FALSE(TableExists("Q01", db));
}

// All sets made at once take the items that a set made alone reads with LIKE: codes
// beginning with the set's code in either case of its Latin letters, Chinese
// characters matched whole, a wildcard in a set's code working as one.
TEST_F(InfoSetTables, AllSetsTakeTheItemsEachSetAloneTakes) {
  AddStan("Q01", "2", "S", 0);
  AddStan("q02", "2", "M", 0);
  AddStan("Q_3", "2", "S", 0);
  AddStan(platform::Gbk("Q汉"), "2", "S", 0);
  // Q1 and Q0 begin with no set's code and must turn up nowhere. Q012 does belong to Q01, and Q03A
  // reaches Q_3 because the underscore matches its 0.
  for (const char* code : {"Q01A", "q01b", "Q02A", "Q02b", "Q03A", "Q1", "Q0", "Q012"})
    AddStan(code, "3", "C", 5, code);
  AddStan(platform::Gbk("Q汉A"), "3", "C", 5, "h");
  AddStan(platform::Gbk("q汉B"), "3", "C", 5, "h");
  AddStan(platform::Gbk("Q沉C"), "3", "C", 5, "h");
  const std::vector<std::string> sets = {"Q01", "q02", "Q_3", platform::Gbk("Q汉")};

  CreateInfoSetTables(db);
  std::vector<std::vector<std::string>> together;
  for (const std::string& set : sets) {
    together.push_back(Columns(set));
    together.push_back(Layout(set + "_pic"));
    // Only the set table has to go: building the set again would fail on it, while the layout
    // table is replaced by the build.
    db->Execute("DROP TABLE \"" + set + "\"");
  }
  for (const std::string& set : sets) {
    CStan row;
    row.fcode = set;
    // Repeats the types given to AddStan above; a different one would change the key columns and
    // make the two results differ.
    row.ftype = set == "q02" ? "M" : "S";
    CreateInfoSetTable(row, db);
  }
  std::vector<std::vector<std::string>> alone;
  for (const std::string& set : sets) {
    alone.push_back(Columns(set));
    alone.push_back(Layout(set + "_pic"));
  }
  // Both lists hold the columns and then the layout of each set in turn, so entry 0 is the columns
  // of Q01 and entry 1 its layout.
  EXPECT_EQ(together, alone);
  // Equality alone would also hold if both ways missed the same items, so one set is checked
  // against its known columns.
  EXPECT_EQ(together[0], (std::vector<std::string>{"A0000", "Q012", "Q01A", "q01b"}));
}

}  // namespace
}  // namespace shell
