// The table component on the statistics program's path: a folder as DatabaseName,
// 'data.dat' as TableName, fields by name, edits, filters, bookmarks, FindKey, the
// memo through streams, Exists and DeleteTable; name splitting and read-only files.
#include <filesystem>
#include <functional>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/sql/SessionTexts.h"
#include "engine/sql/TableTexts.h"
#include "platform/text/MessageFormat.h"
#include "platform/dataset/DatabaseError.h"
#include "engine/sql/tests/TableFixture.h"
#include "platform/files/WinPath.h"

namespace korvel::test {
namespace {

using namespace platform;

// Each test starts with a fresh table of four records, numbered 0, 3, 7 and 9, made by SetUp
// before any component of the test opens it. The gaps between the numbers leave room for keys that
// do not exist, such as 4, and for a record inserted in the middle, such as 5. Tests that check
// what was stored close the first component and read the table again through a second one.
class TablePathTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    MakeDataTable("data", {{0, Gbk("统计汇总")}, {3, Gbk("甲单位")}, {7, Gbk("乙单位")}, {9, "abc"}});
  }
  TKORVELTable& OpenData() {
    // The name carries a lower-case extension, while the files on disk are data.DAT, data.IDX and
    // data.BLB. The component has to find them on a file system that tells case apart.
    TKORVELTable& table = NewTable("data.dat");
    table.Open();
    return table;
  }
};

TEST_P(TablePathTest, OpensTheFolderTableAndReadsFieldsByName) {
  TKORVELTable& table = OpenData();
  EXPECT_EQ(table.TableName(), "data.dat");
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_EQ(Column(table, f.unit), (std::vector<std::string>{Gbk("统计汇总"), Gbk("甲单位"), Gbk("乙单位"), "abc"}));
  table.First();
  EXPECT_EQ(table.FieldByName(f.number)->AsInteger(), 0);
  EXPECT_TRUE(table.FieldByName(f.reporter)->IsNull());
  // No database component was set up for the folder, so opening the table made a temporary one.
  EXPECT_TRUE(table.Database()->Temporary());
}

TEST_P(TablePathTest, EditAndAppendArePostedToTheFile) {
  {
    TKORVELTable& table = OpenData();
    // The table opens on record 0, so this step leads to record 3, which is the one edited.
    table.Next();
    table.Edit();
    table.FieldByName(f.reporter)->SetAsString(Gbk("张三"));
    table.FieldByName(f.selected)->SetAsBoolean(true);
    table.Post();
    table.Append();
    table.FieldByName(f.number)->SetAsInteger(5);
    table.FieldByName(f.unit)->SetAsString(Gbk("丙单位"));
    table.Post();
    table.Close();
  }
  TKORVELTable& again = OpenData();
  // The new record 5 was appended last but shows up between 3 and 7, because the primary key sets
  // the order.
  EXPECT_EQ(Column(again, f.number), (std::vector<std::string>{"0", "3", "5", "7", "9"}));
  ASSERT_TRUE(again.FindKey({Variant(3)}));
  EXPECT_EQ(again.FieldByName(f.reporter)->AsString(), Gbk("张三"));
  EXPECT_TRUE(again.FieldByName(f.selected)->AsBoolean());
}

TEST_P(TablePathTest, FilterOnTheNumberIsSwitchedOnAndOff) {
  TKORVELTable& table = OpenData();
  table.SetFilterText(f.number + "=7");
  table.SetFiltered(true);
  EXPECT_EQ(Column(table, f.unit), (std::vector<std::string>{Gbk("乙单位")}));
  table.SetFiltered(false);
  EXPECT_EQ(table.RecordCount(), 4);
  // A boolean field alone is a complete condition. No record has it set, so the view becomes
  // empty.
  table.SetFilterText(f.selected);
  table.SetFiltered(true);
  EXPECT_TRUE(table.IsEmpty());
}

