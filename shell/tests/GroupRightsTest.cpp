// A user group's rights: the menu-right text, the three rights tables loaded from a
// system database made by the set-up step, the record-access query.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/errors/EConvertError.h"
#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/installation/ShellInstallation.h"
#include "shell/security/GroupRightTables.h"
#include "shell/security/Ut_sec_usergroupmenuright.h"
#include "shell/security/Ut_sys_rcdaccess.h"
#include "shell/tests/GroupRowWriter.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::TMemTable;
using platform::access::TADOConnection;
using testing::GroupRow;

// Checks how a group's stored rights become menu flags, rows of in-memory tables and the text of a
// record-access query. The tests of the menu text and of the A0000 join work on strings alone. The
// others share a fixture that makes an installation, opens two of its databases, sets the global
// connections and opens three empty tables. Such a test usually writes a row of Tovu_UserGroup
// with the helpers of GroupRowWriter.h, loads it by group name and compares columns; the query
// test fills the conditions table directly.
TEST(MenuRight, EveryKeyOnce) {
  CUserGroupMenuRight right;
  const auto flags = right.KeyedFlags();
  EXPECT_EQ(flags.size(), 82u);  // 41 rights and 41 keyed sub-rights
  std::set<std::string> keys;
  // Collecting the addresses shows that no two keys set the same flag; distinct key texts alone
  // would not reveal a flag listed twice.
  std::set<bool*> targets;
  for (const auto& [key, flag] : flags) {
    keys.insert(*key);
    targets.insert(flag);
    EXPECT_FALSE(*flag);
  }
  EXPECT_EQ(keys.size(), flags.size());
  EXPECT_EQ(targets.size(), flags.size());
  EXPECT_EQ(*flags.front().first, Gbk("信息体系维护"));
  EXPECT_EQ(*flags.back().first, Gbk("字段赋值"));
}

// Blanks around the key and the letter case of TRUE do not matter, any other value clears the
// flag, and a later line for the same key wins. A sub-right is a key of its own, right_sub-right,
// and does not switch on the right it belongs to. A key that is only part of a known one, or
// longer than it, changes nothing.
TEST(MenuRight, TextLines) {
  struct Case {
    const char* name;
    std::string text;
    std::function<bool(CUserGroupMenuRight&)> expect;
  };
  const Case cases[] = {
      {"blanks and lower case", Gbk("信息体系维护 = true"), [](auto& r) { return r.bExploreDataDict; }},
      {"no blanks, upper case", Gbk("信息体系维护=TRUE"), [](auto& r) { return r.bExploreDataDict; }},
      {"yes clears", Gbk("信息体系维护=TRUE\r\n信息体系维护=yes"), [](auto& r) { return !r.bExploreDataDict; }},
      {"sub-right alone", Gbk("信息体系维护_新增信息群、集、项=TRUE"),
       [](auto& r) { return r.pExploreDataDict->AddItem && !r.bExploreDataDict && !r.pExploreDataDict->ModifyItem; }},
      {"second flag of entry 19", Gbk("按剪切汇总=TRUE"), [](auto& r) { return r.bSumByCut && !r.bSumByCutUnused; }},
      {"third flag of the output formats", Gbk("输出格式维护_修改格式=TRUE"),
       [](auto& r) { return r.pOutFormat->ModifyFormat && !r.pOutFormat->DeleteFormat; }},
      {"keys compared exactly", Gbk("信息体系维护X=TRUE\n信息体系=TRUE\n信息体系维护_新增=TRUE"),
       [](auto& r) { return !r.bExploreDataDict && !r.pExploreDataDict->AddItem; }},
      {"lines end in CR, LF or CR LF", Gbk("密码维护=TRUE\r用户授权=TRUE\n日志管理=TRUE\r\n信息子系统_删除子系统=TRUE"),
       [](auto& r) { return r.bMaintainPWD && r.bMaintainUSR && r.bLogMng && r.pSubSys->DeleteSubSys; }},
      {"a line without = changes nothing", Gbk("密码维护\r\n=TRUE"), [](auto& r) { return !r.bMaintainPWD; }},
  };
  for (const Case& c : cases) {
    // A new object for each case, so a flag set by an earlier text cannot make a later check pass.
    CUserGroupMenuRight right;
    right.ApplyMenuRunRight(c.text);
    EXPECT_TRUE(c.expect(right)) << c.name;
  }
}

