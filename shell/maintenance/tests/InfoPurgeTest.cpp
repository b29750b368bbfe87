// The information clear over a subsystem with a basic set A01, sets A02 and A-3 (a code
// that is no plain name), a virtual set AV1 and a cut table: the list, the ticks, the
// questions and what each answer empties, drops and logs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/InfoPurge.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
using platform::access::QuoteIdentifier;

// Runs the information clear against an installation built new for each test or table case. The
// fixture writes a small dictionary and one-row tables through its own connection, starts the
// shell and logs in; a test then opens the list, ticks rows by code, queues the answers and calls
// the clear. Results are read back through the shell's global connections as row counts, and from
// the dialogs as message texts. This recorder turns the progress calls into one list of strings,
// so their order can be compared too. Answers must be queued before the clear, because it asks
// while it runs.
class PurgeProgress : public SetDataProgress {
 public:
  void Start(int maximum) override { steps.push_back("start " + std::to_string(maximum)); }
  void Step() override { steps.push_back("step"); }
  void Finish() override { steps.push_back("finish"); }
  std::vector<std::string> steps;
};

// Kept apart from the gtest fixture so that the case table below can also build one as a local
// variable, once per case.
struct PurgeInstallation {
  PurgeInstallation() {
    // A connection of the fixture's own, closed again before the shell starts and opens its global
    // ones.
    platform::access::TADOConnection data;
    EXPECT_TRUE(OpenAccessConnection(&data, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
    data.Execute("DELETE FROM stan");
    // Inserted out of code order, so a sorted list can be told from one in insertion order. AV1
    // has the same mode 2 as the real sets and A0101 has mode 3; neither may appear in the list.
    const char* const rows[][4] = {{"A02", "2", "简历", ""},     {"A01", "2", "基本情况", "1"},
                                   {"A-3", "2", "奖惩", ""},     {"AV1", "2", "虚拟集", ""},
                                   {"A0101", "3", "姓名", ""}};
    for (const auto& row : rows) {
      data.Execute("INSERT INTO stan (fcode, fmode, fname, fpict) VALUES (" + platform::access::QuoteText(row[0]) +
                   ", '" + row[1] + "', " + platform::access::QuoteText(Gbk(row[2])) + ", '" + row[3] + "')");
    }
    // One row in each table makes the counts plain: 1 means untouched, 0 means emptied.
    for (const char* table : {"A01", "A02", "A-3", "AV1", "CUT1"}) {
      // The quoting is needed for A-3, which bare SQL would read as a subtraction.
      data.Execute("CREATE TABLE " + QuoteIdentifier(table) + " (A0000 varchar(20))");
      data.Execute("INSERT INTO " + QuoteIdentifier(table) + " (A0000) VALUES ('p1')");
    }
    data.Execute("INSERT INTO CutList (Cut_NAME) VALUES ('CUT1')");
    data.Close();
    shell.Start();
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
    // The tests expect exact log counts of 0 or 1, so nothing before the clear may leave a row in
    // TOVU_Log.
    shell.security->LogFlag = true;
  }

  int Rows(const std::string& table) {
    platform::access::TADOQuery query;
    // TOVU_Log is in the system database; the set tables and CutList are in the subsystem's.
    query.SetConnection(table == "TOVU_Log" ? gSysConnection : gDatConnection);
    query.SQL().Add("SELECT Count(*) AS n FROM " + QuoteIdentifier(table));
    query.Open();
    return query.FieldByName("n")->AsInteger();
  }
  // Rows of A01, A02, A-3, AV1.
  std::vector<int> SetRows() {
    std::vector<int> counts;
    for (const char* table : {"A01", "A02", "A-3", "AV1"}) counts.push_back(Rows(table));
    return counts;
  }
  std::vector<std::string> MessageTexts() {
    return testing::TextsOfMessages(shell.dialogs);
  }
  // Ticks the rows of these codes, in this order.
  void Tick(InfoPurge& purge, const std::vector<std::string>& codes) {
    // ToggleCurrent works on the current row, so Locate has to come first. Ticking a code a second
    // time unticks it. A code that is not found ends only this helper, and the calling test goes
    // on.
    for (const std::string& code : codes) {
      ASSERT_TRUE(purge.List().Locate("FCODE", platform::Variant(code), {}));
      purge.ToggleCurrent();
    }
  }

  testing::InstalledShell shell;
};

const std::string& ClearWarningText() {
  static const std::string text = Gbk("打“√”后呈天蓝色的信息集，其全部数据将被清除，无法恢复！是否继续？");
  return text;
}

class InfoPurgeTest : public ::testing::Test, public PurgeInstallation {};

TEST_F(InfoPurgeTest, TheListHoldsTheRealSetsInCodeOrder) {
  InfoPurge purge;
  purge.OpenList();
  std::vector<std::string> codes;
  for (purge.List().First(); !purge.List().Eof(); purge.List().Next()) {
    codes.push_back(purge.List().FieldByName("FCODE")->AsString());
    EXPECT_FALSE(purge.List().FieldByName("Selected")->AsBoolean());
  }
  // A-3 comes first because '-' sorts before the digits.
  EXPECT_EQ(codes, (std::vector<std::string>{"A-3", "A01", "A02"}));
  EXPECT_EQ(purge.List().FieldByName("FNAME")->DisplayName(), Gbk("汉字描述"));

  Tick(purge, {"A02", "A-3"});
  // Codes come back in the order they were ticked, not in list order, which would put A-3 first.
  // SelectAll below gives list order.
  EXPECT_EQ(purge.TickedCodes(), (std::vector<std::string>{"A02", "A-3"}));
  Tick(purge, {"A02"});
  EXPECT_EQ(purge.TickedCodes(), std::vector<std::string>{"A-3"});
  purge.SelectAll();
  EXPECT_EQ(purge.TickedCodes(), (std::vector<std::string>{"A-3", "A01", "A02"}));
  purge.UnselectAll();
  EXPECT_TRUE(purge.TickedCodes().empty());
  // A tick shows both in TickedCodes and in the row's Selected field, so both have to be empty
  // after UnselectAll.
  for (purge.List().First(); !purge.List().Eof(); purge.List().Next())
    EXPECT_FALSE(purge.List().FieldByName("Selected")->AsBoolean());
}

TEST_F(InfoPurgeTest, AnUnreadableDictionaryGivesAnEmptyList) {
  // Dropped after the shell has started, so the failure is met by OpenList itself, which must not
  // throw.
  gDatConnection->Execute("DROP TABLE stan");
  InfoPurge purge;
  purge.OpenList();
  EXPECT_TRUE(purge.List().IsEmpty());
  EXPECT_EQ(purge.Clear(nullptr), InfoPurge::Outcome::StayOpen);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("请选择要删除的信息集！")});
}

