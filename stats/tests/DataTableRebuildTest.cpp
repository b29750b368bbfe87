/*
 * Runs DataTableRebuild on real tables in a temporary folder: zb holds the sub-table definitions,
 * data the units and tmp the working copy. A test writes an old data table and new definitions,
 * rebuilds, and compares every unit with the constants the old table was made from. The status
 * stored with each old text tells which old sub-table it came from, so texts can be followed
 * through a renumbering. The last tests run the rebuild in a forked child that is ended midway,
 * after which the parent opens what is left on disk and rebuilds again. Tables have to be closed
 * before the fork and before their files are removed.
 */
#include "stats/DataTableRebuild.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/sql/KORVELTb.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/tests/SubTableFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// One unit of the old table, with the texts of its sub-tables by number.
struct OldUnit {
  // 0 is the summary unit, which has no reporter and no phone.
  int number;
  std::string name;
  std::map<int, std::string> texts;  // 表N
  std::string reporter, phone;
};

// A remark holding the FF FE marker, a lone lead byte and a lone trail-range byte.
const std::string kOddRemark = std::string("5,,12;,,;\xFF\xFE", 11) + "x\x81" + "\xA1" + Gbk("备注");

class DataTableRebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The release is set outside the fixture's own objects; TearDown sets R312 so that later tests
    // in this process do not run under R324.
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeKORVELTb();
    std::filesystem::create_directories(folder.Linux("data/1"));
    data.SetTableName("data.dat");
    tmp.SetTableName("tmp");
    for (korvel::TKORVELTable* table : {&zb, &data, &tmp}) table->SetDatabaseName(Folder());
  }
  void TearDown() override {
    // The tables are members and outlive TearDown, so they are closed by hand while the engine is
    // still initialized.
    for (korvel::TKORVELTable* table : {&zb, &data, &tmp}) table->Close();
    korvel::FinalizeKORVELTb();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
  }
  // Set 1 of an installation in the test folder.
  std::string ExeDir() const { return platform::IncludeTrailingBackslash(folder.Win("")); }
  std::string Folder() const { return ExeDir() + "data\\1\\"; }

  void MakeZb(const std::vector<SubTableEntry>& rows) { fixtures::MakeSubTables(zb, ExeDir(), "1", rows); }

  // The old data table of sub-tables 1, 2 (with an appendix) and 3, every unit
  // selected, status N + 1 for sub-table N.
  void MakeOldData() {
    // A separate table object writes the files and closes them, so data stays closed and opens
    // them later like any existing table.
    korvel::TKORVELTable old;
    old.SetDatabaseName(Folder());
    old.SetTableName("data");
    // The layout comes from kOldSubTables and not from zb, which lets a test give zb definitions
    // that differ from the old table.
    DefineDataTable(old, kOldSubTables);
    old.CreateTable();
    old.Open();
    for (const OldUnit& unit : kOldUnits) {
      old.Append();
      old.FieldByName(Gbk("编号"))->SetAsInteger(unit.number);
      old.FieldByName(Gbk("单位"))->SetAsString(unit.name);
      for (const auto& [n, text] : unit.texts) {
        old.FieldByName(TableTextFieldName(n))->SetAsString(text);
        // The status marks the origin: a text of old sub-table 2 carries 3 and still does so after
        // it has moved to sub-table 12.
        old.FieldByName(StatusFieldName(n))->SetAsInteger(n + 1);
      }
      old.FieldByName(AppendixFieldName(2))->SetAsString(AppendixOf(unit.number));
      old.FieldByName(Gbk("填报人"))->SetAsString(unit.reporter);
      old.FieldByName(Gbk("电话号码"))->SetAsString(unit.phone);
      // Every flag starts as true, so a rebuilt table can be told from the old one: the rebuild
      // leaves the flags false.
      old.FieldByName(Gbk("选择标志"))->SetAsBoolean(true);
      old.Post();
    }
    old.Close();
  }

  // The text contains the unit number, "5,,7," for unit 5, so an appendix given to the wrong unit
  // is noticed.
  static std::string AppendixOf(int unit) { return std::to_string(unit) + ",,7,"; }

  DataTableRebuild::Outcome Rebuild() {
    DataTableRebuild rebuild(Folder(), zb, data, tmp);
    return rebuild.Run();
  }

  std::vector<std::string> DataFieldNames() {
    std::vector<std::string> names;
    // Field names are GBK; converted to UTF-8 they compare with the literals in this source.
    for (int i = 0; i < data.FieldCount(); ++i) names.push_back(platform::GbkToUtf8(data.Fields(i)->FieldName()));
    return names;
  }

  // Every old unit is in `data`, the texts of sub-table N from old sub-table
  // `sourceOf[N]` (0: empty, status 0).
  void ExpectUnits(const std::map<int, int>& sourceOf, const std::map<int, bool>& appendixFrom2 = {},
                   bool selected = false) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(data.Active());
    ASSERT_EQ(data.RecordCount(), static_cast<int>(kOldUnits.size()));
    data.First();
    for (const OldUnit& unit : kOldUnits) {
      SCOPED_TRACE(unit.number);
      EXPECT_EQ(data.FieldByName(Gbk("编号"))->AsInteger(), unit.number);
      EXPECT_EQ(data.FieldByName(Gbk("单位"))->AsString(), unit.name);
      for (const auto& [n, source] : sourceOf) {
        SCOPED_TRACE("sub-table " + std::to_string(n));
        // No unit has a sub-table 0, so for source 0 the search fails and an empty text is
        // expected along with status 0. Source 2 expects the old text and status 3.
        const auto text = unit.texts.find(source);
        EXPECT_EQ(data.FieldByName(TableTextFieldName(n))->AsString(), text == unit.texts.end() ? "" : text->second);
        EXPECT_EQ(data.FieldByName(StatusFieldName(n))->AsInteger(), source == 0 ? 0 : source + 1);
      }
      // false means that the field exists but is empty. An appendix left out of the map is not
      // checked at all.
      for (const auto& [n, fromOld] : appendixFrom2) {
        EXPECT_EQ(data.FieldByName(AppendixFieldName(n))->AsString(), fromOld ? AppendixOf(unit.number) : "");
      }
      EXPECT_EQ(data.FieldByName(Gbk("填报人"))->AsString(), unit.reporter);
      EXPECT_EQ(data.FieldByName(Gbk("电话号码"))->AsString(), unit.phone);
      EXPECT_EQ(data.FieldByName(Gbk("选择标志"))->AsBoolean(), selected);
      // Rows are compared by position, so the rebuilt table also has to keep the order 0, 5, 7.
      data.Next();
    }
  }

  const std::vector<SubTableEntry> kOldSubTables = {{1, Gbk("甲表"), 0}, {2, Gbk("乙表"), 2}, {3, Gbk("丙表"), 0}};
  // The numbers have gaps, so a row position cannot pass for a unit number. Among the texts are a
  // bare FF FE marker, an empty one, one with a line break and one with bytes that are not whole
  // GBK characters.
  const std::vector<OldUnit> kOldUnits = {
      {0, Gbk("统计汇总"), {{1, "1,2;"}, {2, std::string("\xFF\xFE", 2)}, {3, "9;"}}, "", ""},
      {5, Gbk("甲单位"), {{1, kOddRemark}, {2, "4,,;"}, {3, ""}}, Gbk("张三"), "010-1234567"},
      {7, Gbk("乙单位"), {{1, ",;,7;"}, {2, Gbk("备注") + "\r\n;"}, {3, "3;"}}, Gbk("李四四"), "0755-87654321"},
  };

  // Declared before the tables and therefore destroyed after them.
  platform::TempTestFolder folder;
  korvel::TKORVELTable zb, data, tmp;
};

