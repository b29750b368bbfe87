/*
 * Imports years of statistics data into the comparison tool's database and reads the stored rows
 * back with SQL. The fixture makes two installations whose sets differ in size: 30 sub-tables in
 * the program's own data folder, six to eight in the old one. Field 表30 therefore tells where a
 * row came from: "30,30;" means the program's own folder, an empty text the old one. Error boxes
 * and questions land in a scripted dialog service, so a test can count them after each import.
 * Later tests make reads fail, damage a set's file or lock the database, then check that the
 * remaining sets or the next import still go through.
 */
#include "tools/compare/YearData.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/FileFaultSeam.h"
#include "engine/sql/KORVELTb.h"
#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/ProgramWords.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/tests/YearFolders.h"
#include "tools/cover_register/ToolsInstallation.h"

using platform::Gbk;

namespace tools::compare {
namespace {

using fixtures::StatsSet;
using fixtures::StatsUnit;

// FF cannot begin a GBK character, so this text comes back equal only if the import carries it as
// plain bytes.
const std::string kRemarked = "1,2;3,4;" + std::string("\xFF\xFE", 2) + Gbk("备注");
// The explicit length covers all eight bytes; the semicolon after \xFF is no hex digit and so ends
// the escape.
const std::string kLoneFF = std::string("5,\xFF;6,7;", 8);

// Unit 12 of a set with sub-tables 1 to `count`: each sub-table n holds "n,n;" but
// sub-table 1 (a remark after its rows) and 2 (a lone FF byte).
StatsUnit Unit12(int count) {
  // The quote inside the unit's name shows whether the import quotes texts when it writes them to
  // the database.
  StatsUnit unit{12, Gbk("一二'单位"), Gbk("张三"), "010-1", {}, {}, {}};
  for (int n = 1; n <= count; ++n) {
    unit.tables[n] = std::to_string(n) + "," + std::to_string(n) + ";";
    unit.appendixes[n] = std::to_string(10 + n);
    // The remainder gives each sub-table a mark from 0 to 3: 7 gives 3, 30 gives 2, and 4 gives a
    // real 0 that must not turn into null.
    unit.marks[n] = n % 4;
  }
  // Set after the loop, so they replace "1,1;" and "2,2;". The count must be at least 2, or the
  // second entry would name a sub-table the set does not define.
  unit.tables[1] = kRemarked;
  unit.tables[2] = kLoneFF;
  return unit;
}

// The installation (program folder and statistics data of this year's numbering,
// 30 sub-tables) and a folder "old" with a year before 2010 (six to eight).
class YearDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<StatsSet> current, old;
    for (const char* set : {"6", "7", "31", "83"}) {
      current.push_back({set, 30, {Unit12(30)}});
      // Set 7 gets seven sub-tables, set 83 eight, sets 6 and 31 six each. The highest number
      // matters for sets 6, 31 and 7, since that is the sub-table an import before 2010 moves.
      const int count = std::string(set) == "7" ? 7 : std::string(set) == "83" ? 8 : 6;
      old.push_back({set, count, {Unit12(count)}});
    }
    fixtures::MakeStatsFolders(ExeDir(), current);
    std::filesystem::create_directories(folder_.Linux("old"));
    fixtures::MakeStatsFolders(ExeDir() + "old\\", old);
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    // Comes after both MakeStatsFolders calls: each of them starts and finishes the engine itself
    // and leaves the release at R312, which is what the tests then run on.
    korvel::InitializeKORVELTb();
  }
  void TearDown() override { korvel::FinalizeKORVELTb(); }

  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  std::string DataFolder() const { return ExeDir() + "Data\\"; }
  // Together with DataFolder(), which ends in a backslash, this makes the tests cover both ways of
  // passing a folder to ImportYear. ImportSet gets the backslash added by its callers here.
  std::string OldFolder() const { return ExeDir() + "old\\Data"; }  // no trailing "\"
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }

  std::string Query(const std::string& sql) { return CDataOperate::QueryString(Connection(), sql); }
  int Count(const std::string& table, const std::string& year) {
    return CDataOperate::QueryInteger(Connection(), Gbk("Select Count(*) From ") + table + Gbk(" Where 统计年度=") +
                                                        platform::access::QuoteText(year));
  }
  // A field of unit 12's row of the year.
  std::string Field(const std::string& table, const std::string& year, const char* field) {
    // Expects a single row of unit 12 per year, which holds because an import replaces the year's
    // earlier rows.
    return Query("Select " + Gbk(field) + " From " + table + Gbk(" Where 编号=12 and 统计年度=") +
                 platform::access::QuoteText(year));
  }
  // Keeps the order in which YearListSql() delivers the years, so a test can compare order and
  // duplicates as well as content.
  std::vector<std::string> Years() {
    platform::TClientDataSet list;
    CDataOperate::FillClientDataSet(Connection(), list, YearListSql());
    std::vector<std::string> years;
    for (list.First(); !list.Eof(); list.Next()) years.push_back(list.Fields(0)->AsString());
    return years;
  }

  // Declared first because the initializers below build their paths from it. The members exist
  // before SetUp has filled the folder.
  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  CGlobalVariant global_{folder_.Win("") + "\\"};
  // Gets a function instead of a connection, so the shared connection is asked for when it is
  // needed, not while the fixture is still being constructed.
  YearData years_{folder_.Win("") + "\\", [this] { return Connection(); }};
};