// Each case ticks sets, answers the questions and looks at what was emptied, dropped and
// logged.
TEST(InfoPurgeAnswers, WhatEachAnswerClears) {
  const std::string kWarning = ClearWarningText();
  struct Case {
    const char* what;
    std::vector<std::string> ticks;
    std::vector<MessageAnswer> answers;
    InfoPurge::Outcome outcome;
    std::vector<int> setRows;  // A01, A02, A-3, AV1
    bool cutTableDropped;
    int logRows;
    std::vector<std::string> messages;
  };
  const std::string mainQuestion = Gbk("选择基本信息集A01将清除全部数据！进行吗？");
  // Ticking A01 widens the clear: with A02 and A01 ticked, A-3 is emptied as well, giving {0, 0,
  // 0, 1}, and CUT1 goes. It needs a second Yes, stays open and logs nothing, while the clear of
  // two ordinary sets closes and logs one row. No to either question leaves every count at 1.
  const Case cases[] = {
      {"nothing ticked", {}, {}, InfoPurge::Outcome::StayOpen, {1, 1, 1, 1}, false, 0,
       {Gbk("请选择要删除的信息集！")}},
      {"two sets", {"A-3", "A02"}, {MessageAnswer::Yes}, InfoPurge::Outcome::Close, {1, 0, 0, 1}, false, 1,
       {kWarning, Gbk("清除完毕！")}},
      {"two sets, No", {"A-3", "A02"}, {MessageAnswer::No}, InfoPurge::Outcome::StayOpen, {1, 1, 1, 1}, false, 0,
       {kWarning}},
      {"the basic set and another", {"A02", "A01"}, {MessageAnswer::Yes, MessageAnswer::Yes},
       InfoPurge::Outcome::StayOpen, {0, 0, 0, 1}, true, 0, {kWarning, mainQuestion, Gbk("清除完毕！")}},
      {"the basic set, No at first", {"A01"}, {MessageAnswer::No}, InfoPurge::Outcome::StayOpen, {1, 1, 1, 1}, false,
       0, {kWarning}},
      {"the basic set, No at second", {"A01"}, {MessageAnswer::Yes, MessageAnswer::No}, InfoPurge::Outcome::StayOpen,
       {1, 1, 1, 1}, false, 0, {kWarning, mainQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A clear changes the databases for good, so each case starts from its own installation.
    PurgeInstallation fresh;
    for (MessageAnswer answer : c.answers) fresh.shell.dialogs.Answer(answer);
    InfoPurge purge;
    purge.OpenList();
    fresh.Tick(purge, c.ticks);
    PurgeProgress progress;
    int pumped = 0;
    EXPECT_EQ(purge.Clear(&progress, [&] { ++pumped; }), c.outcome);
    EXPECT_EQ(fresh.SetRows(), c.setRows);
    EXPECT_EQ(TableExists("CUT1", gDatConnection), !c.cutTableDropped);
    EXPECT_EQ(fresh.Rows("CutList"), c.cutTableDropped ? 0 : 1);
    EXPECT_EQ(fresh.Rows("TOVU_Log"), c.logRows);
    EXPECT_EQ(fresh.MessageTexts(), c.messages);
    // An answer left over would mean that an expected question was never asked.
    EXPECT_EQ(fresh.shell.dialogs.UnusedAnswers(), 0u);
    if (c.outcome == InfoPurge::Outcome::Close) {
      // The maximum is the number of ticked sets, with one step for each: two sets give "start 2"
      // and two steps.
      EXPECT_EQ(progress.steps, (std::vector<std::string>{"start 2", "step", "step", "finish"}));
    }
    // The callback passed to Clear runs exactly once in a clear of all sets; the other cases do
    // not check it.
    if (c.cutTableDropped) {
      EXPECT_EQ(pumped, 1);
    }
  }
}

TEST_F(InfoPurgeTest, ASetThatCannotBeEmptiedIsNamedAndTheOthersAreCleared) {
  // The dictionary still names A02, so it can be listed and ticked although its table is gone.
  gDatConnection->Execute("DROP TABLE A02");
  shell.dialogs.Answer(MessageAnswer::Yes);
  InfoPurge purge;
  purge.OpenList();
  Tick(purge, {"A02", "A-3"});
  PurgeProgress progress;
  EXPECT_EQ(purge.Clear(&progress), InfoPurge::Outcome::Close);
  EXPECT_EQ(Rows("A-3"), 0);
  EXPECT_EQ(progress.steps.back(), "finish");
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{ClearWarningText(), Gbk("清除未完成！下列信息集的数据未能清除：\r\nA02 简历")}));
  // The partly failed clear is logged with one row, just as a complete one is.
  EXPECT_EQ(Rows("TOVU_Log"), 1);
}

// A set of the basic clear that cannot be emptied stops it with the database's error; the
// progress panel does not stay up.
TEST_F(InfoPurgeTest, AFailedClearOfAllSetsTakesThePanelDown) {
  // A02 is not ticked below; it is reached only because clearing A01 takes in the other sets.
  gDatConnection->Execute("DROP TABLE A02");
  shell.dialogs.Answer(MessageAnswer::Yes);
  shell.dialogs.Answer(MessageAnswer::Yes);
  InfoPurge purge;
  purge.OpenList();
  Tick(purge, {"A01"});
  PurgeProgress progress;
  // Unlike a clear of ordinary sets, which names the failed set in a message and returns, this one
  // lets the exception out to the caller.
  EXPECT_ANY_THROW(purge.Clear(&progress));
  EXPECT_EQ(progress.steps.back(), "finish");
  EXPECT_TRUE(TableExists("CUT1", gDatConnection));
}

}  // namespace
}  // namespace shell