TEST_F(DataTableRebuildTest, WithoutDefinitionsNothingHappens) {
  MakeZb({});
  // The rebuild stops before it creates anything, so no data table appears.
  EXPECT_EQ(Rebuild(), DataTableRebuild::Outcome::NoDefinitions);
  EXPECT_FALSE(data.Exists());
}

TEST_F(DataTableRebuildTest, ANewSetGetsTheSummaryUnitOnly) {
  MakeZb({{3, Gbk("丙表"), 0}, {1, Gbk("甲表"), 2}});
  // A leftover data file of a lost table does not stop the new one.
  folder.WriteText("data/1/data.blb", "left over");
  EXPECT_EQ(Rebuild(), DataTableRebuild::Outcome::Created);
  // The definitions were entered as 3, 1, but the fields follow the sub-table numbers. Only
  // sub-table 1 was given appendix cells, so only it gets an 附表 field.
  EXPECT_EQ(DataFieldNames(), (std::vector<std::string>{"编号", "单位", "表1", "附表1", "表1标志", "表3", "表3标志",
                                                         "填报人", "电话号码", "选择标志"}));
  ASSERT_EQ(data.RecordCount(), 1);
  EXPECT_EQ(data.FieldByName(Gbk("编号"))->AsInteger(), 0);
  EXPECT_EQ(data.FieldByName(Gbk("单位"))->AsString(), Gbk("统计汇总"));
}