TEST_F(YearDataTest, AYearFrom2010OnCopiesEveryFieldOfEverySet) {
  years_.ImportYear("2012", DataFolder());
  EXPECT_TRUE(dialogs_.Questions().empty());
  const std::pair<const char*, const char*> names[] = {{"6", "中央党群(6.中央离退休表)"},
                                                       {"7", "中央党群(7.全国离退休表)"},
                                                       {"31", "地方党群(31.离退休干部表)"},
                                                       {"83", "分析系统(83.全国离退休干部统计资料)"}};
  for (const auto& [set, name] : names) {
    const std::string table = std::string("Data") + set;
    EXPECT_EQ(Count(table, "2012"), 2) << set;  // the summary unit 0 and unit 12
    EXPECT_EQ(Field(table, "2012", "套表编号"), set);
    EXPECT_EQ(Field(table, "2012", "套表名称"), Gbk(name));
    EXPECT_EQ(Field(table, "2012", "单位"), Gbk("一二'单位"));
    EXPECT_EQ(Field(table, "2012", "填报人"), Gbk("张三"));
    EXPECT_EQ(Field(table, "2012", "电话号码"), "010-1");
    EXPECT_EQ(Field(table, "2012", "表1"), kRemarked);
    EXPECT_EQ(Field(table, "2012", "表2"), kLoneFF);
    EXPECT_EQ(Field(table, "2012", "表30"), "30,30;");
    // Sub-table 7 has appendix text 10 + 7 = "17" and mark 7 % 4 = 3, so a value taken from a
    // neighbouring sub-table would show.
    EXPECT_EQ(Field(table, "2012", "附表7"), "17");
    EXPECT_EQ(Field(table, "2012", "表7标志"), "3");
    EXPECT_EQ(Query(Gbk("Select 单位 From ") + table + Gbk(" Where 编号=0")), Gbk("统计汇总"));
  }
  // MakeStatsFolders sets this flag on the units it is given, so of the two rows just unit 12's
  // has it.
  EXPECT_EQ(CDataOperate::QueryInteger(Connection(), Gbk("Select Count(*) From Data6 Where 选择标志=True")), 1);
}

TEST_F(YearDataTest, AYearBefore2010MovesTheOldSubTableAndKeepsTheUnit) {
  years_.ImportYear("2009", OldFolder());
  EXPECT_TRUE(dialogs_.Questions().empty());
  // In sets 6 and 31 the old sub-table 6 arrives as number 7 with all its parts: text "6,6;",
  // appendix 10 + 6 = "16", mark 6 % 4 = 2. Fields 表1 and 表6 stay empty, so the move leaves no
  // copy under the old number.
  for (const char* table : {"Data6", "Data31"}) {
    EXPECT_EQ(Field(table, "2009", "表7"), "6,6;") << table;
    EXPECT_EQ(Field(table, "2009", "附表7"), "16");
    EXPECT_EQ(Field(table, "2009", "表7标志"), "2");
    EXPECT_EQ(Field(table, "2009", "表1"), "");
    EXPECT_EQ(Field(table, "2009", "表6"), "");
    // The unit stays findable by its number and name.
    EXPECT_EQ(Field(table, "2009", "单位"), Gbk("一二'单位"));
    EXPECT_EQ(Field(table, "2009", "填报人"), Gbk("张三"));
  }
  // Set 7 moves one number higher: old sub-table 7 becomes 8 and brings its mark 7 % 4 = 3.
  EXPECT_EQ(Field("Data7", "2009", "表8"), "7,7;");
  EXPECT_EQ(Field("Data7", "2009", "表8标志"), "3");
  EXPECT_EQ(Field("Data7", "2009", "表7"), "");
  EXPECT_EQ(Field("Data7", "2009", "单位"), Gbk("一二'单位"));
  // Set 83 kept its numbering: copied whole.
  EXPECT_EQ(Field("Data83", "2009", "表1"), kRemarked);
  EXPECT_EQ(Field("Data83", "2009", "表8"), "8,8;");
}

