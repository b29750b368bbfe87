// The data-dictionary lookup and the two purge routines on a subsystem database made by
// the set-up step.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"
#include "shell/databases/Ut_functions.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::access::QuoteIdentifier;
using platform::access::TADOConnection;
using platform::access::TADOQuery;

// A group, the main set A01, a virtual set AV1 (no table), a set whose code holds a
// quote, and items; A01 and the quoted set hold a row each.
class SubsystemHelpers : public ::testing::Test {
 protected:
  // Opens the subsystem database on the global gDatConnection, which the routines under test use
  // without being handed a connection.
  SubsystemHelpers() {
    shell.Start();
    EXPECT_TRUE(OpenAccessConnection(gDatConnection, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
    for (const char* row : {"('A', '1', '')", "('A01', '2', '')", "('AV1', '2', '')", "('A01001', '3', 'C')",
                            "('B''1', '2', '')", "('A01''9', '3', 'N')"}) {
      // A doubled quote in SQL stands for one, so 'B''1' is stored as B'1. AV1 has the same fmode
      // and ftype as A01; in these rows only its code sets it apart.
      gDatConnection->Execute(std::string("INSERT INTO stan (fcode, fmode, ftype) VALUES ") + row);
    }
    MakeTableWithRow("A01");
    MakeTableWithRow("B'1");
  }

  // The name is quoted as an identifier, so that names holding a quote or a semicolon can be made
  // into tables too.
  void MakeTableWithRow(const std::string& name) {
    gDatConnection->Execute("CREATE TABLE " + QuoteIdentifier(name) + " (A0000 varchar(20))");
    gDatConnection->Execute("INSERT INTO " + QuoteIdentifier(name) + " (A0000) VALUES ('p1')");
  }
  int Rows(const std::string& table) {
    TADOQuery query;
    query.SetConnection(gDatConnection);
    query.SQL().Add("SELECT Count(*) AS n FROM " + QuoteIdentifier(table));
    query.Open();
    return query.Fields(0)->AsInteger();
  }

  testing::InstalledShell shell;
};

// Keeps the calls in the order they arrive, so a test can compare the whole sequence at once.
struct RecordedProgress : SetDataProgress {
  void Start(int maximum) override { calls.push_back("start " + std::to_string(maximum)); }
  void Step() override { calls.push_back("step"); }
  void Finish() override { calls.push_back("finish"); }
  std::vector<std::string> calls;
};

TEST_F(SubsystemHelpers, GetFieldTypeFindsTheItemByItsCodeAsAValue) {
  EXPECT_EQ(GetFieldType("A01001"), "C");
  EXPECT_EQ(GetFieldType("A01'9"), "N");
  EXPECT_EQ(GetFieldType("A01999"), "");
  // Pasted into the statement's text, this code would turn the condition into one that matches
  // other rows. Passed as a value it equals no fcode, so the type comes back empty, as for the
  // unknown item above.
  EXPECT_EQ(GetFieldType("x' or fcode<>'"), "");
}

TEST_F(SubsystemHelpers, ClearAllSetDataEmptiesTheRealSetsAndCountsThem) {
  RecordedProgress progress;
  ClearAllSetData(&progress);
  EXPECT_EQ(Rows("A01"), 0);
  EXPECT_EQ(Rows("B'1"), 0);
  // Two sets are counted, A01 and B'1. The group, the items and the virtual set AV1 add neither to
  // the maximum nor to the steps.
  EXPECT_EQ(progress.calls, (std::vector<std::string>{"start 2", "step", "step", "finish"}));
  const auto messages = shell.dialogs.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, Gbk("清除完毕！"));
  EXPECT_EQ(messages[0].caption, Gbk("确认"));
}

// A null progress is allowed: the sets are still emptied, but the user is not spoken to.
TEST_F(SubsystemHelpers, ClearAllSetDataWithoutProgressSaysNothing) {
  ClearAllSetData(nullptr);
  EXPECT_EQ(Rows("A01"), 0);
  EXPECT_TRUE(shell.dialogs.Questions().empty());
}

// B'1 is listed as a set but its table is gone. A01 has been emptied by the time the error is
// raised and stays empty: the work done so far is not undone.
TEST_F(SubsystemHelpers, ClearAllSetDataStopsAtASetWithoutTable) {
  gDatConnection->Execute("DROP TABLE " + QuoteIdentifier("B'1"));
  EXPECT_THROW(ClearAllSetData(nullptr), platform::EDatabaseError);
  EXPECT_EQ(Rows("A01"), 0);
}

// The odd name contains what looks like a second statement, yet it must be dropped as one table
// while A01 keeps its row. GONE is listed without a table and must not stop the rest. The list
// itself stays, with no rows.
TEST_F(SubsystemHelpers, DropAllCutTablesDropsWhatTheListNamesAndEmptiesIt) {
  const std::string odd = "Q'1; Drop Table A01";
  MakeTableWithRow(odd);
  MakeTableWithRow("CUT2");
  for (const char* name : {"('Q''1; Drop Table A01')", "('CUT2')", "('GONE')"}) {
    gDatConnection->Execute(std::string("INSERT INTO CutList (Cut_NAME) VALUES ") + name);
  }
  DropAllCutTables();
  EXPECT_FALSE(TableExists(odd, gDatConnection));
  EXPECT_FALSE(TableExists("CUT2", gDatConnection));
  EXPECT_TRUE(TableExists("A01", gDatConnection));
  EXPECT_EQ(Rows("A01"), 1);
  EXPECT_EQ(Rows("CutList"), 0);
}

TEST_F(SubsystemHelpers, DropAllCutTablesWithoutTheListIsSilent) {
  gDatConnection->Execute("DROP TABLE CutList");
  EXPECT_NO_THROW(DropAllCutTables());
  EXPECT_TRUE(TableExists("A01", gDatConnection));
}

TEST_F(SubsystemHelpers, ADatabaseThatCannotBeOpenedRaisesTheLayersError) {
  // Closed before the file is removed, so that each routine has to open the database again and
  // meets the failure. Two of them pass the error on; DropAllCutTables keeps it to itself.
  gDatConnection->Close();
  std::filesystem::remove(shell.Linux("data/TOVU_DAT01.mdb"));
  EXPECT_THROW(GetFieldType("A01001"), platform::EDatabaseError);
  EXPECT_THROW(ClearAllSetData(nullptr), platform::EDatabaseError);
  EXPECT_NO_THROW(DropAllCutTables());
}

}  // namespace
}  // namespace shell