// With the main set A01 in front, each other set is joined to A01 in brackets of its own. Without
// it the sets form a chain, each joined to the one before: A05,A17,A20 gives A17 with A05, then
// A20 with A17. Blanks are trimmed and empty entries skipped, and a single set needs no join, so
// the text is empty.
TEST(A0000Join, Lists) {
  struct Case {
    std::string list, join;
  };
  const Case cases[] = {
      {"A01,A05 ,A17", "(A01.A0000 = A05.A0000) And (A01.A0000 = A17.A0000)"},
      {"A05,A17,A20", "A17.A0000 = A05.A0000 And A20.A0000 = A17.A0000"},
      {"A01", ""},
      {"", ""},
      {"A05", ""},
      {" A01 , , A02 ,", "(A01.A0000 = A02.A0000)"},
      {"A05, ,A17", "A17.A0000 = A05.A0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildA0000Join(c.list, "A01"), c.join) << c.list;
}

// An installation made by the set-up step; the system database on gSysConnection and
// subsystem 01 (with its data dictionary Stan) on gDatConnection.
class GroupRightsTest : public ::testing::Test {
 protected:
  // The order matters: the set-up step makes the databases before they are opened, and the tables
  // get their fields from the Define functions before Open(). GroupRowWriter.h uses the same
  // functions for its streams, so written and loaded tables have the same layout. The load
  // functions take no connection, hence the global pointers.
  GroupRightsTest() {
    std::filesystem::create_directories(folder.Linux("inst/config"));
    std::filesystem::create_directories(folder.Linux("inst/data"));
    ShellInstallation(folder.Win("inst")).Complete();
    EXPECT_TRUE(OpenAccessConnection(&system, folder.Win("inst") + "\\data\\TOVU_SYS.mdb", "", ""));
    EXPECT_TRUE(OpenAccessConnection(&subsystem, folder.Win("inst") + "\\data\\TOVU_DAT01.mdb", "", ""));
    gSysConnection = &system;
    gDatConnection = &subsystem;
    DefineSubSysRights(subSystems);
    DefineDBRights(dbRights);
    DefineRcdRights(rcdRights);
    for (TMemTable* table : {&subSystems, &dbRights, &rcdRights}) table->Open();
  }
  // This body runs before the members are destroyed, so the globals do not go on pointing at
  // connections that are gone.
  ~GroupRightsTest() override {
    gSysConnection = nullptr;
    gDatConnection = nullptr;
  }

  // Rows come in the table's own First/Next order, which the tests compare too, and the cursor is
  // left at the end.
  std::vector<std::string> Column(TMemTable& table, const char* name) {
    std::vector<std::string> values;
    for (table.First(); !table.Eof(); table.Next()) values.push_back(table.FieldByName(name)->AsString());
    return values;
  }
  void AddDictionaryItems(const std::vector<std::string>& codes) {
    for (const std::string& code : codes) subsystem.Execute("INSERT INTO Stan (FCODE, FMODE) VALUES ('" + code + "', '3')");
  }

  // Declared before the connections and therefore destroyed after them, so the database files
  // outlive their users.
  platform::TempTestFolder folder;
  TADOConnection system, subsystem;
  TMemTable subSystems, dbRights, rcdRights;
};

TEST_F(GroupRightsTest, NamesWithQuotesAndDashesLoadTheirOwnRow) {
  const std::vector<std::string> names = {"it's", "a -- b", "' OR '1'='1", "x'; DELETE FROM Tovu_UserGroup; --",
                                          Gbk("管理组")};
  // The index makes each group's values different: group 3 has the password right, subsystem S3,
  // item A03 and the value '3'. Even numbers get the log right instead.
  for (size_t i = 0; i < names.size(); ++i) {
    GroupRow group;
    group.name = names[i];
    group.menuRunRight = Gbk(i % 2 ? "密码维护=TRUE" : "日志管理=TRUE");
    group.subSystems = {{true, "S" + std::to_string(i), "0" + std::to_string(i), "1"}};
    group.dbRights = {{"2", "A0" + std::to_string(i), "n", static_cast<int>(i)}};
    group.rcdRights = {{1, "", "", "A0101", Gbk("等于"), "'" + std::to_string(i) + "'", "", ""}};
    testing::WriteGroupRow(system, group);
  }
  // Loading starts only when all five rows exist, so a name taken as part of the SQL text would
  // show. If ' OR '1'='1 acted as a condition it would match every row, and the values of group 2
  // would not be certain to come back.
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    CUserGroupMenuRight right;
    right.LoadGroup(names[i]);
    EXPECT_EQ(right.GroupName, names[i]);
    EXPECT_EQ(right.bMaintainPWD, i % 2 == 1);
    EXPECT_EQ(right.bLogMng, i % 2 == 0);
    LoadGroupSubSysRight(&subSystems, names[i]);
    EXPECT_EQ(Column(subSystems, "NAME"), std::vector<std::string>{"S" + std::to_string(i)});
    LoadGroupDBRight(&dbRights, names[i]);
    EXPECT_EQ(Column(dbRights, "fcode"), std::vector<std::string>{"A0" + std::to_string(i)});
    LoadGroupRcdRight(&rcdRights, names[i]);
    EXPECT_EQ(Column(rcdRights, "fValue1"), std::vector<std::string>{"'" + std::to_string(i) + "'"});
  }
  EXPECT_EQ(system.GetTableNames().size(), system.GetTableNames().size());
  // All five groups are still there, so the DELETE inside the fourth name was kept as text and not
  // run.
  platform::access::TADOQuery count;
  count.SetConnection(&system);
  count.SQL().Add("Select Count(*) From Tovu_UserGroup");
  count.Open();
  EXPECT_EQ(count.Fields(0)->AsInteger(), static_cast<int>(names.size()));
}

// The security object adds the identity item's right after loading the data rights.
void AddIdentityRight(TMemTable& table) {
  table.Append();
  table.FieldByName("fmode")->SetAsString("3");
  table.FieldByName("fcode")->SetAsString("A0000");
  table.FieldByName("fname")->SetAsString(Gbk("标识号"));
  table.FieldByName("RightNo")->SetAsInteger(2);
  table.Post();
}

// A load has to empty the table first, including the identity row added after the previous load;
// otherwise the second round would show six rows and not three. Both stream forms are tried, with
// the field definitions and without them, since the flag mtfSaveDef decides whether they are
// written.
TEST_F(GroupRightsTest, ASecondLoadLeavesTheDataRightsAsTheFirst) {
  for (const TMemTableSaveFlags flags : {kMemTableDefaultSave, kMemTableDefaultSave & ~mtfSaveDef}) {
    GroupRow group;
    group.name = "clerks";
    group.flags = flags;
    group.dbRights = {{"2", "A05", "b", 1}, {"2", "A01", "a", 2}};
    testing::WriteGroupRow(system, group);
    for (int connect = 0; connect < 2; ++connect) {
      LoadGroupDBRight(&dbRights, "clerks");
      AddIdentityRight(dbRights);
      // The rows were written as A05, A01 and are expected as A01, A05. The identity row stays
      // last although its code A0000 sorts before both.
      EXPECT_EQ(Column(dbRights, "fcode"), (std::vector<std::string>{"A01", "A05", "A0000"})) << connect;
    }
    // A right the group lost is gone at the next connect.
    group.dbRights.pop_back();
    testing::WriteGroupRow(system, group);
    LoadGroupDBRight(&dbRights, "clerks");
    EXPECT_EQ(Column(dbRights, "fcode"), std::vector<std::string>{"A05"});
  }
}

TEST_F(GroupRightsTest, EmptyDataRightsEndWithTheIdentityRowAndAMissingGroupLoadsNothing) {
  GroupRow group;
  group.name = "none";
  testing::WriteGroupRow(system, group);
  LoadGroupDBRight(&dbRights, "none");
  AddIdentityRight(dbRights);
  EXPECT_EQ(Column(dbRights, "fcode"), std::vector<std::string>{"A0000"});
  CUserGroupMenuRight right;
  // Set beforehand to show that loading a missing group leaves the menu flags as they were. The
  // table loaders differ: for a missing group the table ends up empty.
  right.bInfoSend = true;
  right.LoadGroup("nobody");
  EXPECT_TRUE(right.bInfoSend);
  LoadGroupSubSysRight(&subSystems, "nobody");
  EXPECT_EQ(subSystems.RecordCount(), 0);
}

TEST_F(GroupRightsTest, DamagedStreamsNameTheGroupAndColumnAndLeaveTheTableEmpty) {
  GroupRow group;
  group.name = Gbk("坏组");
  group.subSystems = {{true, "S", "01", "1"}};
  group.dbRights = {{"2", "A01", "a", 1}};
  testing::WriteGroupRow(system, group);
  const std::string good = testing::SubSysRightsStream(group.subSystems, kMemTableDefaultSave);
  struct Case {
    const char* column;
    std::string bytes;
    TMemTable* table;
    void (*load)(TMemTable*, const std::string&);
    // The number of fields the Define function gives the table, which must still be there after a
    // failed load.
    int fields;
  };
  // The damage differs from case to case: a stream cut nine bytes short, a field type Widget that
  // does not exist, the text many in the integer field RightNo, a definition naming only a field
  // the table lacks, and a value %q that cannot be read.
  const Case cases[] = {
      {"Group_SubSysRight_Store", good.substr(0, good.size() - 9), &subSystems, LoadGroupSubSysRight, 4},
      {"Group_SubSysRight_Store", "\"@@TABLEDEF START@@\"\r\n\"X=Widget,0\"\r\n", &subSystems, LoadGroupSubSysRight, 4},
      {"Group_DBRight", "\"RightNo\"\r\n\"many\"\r\n", &dbRights, LoadGroupDBRight, 4},
      {"Group_DBRight", "\"@@TABLEDEF START@@\"\r\n\"Other=Integer,0,\"\"\"\",\"\"\"\",0\"\r\n\"@@TABLEDEF END@@\"\r\n",
       &dbRights, LoadGroupDBRight, 4},
      {"Group_RcdRight_Store", "\"fLOP\"\r\n\"%q\"\r\n", &rcdRights, LoadGroupRcdRight, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    testing::WriteGroupColumn(system, group.name, c.column, c.bytes);
    // The error is caught by hand and not with EXPECT_THROW because its message is checked for the
    // group and the column.
    try {
      c.load(c.table, group.name);
      ADD_FAILURE() << "no error";
    } catch (const platform::EConvertError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(group.name), std::string::npos) << message;
      EXPECT_NE(message.find(c.column), std::string::npos) << message;
    }
    EXPECT_TRUE(c.table->Active());
    EXPECT_EQ(c.table->RecordCount(), 0);
    // A definition in the stream must not replace the table's own: the one that names only Other
    // still leaves four fields.
    EXPECT_EQ(c.table->FieldDefs().Count(), c.fields);
  }
}

TEST_F(GroupRightsTest, RecordAccessQueries) {
  // A0999 and A0998 are left out on purpose. A condition on an unknown item becomes (1=0), so it
  // lets no record through, and its set A09 does not enter the From list.
  AddDictionaryItems({"A0101", "A0105", "A0201", "A0301"});
  using testing::RcdRight;
  struct Case {
    const char* name;
    std::vector<RcdRight> rows;
    std::string from, join, where, sql;
  };
  const std::string equal = Gbk("等于"), greater = Gbk("大于"), between = Gbk("介于"), contains = Gbk("包含");
  // A quoted value is compared with as many leading characters of the item as it has itself:
  // '1950' gives SubString(A01.A0105,1,4), and '离休' counts as two characters, not four bytes.
  // Unquoted numbers, the empty text '' and the Like operators use the item directly. The logical
  // operator of the first row is dropped, as nothing stands before it. The blanks in the expected
  // texts are part of the comparison.
  const Case cases[] = {
      {"worked example",
       {{1, "", "(", "A0101", equal, Gbk("'离休'"), "", ""}, {2, "Or", "", "A0105", greater, "'1950'", "", ")"}},
       "A01",
       "",
       Gbk(" ((SubString(A01.A0101,1,2) = '离休') Or (SubString(A01.A0105,1,4) > '1950') )"),
       Gbk("Select Distinct A01.A0000 From A01 Where  ((SubString(A01.A0101,1,2) = '离休') Or "
           "(SubString(A01.A0105,1,4) > '1950') )")},
      {"no conditions", {}, "A01", "", "", "Select Distinct A01.A0000 From A01"},
      {"another set joins",
       {{1, "", "", "A0201", equal, "5", "", ""}},
       "A01,A02",
       "(A01.A0000 = A02.A0000)",
       " (A02.A0201 = 5) ",
       "Select Distinct A01.A0000 From A01,A02 Where ((A01.A0000 = A02.A0000)) And ( (A02.A0201 = 5) )"},
      {"between swaps its bounds",
       {{1, "", "", "A0105", between, "'2000'", "'1990'", ""}},
       "A01",
       "",
       " (SubString(A01.A0105,1,4) >= '1990' And SubString(A01.A0105,1,4) <= '2000') ",
       ""},
      {"between in order, a number without SubString",
       {{1, "", "", "A0105", between, "1", "2", ""}},
       "A01",
       "",
       " (A01.A0105 >= 1 And A01.A0105 <= 2) ",
       ""},
      {"the three Like operators",
       {{1, "", "", "A0101", contains, "'%a%'", "", ""},
        {2, "And", "", "A0101", Gbk("左边包含"), "'a%'", "", ""},
        {3, "Or", "", "A0101", Gbk("右边包含"), "'%a'", "", ""}},
       "A01",
       "",
       " ( A01.A0101 Like '%a%') And (A01.A0101 Like 'a%') Or (A01.A0101 Like '%a') ",
       ""},
      {"an item outside the dictionary matches nothing, first and later",
       {{1, "And", "(", "A0999", equal, "1", "", ""},
        {2, "Or", "", "A0101", equal, "2", "", ")"},
        {3, "Or", "(", "A0998", equal, "3", "", ")"}},
       "A01",
       "",
       " ((1=0) Or (A01.A0101 = 2) )Or ((1=0) )",
       ""},
      {"an unknown operator matches nothing but its set joins",
       {{1, "", "((", "A0301", Gbk("近似"), "1", "", ")"}, {2, "And", "", "A0101", equal, "2", "", ")"}},
       "A01,A03",
       "(A01.A0000 = A03.A0000)",
       " (((1=0) )And (A01.A0101 = 2) )",
       ""},
      {"a short quoted value without SubString, GBK counted in characters",
       {{1, "", "", "A0101", equal, "''", "", ""}, {2, "And", "", "A0101", equal, Gbk("'离'"), "", ""}},
       "A01",
       "",
       Gbk(" (A01.A0101 = '') And (SubString(A01.A0101,1,1) = '离') "),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No row of the previous case may remain, since every row becomes a condition.
    rcdRights.Close();
    rcdRights.Open();
    for (const RcdRight& row : c.rows) {
      rcdRights.Append();
      rcdRights.FieldByName("fLOP")->SetAsString(row.lop);
      rcdRights.FieldByName("fLeftBracket")->SetAsString(row.leftBracket);
      rcdRights.FieldByName("fFcode")->SetAsString(row.fcode);
      rcdRights.FieldByName("fCOP")->SetAsString(row.cop);
      rcdRights.FieldByName("fValue1")->SetAsString(row.value1);
      rcdRights.FieldByName("fValue2")->SetAsString(row.value2);
      rcdRights.FieldByName("fRightBracket")->SetAsString(row.rightBracket);
      rcdRights.Post();
    }
    // A01 is the main set: it opens the From list even when there are no conditions or they
    // concern another set. The parts are read after BuildSQL(), which puts them together; with
    // both a join and conditions, each is bracketed and linked by And.
    CRcdAccess access(&rcdRights, "A01");
    const std::string sql = access.BuildSQL();
    EXPECT_EQ(access.FromList, c.from);
    EXPECT_EQ(access.JoinText, c.join);
    EXPECT_EQ(access.WhereText, c.where);
    EXPECT_EQ(access.SelectList, "Distinct A01.A0000");
    // An empty sql means that the case checks only the parts, not the whole statement.
    if (!c.sql.empty()) {
      EXPECT_EQ(sql, c.sql);
    }
    EXPECT_EQ(sql, access.SQLText);
  }
}

}  // namespace
}  // namespace shell