// Whole numbers are stored as the set holds them: a mark of 0 as 0, a mark the set
// leaves empty (the summary unit's) as null, the unit's number as its number; a null
// memo as null beside an empty one.
TEST_F(YearDataTest, NumbersAndEmptyValuesAreStoredAsTheSetHoldsThem) {
  years_.ImportYear("2012", DataFolder());
  const auto count = [this](const char* condition) {
    return CDataOperate::QueryInteger(Connection(), Gbk("Select Count(*) From Data6 Where 统计年度='2012' And ") +
                                                        Gbk(condition));
  };
  EXPECT_EQ(count("编号=12 And 表4标志=0 And 表7标志=3 And 表30标志=2"), 1);
  EXPECT_EQ(count("编号=0 And 表4标志 Is Null And 表7标志 Is Null"), 1);
  EXPECT_EQ(count("编号=0 And 表1 Is Null And 附表1 Is Null"), 1);
  // Counts over both rows of the year: unit 12 has a text here, the summary unit a null, so the
  // answer is 1 and not 2.
  EXPECT_EQ(count("表1 Is Not Null"), 1);
}

TEST_F(YearDataTest, YearsAreListedOnceNewestFirstAndDeletedFromEveryTable) {
  EXPECT_TRUE(Years().empty());
  years_.ImportYear("2009", OldFolder());
  // A folder with only the set folders 6 and 31.
  std::filesystem::create_directories(folder_.Linux("two/Data"));
  for (const char* set : {"6", "31"})
    std::filesystem::copy(folder_.Linux("data/") + set, folder_.Linux("two/Data/") + set,
                          std::filesystem::copy_options::recursive);
  // Sets 7 and 83 have no folder here, so the year gets rows in Data6 and Data31 only and must
  // still be listed, once.
  years_.ImportYear("2012", ExeDir() + "two\\Data\\");
  EXPECT_EQ(Years(), (std::vector<std::string>{"2012", "2009"}));
  EXPECT_TRUE(years_.YearExists("2012"));
  EXPECT_FALSE(years_.YearExists("2011"));
  EXPECT_EQ(Count("Data7", "2012"), 0);

  years_.DeleteYear("2009");
  EXPECT_EQ(Years(), (std::vector<std::string>{"2012"}));
  for (const char* table : {"Data6", "Data7", "Data31", "Data83"}) EXPECT_EQ(Count(table, "2009"), 0);
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(YearDataTest, AReimportReplacesTheYearAndAMissingSetFolderOnlyDeletesIt) {
  years_.ImportYear("2012", DataFolder());
  years_.ImportYear("2012", DataFolder());
  EXPECT_EQ(Count("Data6", "2012"), 2);
  // remove_all returns how many entries it removed, so a wrong path gives 0 and stops the test
  // here.
  ASSERT_TRUE(std::filesystem::remove_all(folder_.Linux("old/data/83")));
  // The year decides whether sub-tables move, not the folder: as 2012 the old data is copied under
  // its own numbers, and 表30 stays empty because the set has just six sub-tables.
  years_.ImportYear("2012", OldFolder());
  EXPECT_EQ(Count("Data6", "2012"), 2);
  EXPECT_EQ(Field("Data6", "2012", "表30"), "");  // the old folder's rows
  EXPECT_EQ(Count("Data83", "2012"), 0);
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// Every failure point of reading a set's statistics table: the set keeps the year's
// rows it had, the error is shown once, the other sets are replaced.
TEST_F(YearDataTest, AFailedSetKeepsItsRowsAndTheOthersGoOn) {
  years_.ImportYear("2012", DataFolder());
  // Step 0 matches none of the steps tried below, which start at 1, so this pass lets the import
  // run and just counts its reads.
  korvel::ArmFileFaults({.Step = 0, .Kinds = static_cast<uint8_t>(korvel::TFileStep::Read)});
  years_.ImportSet("2012", OldFolder() + "\\", "6");
  const uint64_t steps = korvel::FileStepsCounted();
  korvel::ArmFileFaults({.Step = 0, .Kinds = 0});
  ASSERT_GT(steps, 0u);
  // The counting pass put the old folder's rows into set 6. This import brings back "30,30;", the
  // value by which the loop recognises rows that were kept.
  years_.ImportYear("2012", DataFolder());

  int failures = 0;
  for (uint64_t step = 1; step <= steps; ++step) {
    dialogs_.Clear();
    {
      // The inner block ends the fault before the checks below query the database, so their own
      // reads cannot fail.
      korvel::TFileFaultScope fault({.Step = step, .Kinds = static_cast<uint8_t>(korvel::TFileStep::Read)});
      EXPECT_FALSE(years_.ImportSet("2012", OldFolder() + "\\", "6")) << step;
    }
    ++failures;
    ASSERT_EQ(dialogs_.Messages().size(), 1u) << step;
    EXPECT_EQ(dialogs_.Messages()[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(Count("Data6", "2012"), 2) << step;
    EXPECT_EQ(Field("Data6", "2012", "表30"), "30,30;") << step;
  }
  EXPECT_EQ(failures, static_cast<int>(steps));

  // In a whole import the failing set is set 6; 7, 31 and 83 take the old folder.
  dialogs_.Clear();
  {
    // The number of the last read of set 6 counted above. With set 6 read first the fault falls
    // into it, and the sets after it are read without one.
    korvel::TFileFaultScope fault({.Step = steps, .Kinds = static_cast<uint8_t>(korvel::TFileStep::Read)});
    years_.ImportYear("2012", OldFolder());
  }
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(Field("Data6", "2012", "表30"), "30,30;");
  for (const char* table : {"Data7", "Data31", "Data83"}) {
    EXPECT_EQ(Count(table, "2012"), 2) << table;
    EXPECT_EQ(Field(table, "2012", "表30"), "") << table;
  }
}

// What a user may hand in as a year's data folder: a set whose table file is random
// bytes, cut short or another table's. The set keeps its rows, the message names the
// set's folder in the program's words, and the other sets and the next import go on.
TEST_F(YearDataTest, ARandomCutOrForeignSetFileIsRefusedNamingItsFolder) {
  years_.ImportYear("2012", DataFolder());
  std::string dataFile;
  // The name is compared in upper case because file names on Linux are case-sensitive and the
  // stored case may differ.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Linux("old/data/6")))
    if (platform::GbkUpperAscii(entry.path().filename().string()) == "DATA.DAT") dataFile = entry.path().string();
  ASSERT_FALSE(dataFile.empty());
  // ReadText takes a path relative to the test folder, so the folder's path and the slash after it
  // are cut off.
  const std::string good = folder_.ReadText(dataFile.substr(folder_.Path().size() + 1));
  std::string random(good.size(), '\0');
  // A fixed formula instead of a random generator, so each run writes the same bytes: 17 for i =
  // 0, then 7936 % 253 = 93.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 17) % 253);
  // An intact table file, but of set 7, so that it can be refused only for its content and not for
  // damage.
  std::string foreign;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Linux("old/data/7")))
    if (platform::GbkUpperAscii(entry.path().filename().string()) == "DATA.DAT")
      foreign = folder_.ReadText(entry.path().string().substr(folder_.Path().size() + 1));
  const std::pair<const char*, std::string> files[] = {
      {"random", random}, {"cut", good.substr(0, good.size() / 3)}, {"foreign", foreign}, {"empty", ""}};
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    // The temporary stream is destroyed at the end of this statement, so the bytes are written out
    // and the file is closed before the import opens it.
    std::ofstream(dataFile, std::ios::binary | std::ios::trunc) << bytes;
    dialogs_.Clear();
    years_.ImportYear("2012", OldFolder());
    // Without a message the loop below would have nothing to check and would pass.
    ASSERT_FALSE(dialogs_.Messages().empty());
    for (const std::string& text : platform::tests::MessageTexts(dialogs_.Messages()))
      EXPECT_EQ(platform::tests::NotInProgramWords(text, platform::Utf8ToGbk(folder_.Linux("old/data/6"))), "");
    EXPECT_EQ(Field("Data7", "2012", "表30"), "");  // set 7 took the old folder
  }
  // With the good file back, the same import must run without a message and at last replace set
  // 6's rows.
  std::ofstream(dataFile, std::ios::binary | std::ios::trunc) << good;
  dialogs_.Clear();
  years_.ImportYear("2012", OldFolder());
  EXPECT_TRUE(dialogs_.Messages().empty());
  EXPECT_EQ(Field("Data6", "2012", "表30"), "");
}

// Another program holding the working file's write lock: each set keeps its rows and
// says why; once the lock is gone the import goes through.
TEST_F(YearDataTest, AWorkingFileLockedByAnotherProcessKeepsEverySet) {
  years_.ImportYear("2012", DataFolder());
  // An open SQLite connection must not be carried across a fork, so it is closed before the child
  // is made.
  Connection()->Close();
  // Through "ready" the child reports that it holds the lock; through "release" the parent tells
  // it to let go.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    char byte = 0;
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without any change being written.
    const bool locked = sqlite3_open(folder_.Linux("data/vkq.dat").c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    byte = locked ? 'L' : 'F';
    // _exit skips the exit handlers and stream buffers inherited from the test process. Its codes
    // tell which pipe step failed, and the lock goes when the process ends.
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    if (read(release[0], &byte, 1) != 1) _exit(3);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');
  // A short wait, since each of the four sets runs into the lock and would otherwise sit out the
  // full timeout.
  Connection()->SetBusyTimeoutMs(1);
  EXPECT_FALSE(years_.ImportYear("2012", OldFolder()));
  EXPECT_EQ(dialogs_.Messages().size(), 4u);  // one error box per set
  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  // Waiting for the child's end makes sure that its lock is gone before the second import.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  for (const char* table : {"Data6", "Data7", "Data31", "Data83"})
    EXPECT_EQ(Field(table, "2012", "表30"), "30,30;") << table;
  EXPECT_TRUE(years_.ImportYear("2012", OldFolder()));
  EXPECT_EQ(Field("Data6", "2012", "表30"), "");
}

TEST_F(YearDataTest, TheCoverYearIsReimportedFromTheProgramsOwnDataFolder) {
  years_.ReimportCoverYear();  // no cover row: nothing
  EXPECT_TRUE(Years().empty());
  ASSERT_TRUE(CDataOperate::ExecuteSql(
      Connection(), Gbk("Insert Into 封面信息 (序号, 封面标题) Values (1, '2012年离（退）休干部统计表')")));
  EXPECT_EQ(years_.CoverYear(), "2012");
  // Fills the year from the old folder first, so that "30,30;" below can come only from the
  // program's own folder.
  years_.ImportYear("2012", OldFolder());
  years_.ReimportCoverYear();
  EXPECT_EQ(Years(), (std::vector<std::string>{"2012"}));
  EXPECT_EQ(Field("Data6", "2012", "表30"), "30,30;");
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(YearDataTest, ADataFolderHasAtLeastOneSetThatOpens) {
  EXPECT_TRUE(YearData::IsDataFolder(DataFolder()));
  EXPECT_TRUE(YearData::IsDataFolder(ExeDir() + "Data"));
  EXPECT_TRUE(YearData::CanOpenSetFolder(ExeDir() + "Data", "31"));
  // A set folder that exists but holds no table file: the folder's presence alone is not enough.
  // The folder "none" below does not exist at all.
  std::filesystem::create_directories(folder_.Linux("empty/6"));
  EXPECT_FALSE(YearData::IsDataFolder(ExeDir() + "empty"));
  EXPECT_FALSE(YearData::IsDataFolder(ExeDir() + "none"));
  EXPECT_TRUE(dialogs_.Questions().empty());
}

}  // namespace
}  // namespace tools::compare