// Deleting every visible record leaves an empty table view: Bof and Eof, no record
// number, and a further Delete refused as on any empty dataset.
TEST_P(TablePathTest, DeletingDownToEmptyLeavesAnEmptyTable) {
  // The starting point decides on which side of the cursor records remain after a Delete: from
  // First they lie behind it, from Last before it, from Middle on both sides.
  enum class From { First, Middle, Last };
  struct Case {
    From from;
    const char* filter;  // empty: unfiltered
    int left;            // records the filter hides, still in the file afterwards
  };
  // The last number follows from the filter: ">3" hides 0 and 3, so 2 are left, and "<9" hides
  // only 9, so 1 is left. Without a filter nothing remains.
  const Case cases[] = {{From::First, "", 0}, {From::Middle, "", 0}, {From::Last, "", 0},
                        {From::First, ">3", 2}, {From::Last, ">3", 2}, {From::Middle, "<9", 1}};
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << static_cast<int>(c.from) << ", filter " << c.filter);
    // Each case empties its table, so each one gets a table with a new name.
    const std::string name = "gone" + std::to_string(++made);
    MakeDataTable(name, {{0, "a"}, {3, "b"}, {7, "c"}, {9, "d"}});
    TKORVELTable& table = NewTable(name);
    table.Open();
    if (*c.filter != 0) {
      table.SetFilterText(f.number + c.filter);
      table.SetFiltered(true);
    }
    int visible = table.RecordCount();
    if (c.from == From::Last) table.Last();
    // With four visible records this moves by 2, to number 7. Under "<9" three are visible, and it
    // moves by 1, to number 3.
    if (c.from == From::Middle) table.MoveBy(visible / 2);
    while (visible > 0) {
      ASSERT_FALSE(table.IsEmpty());
      table.Delete();
      // The countdown that ends the loop is inside this assertion, so removing the check would
      // also remove the loop's exit. The count has to fall by exactly one for each Delete.
      ASSERT_EQ(table.RecordCount(), --visible);
    }
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecNo(), -1);
    EXPECT_TRUE(table.FieldByName(f.number)->IsNull());
    EXPECT_EQ(RaisedMessage([&] { table.Delete(); }), dbtext::kDataSetEmpty);
    // Without the filter the hidden records return, which shows that the deletes touched only
    // visible ones.
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), c.left);
  }
}

// The other ways of losing the last visible record leave the same empty table view.
TEST_P(TablePathTest, NoRecordLeftLeavesAnEmptyTable) {
  // The first two cases take back a record that was never posted, the third deletes one in that
  // state, and the last hides stored records. All four have to end in the same state.
  const std::pair<const char*, std::function<void(TKORVELTable&)>> cases[] = {
      {"cancelled insert into an empty table", [](TKORVELTable& t) { t.Insert(); t.Cancel(); }},
      {"cancelled append into an empty table", [](TKORVELTable& t) { t.Append(); t.Cancel(); }},
      {"delete of an unposted insert", [](TKORVELTable& t) { t.Append(); t.Delete(); }},
      {"a filter that no record passes", [this](TKORVELTable& t) {
         t.SetFilterText(f.number + ">100");
         t.SetFiltered(true);
       }},
  };
  int made = 0;
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    const std::string tableName = "none" + std::to_string(++made);
    // `made` counts from 1, so only the fourth case, the filter, gets records to hide; the others
    // start empty. Moving or inserting a case means changing this number.
    MakeDataTable(tableName, made == 4 ? std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "b"}}
                                        : std::vector<std::pair<int, std::string>>{});
    TKORVELTable& table = NewTable(tableName);
    table.Open();
    action(table);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.RecNo(), -1);
    EXPECT_EQ(RaisedMessage([&] { table.Delete(); }), dbtext::kDataSetEmpty);
  }
}

TEST_P(TablePathTest, BookmarkLeadsBackToItsRecord) {
  TKORVELTable& table = OpenData();
  table.Next();
  table.Next();
  const TBookmark mark = table.GetBookmark();
  // Moving away to record 0 makes sure that the return to 7 is the bookmark's work.
  table.First();
  table.GotoBookmark(mark);
  EXPECT_EQ(table.FieldByName(f.number)->AsInteger(), 7);
}