TEST_F(DataTableRebuildTest, UnitsAndTextsFollowTheNewDefinitions) {
  struct Case {
    const char* name;
    std::vector<SubTableEntry> rows;
    std::map<int, int> sourceOf;
    std::map<int, bool> appendixFrom2;
    std::vector<std::string> fields;
  };
  // All sub-tables share one title, so a text that arrives in the right place was not matched by
  // title.
  const std::string title = Gbk("表");
  // A new number that the old table also has keeps its own texts; the other new numbers take the
  // old groups still free, in order. Thus 11, 12, 13 take 1, 2, 3. With 1, 3 and 20 the first two
  // match, and 20 gets old group 2 with status 3. When 4 is added to 1, 2 and 3 no group is free,
  // and it starts empty with status 0. An old group that nobody takes is dropped.
  const Case cases[] = {
      {"a sub-table added",
       {{1, title, 0}, {2, title, 2}, {3, title, 0}, {4, title, 0}},
       {{1, 1}, {2, 2}, {3, 3}, {4, 0}},
       {{2, true}},
       {"编号", "单位", "表1", "表1标志", "表2", "附表2", "表2标志", "表3", "表3标志", "表4", "表4标志", "填报人",
        "电话号码", "选择标志"}},
      {"a sub-table removed",
       {{1, title, 0}, {3, title, 0}},
       {{1, 1}, {3, 3}},
       {},
       {"编号", "单位", "表1", "表1标志", "表3", "表3标志", "填报人", "电话号码", "选择标志"}},
      {"an appendix gained and one lost",
       {{1, title, 2}, {2, title, 0}, {3, title, 0}},
       {{1, 1}, {2, 2}, {3, 3}},
       {{1, false}},
       {"编号", "单位", "表1", "附表1", "表1标志", "表2", "表2标志", "表3", "表3标志", "填报人", "电话号码",
        "选择标志"}},
      {"every sub-table renumbered",
       {{11, title, 0}, {12, title, 2}, {13, title, 0}},
       {{11, 1}, {12, 2}, {13, 3}},
       {{12, true}},
       {"编号", "单位", "表11", "表11标志", "表12", "附表12", "表12标志", "表13", "表13标志", "填报人", "电话号码",
        "选择标志"}},
      {"a renumbered subset takes the groups no name took",
       {{20, title, 0}, {3, title, 0}, {1, title, 0}},
       {{1, 1}, {3, 3}, {20, 2}},
       {},
       {"编号", "单位", "表1", "表1标志", "表3", "表3标志", "表20", "表20标志", "填报人", "电话号码", "选择标志"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data.Close();
    // The previous case left its rebuilt table open. It is closed and deleted so that MakeOldData
    // can create the old layout anew.
    if (data.Exists()) data.DeleteTable();
    MakeOldData();
    MakeZb(c.rows);
    EXPECT_EQ(Rebuild(), DataTableRebuild::Outcome::Rebuilt);
    EXPECT_EQ(DataFieldNames(), c.fields);
    ExpectUnits(c.sourceOf, c.appendixFrom2);
  }
}

TEST_F(DataTableRebuildTest, ProgressNamesEachUnitAndSubTable) {
  MakeOldData();
  MakeZb({{1, Gbk("甲表"), 0}, {2, Gbk("乙表"), 2}});
  // Built here and not through Rebuild(), because the handler must be in place before Run.
  DataTableRebuild rebuild(Folder(), zb, data, tmp);
  std::vector<std::string> labels;
  int lastTotal = 0;
  rebuild.OnProgress = [&](const std::string& label, int step, int total) {
    labels.push_back(platform::GbkToUtf8(label));
    EXPECT_EQ(step, static_cast<int>(labels.size()));
    lastTotal = total;
  };
  rebuild.Run();
  // 3 units times 2 sub-tables make 6 steps, counted from 1. The sub-tables change fastest:
  // labels[3], the fourth, is the second unit with its second sub-table.
  EXPECT_EQ(lastTotal, 6);
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[0], "统计汇总《甲表》");
  EXPECT_EQ(labels[3], "甲单位《乙表》");
}

TEST_F(DataTableRebuildTest, AFailedCopyIsReportedAndTheOldTableStays) {
  MakeOldData();
  MakeZb({{1, Gbk("甲表"), 0}});
  // The copy of the index file cannot be made: a folder holds its name.
  std::filesystem::create_directory(folder.Linux("data/1/tmp.idx"));
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService scope(dialogs);
  // The failure is shown in a message box, so its answer is queued before the rebuild starts.
  dialogs.Answer(platform::MessageAnswer::Ok);
  EXPECT_EQ(Rebuild(), DataTableRebuild::Outcome::CopyFailed);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  const std::string message = platform::GbkToUtf8(dialogs.Messages()[0].text);
  EXPECT_NE(message.find("数据表文件复制失败"), std::string::npos) << message;
  // Both files are named as the user knows them.
  EXPECT_NE(message.find(" -> " + folder.Linux("data/1/tmp.idx")), std::string::npos) << message;
  EXPECT_NE(message.find(folder.Linux("data/1/data.")), std::string::npos) << message;
  EXPECT_EQ(message.find('\\'), std::string::npos) << message;
  // The program's words first; the system's reason (the target is a folder) only as
  // the detail line at the end.
  EXPECT_TRUE(message.ends_with("构库未进行，原数据表没有改动。\n详细信息：" + std::string(std::strerror(EISDIR))))
      << message;
  data.Open();
  // Flags that are still true show that this is the old table and not a rebuilt one.
  ExpectUnits({{1, 1}, {2, 2}, {3, 3}}, {{2, true}}, true);
}

// A rebuild in a child process that ends (killed, or ended at a file step) at a
// chosen point; the parent's tables are closed while it runs.
template <typename Arm>
int RebuildInChild(korvel::TKORVELTable& zb, const std::string& folder, korvel::TKORVELTable& data,
                   korvel::TKORVELTable& tmp, Arm arm) {
  // After the fork both processes would share the descriptors of an open table, and each would
  // hold its own copy of the table's state.
  for (korvel::TKORVELTable* table : {&zb, &data, &tmp}) table->Close();
  const pid_t child = fork();
  if (child == 0) {
    DataTableRebuild rebuild(folder, zb, data, tmp);
    // arm runs in the child alone, so the handlers and faults it sets do not reach the parent's
    // later rebuild.
    arm(rebuild);
    try {
      rebuild.Run();
    } catch (...) {
      // _exit skips destructors and exit handlers, so the child does not clean up the test folder
      // the parent still needs or go on with the test run. Code 2 means an exception, 0 a rebuild
      // that ran to its end.
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  // status is the raw wait status; callers take it apart with the WIF macros to tell a signal from
  // an exit code.
  waitpid(child, &status, 0);
  return status;
}

TEST_F(DataTableRebuildTest, AChildKilledDuringTheFillLeavesEveryUnit) {
  MakeOldData();
  MakeZb({{1, Gbk("甲表"), 0}, {4, Gbk("丁表"), 0}});
  const int status = RebuildInChild(zb, Folder(), data, tmp, [](DataTableRebuild& rebuild) {
    rebuild.OnProgress = [](const std::string&, int step, int) {
      // With two sub-tables step 4 of 6 is the second unit's last one, so the fill is cut off
      // before unit 7 has had its turn.
      if (step == 4) kill(getpid(), SIGKILL);
    };
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // The table is opened as the killed child left it, with no repair in between: old layout, all
  // units, flags still true.
  data.Open();
  ExpectUnits({{1, 1}, {2, 2}, {3, 3}}, {{2, true}}, true);
  // The next rebuild replaces what the killed one left (4 takes the first group no
  // name took).
  EXPECT_EQ(Rebuild(), DataTableRebuild::Outcome::Rebuilt);
  ExpectUnits({{1, 1}, {4, 2}});
}

// Ending the process at every file deletion and rename of a rebuild, the final swap
// included: the next rebuild always ends with every unit and the new structure.
TEST_F(DataTableRebuildTest, EndedAtAnyDeletionOrRenameTheNextRebuildHasEveryUnit) {
  constexpr uint8_t kKinds =
      static_cast<uint8_t>(korvel::TFileStep::Delete) | static_cast<uint8_t>(korvel::TFileStep::Rename);
  const std::vector<SubTableEntry> rows = {{3, Gbk("丙表"), 0}, {1, Gbk("甲表"), 0}};
  MakeOldData();
  MakeZb(rows);
  // RebuildInChild closes zb too, so this counting run starts from the same state as the runs
  // below.
  zb.Close();
  // Steps are numbered from 1, so step 0 ends nothing: the rebuild runs through while its
  // deletions and renames are counted.
  korvel::ArmFileFaults({.Step = 0, .Kinds = kKinds});
  Rebuild();
  korvel::DisarmFileFaults();
  const uint64_t steps = korvel::FileStepsCounted();
  // With a count of 0 the loop would not run and the test would pass without checking anything.
  ASSERT_GT(steps, 0u);
  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE("ended at step " + std::to_string(n));
    data.Close();
    // Each round starts from an empty folder, so that the child repeats the counted run and step n
    // is the same file operation as there.
    std::filesystem::remove_all(folder.Linux("data"));
    std::filesystem::create_directories(folder.Linux("data/1"));
    MakeOldData();
    MakeZb(rows);
    const int status = RebuildInChild(zb, Folder(), data, tmp, [n](DataTableRebuild&) {
      korvel::ArmFileFaults({.Step = n, .Kinds = kKinds, .Action = korvel::TFileFaultAction::EndProcess,
                             .ExitCode = 9});
    });
    // Exit code 9 proves that the child reached step n and was ended there; 0 would mean that it
    // finished without meeting the step.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
    // The parent has no fault armed and must cope with whatever mix of data and tmp files the
    // child left. Sub-tables 1 and 3 keep their own texts, and the dropped 2 is not looked for.
    EXPECT_EQ(Rebuild(), DataTableRebuild::Outcome::Rebuilt);
    ExpectUnits({{1, 1}, {3, 3}});
  }
}

}  // namespace