TEST_P(TablePathTest, FindKeyOnTheNumber) {
  TKORVELTable& table = OpenData();
  ASSERT_TRUE(table.FindKey({Variant(9)}));
  EXPECT_EQ(table.FieldByName(f.unit)->AsString(), "abc");
  // The number 4 lies between the stored 3 and 7, so a search that settled for a neighbouring key
  // would show up here.
  EXPECT_FALSE(table.FindKey({Variant(4)}));
  // A search that fails leaves the shown record where it was.
  EXPECT_EQ(table.FieldByName(f.unit)->AsString(), "abc");
  // Zero is a key value like any other and must not be taken for a missing one.
  ASSERT_TRUE(table.FindKey({Variant(0)}));
  EXPECT_EQ(table.FieldByName(f.unit)->AsString(), Gbk("统计汇总"));
}

TEST_P(TablePathTest, MemoIsWrittenAndReadThroughStreams) {
  // The length 11 covers nine plain characters and the two bytes FF and FE, and it has to be
  // changed along with the literal. The memo must return such bytes unchanged, whether or not they
  // form text.
  const std::string text = std::string("5,,12;,,;\xFF\xFE", 11) + Gbk("备注");
  {
    TKORVELTable& table = OpenData();
    table.Edit();
    std::unique_ptr<TStream> stream = table.CreateBlobStream(table.FieldByName(f.memo), bmWrite);
    stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // The write stream is released before the record is posted, so it is finished with the field
    // by then and does not outlive the open table.
    stream.reset();
    table.Post();
    table.Close();
  }
  TKORVELTable& again = OpenData();
  std::unique_ptr<TStream> stream = again.CreateBlobStream(again.FieldByName(f.memo), bmRead);
  // The buffer takes its size from the stream, so a memo that came back longer or shorter than
  // written would fail the comparison too.
  std::string read(static_cast<size_t>(stream->Size()), '\0');
  stream->ReadBuffer(read.data(), stream->Size());
  EXPECT_EQ(read, text);
}

TEST_P(TablePathTest, ExistsAndDeleteTable) {
  TKORVELTable& table = NewTable("data.dat");
  EXPECT_TRUE(table.Exists());
  EXPECT_FALSE(NewTable("nothing").Exists());
  EXPECT_FALSE(NewTable("").Exists());
  table.Open();
  // DeleteTable refuses while the component itself has the table open, and the same call succeeds
  // after Close.
  EXPECT_EQ(RaisedMessage([&] { table.DeleteTable(); }), dbtext::kDataSetOpen);
  table.Close();
  table.DeleteTable();
  EXPECT_FALSE(table.Exists());
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("data.DAT")));
  // The failed Open reports the engine's code for a file that is not there and leaves the
  // component inactive.
  EXPECT_EQ(RaisedCode([&] { table.Open(); }), KORVEL_OSENOENT);
  EXPECT_FALSE(table.Active());
}

TEST_P(TablePathTest, RenameTableMovesTheClosedTablesFiles) {
  TKORVELTable& table = NewTable("data.dat");
  table.Open();
  EXPECT_EQ(RaisedMessage([&] { table.RenameTable("moved"); }), dbtext::kDataSetOpen);
  table.Close();
  table.RenameTable("moved");
  // The component still carries the old name after the rename, so it no longer finds its table.
  // The records are reached through another component with the new name.
  EXPECT_FALSE(table.Exists());
  for (const char* extension : {".DAT", ".IDX", ".BLB"}) {
    EXPECT_FALSE(std::filesystem::exists(folder.Linux(std::string("data") + extension))) << extension;
  }
  TKORVELTable& moved = NewTable("moved");
  moved.Open();
  EXPECT_EQ(moved.RecordCount(), 4);
  moved.Last();
  EXPECT_EQ(moved.FieldByName(f.unit)->AsString(), "abc");
}

TEST_P(TablePathTest, TablesOfOneFolderShareOneTemporaryDatabaseThatOutlivesThem) {
  TKORVELTable& first = OpenData();
  TKORVELTable& second = OpenData();
  // Both components name the same folder, and the second one joins the database that the first one
  // opened.
  EXPECT_EQ(first.Database(), second.Database());
  TKORVELDatabase* database = first.Database();
  first.Close();
  second.Close();
  // Closing a table detaches it from its database, but the database stays connected and the
  // session still finds it by the folder.
  EXPECT_EQ(first.Database(), nullptr);
  EXPECT_TRUE(database->Connected());
  EXPECT_EQ(DefaultSessionComponent->FindDatabase(folder.Win("")), database);
}

TEST_P(TablePathTest, ExistsStaysTrueForAnOpenTableWhoseFilesWentAway) {
  TKORVELTable& table = OpenData();
  // The file is removed behind the component's back. Exists has to answer from the open table
  // here, since a look at the folder would say no.
  std::filesystem::remove(folder.Linux("data.DAT"));
  EXPECT_TRUE(table.Exists());
}

TEST_P(TablePathTest, ReadOnlyFilesGiveAReadOnlyTableThatRefusesEdits) {
  // The write permission is taken away for owner, group and others on all three files before the
  // table is opened.
  for (const char* file : {"data.DAT", "data.IDX", "data.BLB"})
    std::filesystem::permissions(folder.Linux(file), std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::group_write |
                                                         std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  TKORVELTable& table = OpenData();
  // Nobody set ReadOnly on the component; the value comes from the files found at Open. Edit and
  // Append are both refused because of it.
  EXPECT_TRUE(table.ReadOnly());
  EXPECT_FALSE(table.CanModify());
  EXPECT_EQ(RaisedMessage([&] { table.Edit(); }), dbtext::kDataSetReadOnly);
  EXPECT_EQ(RaisedMessage([&] { table.Append(); }), dbtext::kDataSetReadOnly);
}

TEST_P(TablePathTest, FullPathAsTableNameSplitsOnAMappedDrive) {
  SetDriveRoot('C', folder.Path());
  std::filesystem::create_directory(folder.Linux("x"));
  for (const char* file : {"data.DAT", "data.IDX", "data.BLB"})
    std::filesystem::copy_file(folder.Linux(file), folder.Linux(std::string("x/") + file));
  TKORVELTable& table = NewTable("data");
  table.SetTableName("C:\\x\\data.dat");
  EXPECT_EQ(table.DatabaseName(), "C:\\x\\");
  EXPECT_EQ(table.TableName(), "data.dat");
  table.Open();
  EXPECT_EQ(table.RecordCount(), 4);
  table.Close();
  // A bare name has no folder part to hand over, so the DatabaseName from the earlier split stays.
  table.SetTableName("data");
  EXPECT_EQ(table.DatabaseName(), "C:\\x\\");
  // The mapping is dropped so that it does not reach the tests that run after this one.
  ClearDriveRoots();
}

TEST_P(TablePathTest, NamesGoWholePastTwoHundredAndFiftyFiveBytes) {
  // A folder whose Windows form is longer than 255 bytes: cutting it would name another.
  std::string linux = folder.Path();
  // Folders are nested until the path has at least 300 bytes. Each single name stays short, so
  // only the whole path passes the limit of 255.
  for (int i = 0; linux.size() < 300; ++i) linux += "/folder" + std::to_string(i);
  std::filesystem::create_directories(linux);
  for (const char* file : {"data.DAT", "data.IDX", "data.BLB"})
    std::filesystem::copy_file(folder.Linux(file), linux + "/" + file);
  TKORVELTable& table = NewTable("data");
  table.SetTableName(LinuxPathToWin(linux) + "\\data.dat");
  // This guards the test itself: with a shorter name the Open below would prove nothing.
  ASSERT_GT(table.DatabaseName().size(), 255u);
  table.Open();
  EXPECT_EQ(table.RecordCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(BothReleases, TablePathTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);


// --- Opening ---------------------------------------------------------------------------------

class TableOpenTest : public TableTest {
 protected:
  // Makes the table `name` (People layout) in the test folder through the engine, with
  // `password` when not empty.
  void MakePeopleTable(const std::string& name, const std::string& password = std::string()) {
    TKORVELDatabase* database = DefaultSessionComponent->OpenDatabase(folder.Win(""), nullptr);
    TTableDefinition definition = PeopleDefinition();
    definition.Encrypted = !password.empty();
    definition.Password = password;
    // The session has to know the password while the encrypted table is made. It is forgotten
    // again further down, so a test starts without it.
    if (!password.empty()) DefaultSessionComponent->AddPassword(password);
    TDataTable* table = nullptr;
    // A failed ASSERT leaves only this helper and not the test that called it, which then runs on
    // without a proper table.
    ASSERT_EQ(database->Handle()->CreateTable(name, false, false, definition, table), 0);
    ASSERT_EQ(database->Handle()->CloseTable(table, false, true, false), 0);
    DefaultSessionComponent->RemoveAllPasswords();
    // The database is closed here, so the test's own components open the folder anew.
    DefaultSessionComponent->CloseDatabase(database);
  }
};

TEST_P(TableOpenTest, PasswordCallbackSuppliesTheTablePassword) {
  MakePeopleTable("user", "Secret");
  TKORVELTable& table = NewTable("user");
  // With no callback set and no password in the session, the first Open fails and leaves the table
  // without a database.
  EXPECT_EQ(RaisedCode([&] { table.Open(); }), KORVEL_NOTSUFFTABLERIGHTS);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.Database(), nullptr);
  int asked = 0;
  // The callback adds the password and asks for another attempt through continueOpen. One call is
  // enough, since the second attempt finds the password in the session.
  DefaultSessionComponent->OnPassword = [&](TKORVELSession& session, bool& continueOpen) {
    ++asked;
    session.AddPassword("Secret");
    continueOpen = true;
  };
  table.Open();
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(asked, 1);
}

TEST_P(TableOpenTest, RefusalsLeaveTheTableClosedAndDetached) {
  MakePeopleTable("people");
  TKORVELTable& unnamed = NewTable("");
  EXPECT_EQ(RaisedMessage([&] { unnamed.Open(); }), tbltext::kMissingTableName);
  EXPECT_EQ(unnamed.Database(), nullptr);
  TKORVELTable& noIndex = NewTable("people");
  // The only index of the table has Num as its key. The component is closed, so the field list is
  // accepted here and refused only at Open, after which the table must be detached again.
  noIndex.SetIndexFieldNames("Name");
  EXPECT_EQ(RaisedMessage([&] { noIndex.Open(); }), FormatMessage(dbtext::kNoIndexForFields, {"Name"}));
  EXPECT_FALSE(noIndex.Active());
  EXPECT_EQ(noIndex.Database(), nullptr);
  TKORVELTable& noSession = NewTable("people");
  // No session has this name. It is accepted as a property value, and the error comes when Open
  // looks for the session.
  noSession.SetSessionName("Nowhere");
  EXPECT_EQ(RaisedMessage([&] { noSession.Open(); }), FormatMessage(sesstext::kSessionNameInvalid, {"Nowhere"}));
  TKORVELTable& open = NewTable("people");
  open.Open();
  // These properties and CreateTable need a closed table, so every one of the calls has to raise
  // the same error on an open one.
  for (auto change : std::vector<std::function<void()>>{[&] { open.SetTableName("other"); },
                                                          [&] { open.SetDatabaseName("other"); },
                                                          [&] { open.SetExclusive(true); },
                                                          [&] { open.SetReadOnly(true); },
                                                          [&] { open.CreateTable(); }})
    EXPECT_EQ(RaisedMessage(change), dbtext::kDataSetOpen);
}

TEST_P(TableOpenTest, FieldDefinitionsOfAClosedTableComeFromATemporaryCursor) {
  MakePeopleTable("people");
  TKORVELTable& table = NewTable("people");
  table.FieldDefs().Update();
  ASSERT_EQ(table.FieldDefs().Count(), 2);
  EXPECT_EQ(table.FieldDefs()[0].Name, "Name");
  EXPECT_EQ(table.FieldDefs()[1].DataType, ftInteger);
  table.IndexDefs().Update();
  ASSERT_EQ(table.IndexDefs().Count(), 1);
  EXPECT_EQ(table.IndexDefs()[0].Fields, "Num");
  EXPECT_EQ(table.IndexDefs()[0].Options, ixPrimary | ixUnique);
  // Both updates worked on a closed table. Afterwards it is attached to no database and no longer
  // marked as in use for field definitions.
  EXPECT_EQ(table.Database(), nullptr);
  EXPECT_FALSE(table.UseFlag(TKORVELDBDataSet::ufFieldDefs));
  // The temporary cursor is gone: an exclusive open succeeds.
  table.SetExclusive(true);
  table.Open();
}

TEST_P(TableOpenTest, ExclusiveTableKeepsOthersOut) {
  MakePeopleTable("people");
  TKORVELTable& first = NewTable("people");
  first.SetExclusive(true);
  first.Open();
  TKORVELTable& second = NewTable("people");
  // Only a code other than 0 is required; which one the engine reports is left open.
  EXPECT_NE(RaisedCode([&] { second.Open(); }), 0);
  EXPECT_FALSE(second.Active());
}

TEST_P(TableOpenTest, DatabaseWaitingInTheDefaultSessionMovesToTheTablesSession) {
  MakePeopleTable("people");
  auto database = std::make_unique<TKORVELDatabase>(nullptr);
  database->SetDatabaseName("Reports");
  database->SetDirectory(folder.Win(""));
  database->SetSessionName("Other");  // no such session yet: stays in "Default"
  auto other = std::make_unique<TKORVELSession>(nullptr);
  other->SetSessionName("Other");
  TKORVELTable& table = NewTable("people", "Reports");
  // The table looks for "Reports" in the session "Other", which exists by now. Open has to find
  // the database waiting in the default session, move it over and activate "Other".
  table.SetSessionName("Other");
  table.Open();
  EXPECT_EQ(table.Database(), database.get());
  EXPECT_EQ(database->Session(), other.get());
  EXPECT_TRUE(other->Active());
  table.Close();
  // Locals are destroyed in reverse order, so `other` would go before the database that now
  // belongs to it. The reset destroys the database first.
  database.reset();
}

// TableName values on a closed table: what stays in TableName and what DatabaseName
// becomes ("-" leaves it as it was).
struct NameSplit {
  std::string given;
  std::string tableName;
  std::string databaseName;
  // Marks a split that is checked only with release 3.24; for 3.12 the row is skipped and nothing
  // is claimed.
  bool release324Only;
};

TEST_P(TableOpenTest, TableNameWithAFolderPartGivesTheFolderToDatabaseName) {
  const std::string gbkBackslash = Gbk("乗表");  // 乗 is 81 5C: its trail byte is no '\'
  // The folder part keeps its closing backslash, or the colon when there is only a drive, as in
  // "C:data". The split has to go by characters: the 5C inside the two-byte character ends no
  // folder, neither in the table name nor in the folder name. The last row also turns forward
  // slashes into backslashes.
  const std::vector<NameSplit> cases = {
      {"data", "data", "-", false},
      {"data.dat", "data.dat", "-", false},
      {"C:\\x\\data.dat", "data.dat", "C:\\x\\", false},
      {"\\\\server\\share\\t", "t", "\\\\server\\share\\", false},
      {"C:data", "data", "C:", false},
      {gbkBackslash, gbkBackslash, "-", false},
      {"D:\\" + gbkBackslash + "\\tb", "tb", "D:\\" + gbkBackslash + "\\", false},
      {"C:/x/data.dat", "data.dat", "C:\\x\\", true},
  };
  for (const NameSplit& c : cases) {
    if (c.release324Only && !IsRelease324()) continue;
    // The starting value "Before" lets a DatabaseName that was left alone be told from one that
    // was set.
    TKORVELTable& table = NewTable("t", "Before");
    table.SetTableName(c.given);
    EXPECT_EQ(table.TableName(), c.tableName) << c.given;
    EXPECT_EQ(table.DatabaseName(), c.databaseName == "-" ? "Before" : c.databaseName) << c.given;
  }
  TKORVELTable& memory = NewTable("t", "Memory");
  // Tables in memory have no folder, so the name is kept whole and the database name stays as it
  // was.
  memory.SetTableName("C:\\x\\data.dat");
  EXPECT_EQ(memory.TableName(), "C:\\x\\data.dat");
  EXPECT_EQ(memory.DatabaseName(), "Memory");
}

TEST_P(TableOpenTest, InMemoryTablesLiveInTheMemoryDatabase) {
  // The name is written in capitals here and as "Memory" in the test above, and it is recognised
  // in both forms.
  TKORVELTable& table = NewTable("scratch", "MEMORY");
  EXPECT_TRUE(table.InMemory());
  table.FieldDefs().Add("A", ftInteger);
  table.CreateTable();
  EXPECT_TRUE(table.Exists());
  // A component with the same table name but the folder as its database does not see the table in
  // memory.
  EXPECT_FALSE(NewTable("scratch").Exists());
  table.Open();
  table.Append();
  table.FieldByName("A")->SetAsInteger(4);
  table.Post();
  EXPECT_EQ(table.RecordCount(), 1);
  table.Close();
  // The table in memory is there before Open and is still there after Close; it goes away only
  // when it is deleted.
  table.DeleteTable();
  EXPECT_FALSE(table.Exists());
}

TEST_P(TableOpenTest, EndingTheSessionClosesItsOpenTables) {
  MakePeopleTable("people");
  TKORVELTable& table = NewTable("people");
  table.Open();
  // Ending the session closes the table from outside, without a call to the component, and
  // detaches it. The next Open activates the session again by itself.
  DefaultSessionComponent->SetActive(false);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.Database(), nullptr);
  table.Open();
  EXPECT_TRUE(DefaultSessionComponent->Active());
}

TEST_P(TableOpenTest, ClosingATemporaryDatabaseWithoutKeptConnectionsClosesItsTables) {
  // The setting is made before any database is opened, so that the temporary database made for the
  // tables takes it over, as KeepConnection confirms below.
  DefaultSessionComponent->SetKeepConnections(false);
  MakePeopleTable("people");
  TKORVELTable& first = NewTable("people");
  TKORVELTable& second = NewTable("people");
  first.Open();
  second.Open();
  TKORVELDatabase* database = first.Database();
  ASSERT_FALSE(database->KeepConnection());
  // Closing the database closes both tables that use it. The first one can still be opened again
  // afterwards, with a lookup of the database by its folder.
  database->Close();
  EXPECT_FALSE(first.Active());
  EXPECT_FALSE(second.Active());
  first.Open();
  EXPECT_EQ(first.RecordCount(), 0);
  first.Close();
  // When its last table closes, the temporary database disappears from the session. With the
  // connections kept, it would outlive its tables.
  EXPECT_EQ(DefaultSessionComponent->FindDatabase(folder.Win("")), nullptr);
}

TEST_P(TableOpenTest, PropertyChangesPutTheDefinitionsOutOfDate) {
  MakePeopleTable("people");
  TKORVELTable& table = NewTable("people");
  table.IndexDefs().Update();
  ASSERT_TRUE(table.IndexDefs().Updated());
  // These two lists are marked as up to date by hand, so that the change of name has something to
  // reset.
  table.RestructureFieldDefs().SetUpdated(true);
  table.RestructureIndexDefs().SetUpdated(true);
  // A new table name makes all four lists describe the wrong table, so each of them has to lose
  // its mark.
  table.SetTableName("other");
  EXPECT_FALSE(table.IndexDefs().Updated());
  EXPECT_FALSE(table.FieldDefs().Updated());
  EXPECT_FALSE(table.RestructureFieldDefs().Updated());
  EXPECT_FALSE(table.RestructureIndexDefs().Updated());
  EXPECT_EQ(RaisedMessage([&] { table.RestructureFieldDefs().FieldNumber("Name"); }),
            FormatMessage(dbtext::kFieldNotFound, {"Name"}));
  EXPECT_EQ(table.EngineVersion(), IsRelease324() ? "3.24" : "3.12");
}

INSTANTIATE_TEST_SUITE_P(BothReleases, TableOpenTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
