// Templates through a real exchange folder of Paradox tables: an export replaces the
// kind's tables in one transaction, a round trip into a second subsystem keeps names
// and bytes, and folders from elsewhere of another layout or damaged are refused
// before anything is imported.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/paradox/TQuery.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/maintenance/TemplateExchangeFolder.h"
#include "shell/maintenance/TemplateExport.h"
#include "shell/maintenance/TemplateImport.h"
#include "shell/maintenance/tests/TemplateExchangeFixture.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::access::TADOQuery;
using Strings = std::vector<std::string>;
using FolderFiles = std::map<std::string, std::string>;

// Each file's name, size and first byte that differs from `other`'s, for a failure's
// message (the bytes themselves would flood it).
std::string Differences(const FolderFiles& files, const FolderFiles& other) {
  std::string text;
  for (const auto& [name, bytes] : files) {
    const auto found = other.find(name);
    if (found == other.end()) {
      // A file missing from `other` has no bytes to compare, so only its name is noted.
      text += name + " only here; ";
      continue;
    }
    if (found->second == bytes) continue;
    // After the scan this is the length of the common start: "abc" against "abd" gives 2 and
    // prints "3/3 from 2". When one file is the beginning of the other, it stops at the shorter
    // size.
    size_t at = 0;
    while (at < bytes.size() && at < found->second.size() && bytes[at] == found->second[at]) ++at;
    text += name + " " + std::to_string(bytes.size()) + "/" + std::to_string(found->second.size()) + " from " +
            std::to_string(at) + "; ";
  }
  // The first loop walks only `files`, so names that only `other` holds need this second pass.
  for (const auto& [name, bytes] : other)
    if (!files.contains(name)) text += name + " missing; ";
  return text;
}

// Every test gets its own installation and an empty exchange folder. Export and Import move rows
// between that folder and whichever database gDatConnection has open, while Snapshot and Restore
// handle the folder's raw files.
class ExchangeFolderTest : public ::testing::Test {
 protected:
  ExchangeFolderTest() {
    std::filesystem::create_directories(db.shell.temp.Linux("exchange"));
    // The same directory in its other path form: std::filesystem calls take the Linux path, the
    // table queries and the exchange functions take this one.
    folder = db.shell.temp.Win("exchange");
    // A second subsystem as the set-up step made the first, before any template.
    std::filesystem::copy_file(db.shell.Linux("data/TOVU_DAT01.mdb"), db.shell.Linux("data/TOVU_DAT09.mdb"));
  }

  // Exports the rows of the kind's list at `recNos` (1-based, in tick order).
  void Export(const TemplateKindDescriptor& kind, const std::vector<int>& recNos) {
    TADOQuery list;
    list.SetConnection(gDatConnection);
    list.SQL().Add(kind.listQuery);
    list.Open();
    // Bookmarks are gathered in the order of `recNos`, not in list order, because the numbering of
    // detail rows depends on the tick order.
    std::vector<platform::TBookmark> ticked;
    for (int recNo : recNos) {
      list.SetRecNo(recNo);
      ticked.push_back(list.GetBookmark());
    }
    // CollectExport is an argument, so all rows are read from the database before
    // WriteExchangeFolder starts. `list` has to stay open until then, as the bookmarks belong to
    // it.
    WriteExchangeFolder(folder, kind, CollectExport(kind, list, ticked, gDatConnection));
  }

  // The columns of every row of a folder table, "|"-joined, in the table's order.
  Strings FolderRows(const std::string& table, std::initializer_list<const char*> columns) {
    platform::TQuery query;
    query.SetDatabaseName(folder);
    query.SQL().Add(" Select * From " + table + " ");
    query.Open();
    Strings rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      // Empty later columns still get their bar, so a missing value shows in the text: q3 with XH
      // 3 and neither FAUTONO nor FMEMO becomes "q3|3||".
      for (const char* column : columns) row += (row.empty() ? "" : "|") + query.FieldByName(column)->AsString();
      rows.push_back(row);
    }
    return rows;
  }

  // Puts the folder back to exactly `files`. The directory is removed whole first, so that files
  // left behind by an interrupted export do not carry over into the next round.
  void Restore(const FolderFiles& files) {
    const std::string linux = db.shell.temp.Linux("exchange");
    std::filesystem::remove_all(linux);
    std::filesystem::create_directories(linux);
    // Each stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the next file is begun.
    for (const auto& [name, bytes] : files) std::ofstream(linux + "/" + name, std::ios::binary) << bytes;
  }

  // Reads the regular files of the folder by name into memory. Two snapshots are equal only if the
  // names and all bytes agree; subdirectories are not looked at.
  FolderFiles Snapshot() {
    FolderFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(db.shell.temp.Linux("exchange"))) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  // Imports the rows of the folder's list at `recNos` (1-based, in tick order).
  void Import(const TemplateKindDescriptor& kind, const std::vector<int>& recNos) {
    platform::TQuery list;
    // The tests for bad folders count on an exception from here or from the import below passing
    // through to the caller.
    OpenExchangeList(list, kind, folder);
    std::vector<platform::TBookmark> ticked;
    for (int recNo : recNos) {
      list.SetRecNo(recNo);
      ticked.push_back(list.GetBookmark());
    }
    // Detail rows come from the same folder as the list. The object is handed over for every kind,
    // whether or not the kind has a detail table.
    ExchangeFolderDetails details(kind, folder);
    ImportTemplates(kind, list, ticked, &details, gDatConnection);
  }

  // Makes the second subsystem, still without templates, the current one.
  void SwitchToEmptySubsystem() {
    // gDatConnection is shared by Export, Import and the helpers of `db`, so after the switch all
    // of them work on the second database. What has to come from the first must be exported
    // before.
    gDatConnection->Close();
    ASSERT_TRUE(OpenAccessConnection(gDatConnection, DataFolderFile("TOVU_DAT09"), "", ""));
  }

  // Three masters with falling content: q1 has a number and a memo, q2 a number only, q3 neither
  // and no details. The details of q1 and q2 are inserted interleaved, and COP counts the
  // insertions, so a test can see which row went where.
  void AddConditions() {
    db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO, FMEMO) VALUES ('q1', 1, 11, 'm1')");
    db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO) VALUES ('q2', 2, 12)");
    db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('q3', 3)");
    for (const char* sql : {"INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q1', 'a1', 1)",
                            "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q2', 'b1', 2)",
                            "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q1', 'a2', 3)",
                            "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q1', 'a3', 4)",
                            "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q2', 'b2', 5)"})
      db.Run(sql);
  }

  // Declared first so that the installation and its temporary directory exist before the
  // constructor body uses them, and go away last.
  testing::TemplateDatabase db;
  std::string folder;
  const TemplateKindDescriptor& conditions = KindDescriptor(TemplateKind::FixQuery);
  const TemplateKindDescriptor& sheets = KindDescriptor(TemplateKind::FixSheetOut);
};

// The detail rows are numbered 1, 2, 3 ... across the masters in tick order.
TEST_F(ExchangeFolderTest, DetailRowsAreNumberedInTickOrder) {
  AddConditions();
  Export(conditions, {2, 3, 1});  // q2, q3, q1
  // The master rows read back as q1, q2, q3 although they were ticked as q2, q3, q1; the tick
  // order shows only in the detail numbers below.
  EXPECT_EQ(FolderRows("CXTJ_MASTER", {"FCXTJ_NAME", "XH", "FAUTONO", "FMEMO"}),
            (Strings{"q1|1|11|m1", "q2|2|12|", "q3|3||"}));
  // q2 is ticked first, so b1 and b2 get 1 and 2. q3 has no details and uses up no number, so the
  // three rows of q1 go on with 3, 4 and 5.
  EXPECT_EQ(FolderRows("CXTJ", {"FCXTJ_NAME", "FAUTONO", "FNAME", "COP"}),
            (Strings{"q1|3|a1|1", "q1|4|a2|3", "q1|5|a3|4", "q2|1|b1|2", "q2|2|b2|5"}));
}

// A second export of a kind replaces its tables whole; another kind's files stay byte
// for byte.
TEST_F(ExchangeFolderTest, AnExportReplacesOnlyItsKindsTables) {
  AddConditions();
  db.Run("INSERT INTO TBLIST (FNO, FNAME) VALUES (1, 't1')");
  Export(sheets, {1});
  const FolderFiles withSheets = Snapshot();
  Export(conditions, {1, 2, 3});
  // q3 has no detail rows, so this export must leave a detail table that still opens but holds
  // nothing from the export before.
  Export(conditions, {3});
  EXPECT_EQ(FolderRows("CXTJ_MASTER", {"FCXTJ_NAME"}), Strings{"q3"});
  EXPECT_TRUE(FolderRows("CXTJ", {"FNAME"}).empty());
  FolderFiles after = Snapshot();
  // Only the files present after the sheet export are compared; the files that the condition
  // exports added are ignored. A sheet file that vanished reads as an empty string here and fails.
  for (const auto& [name, bytes] : withSheets) EXPECT_TRUE(after[name] == bytes) << name;
}

// Two names alike in their first 30 bytes break the exchange key: the layer's error,
// and the folder keeps what it held.
TEST_F(ExchangeFolderTest, NamesAlikeInTheirFirst30BytesLeaveTheFolderAsItWas) {
  AddConditions();
  Export(conditions, {1});
  const FolderFiles before = Snapshot();
  // Both names are 31 bytes long and differ only in the last one, so cut to 30 bytes they are the
  // same key.
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('" + std::string(30, 'n') + "x', 4)");
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('" + std::string(30, 'n') + "y', 5)");
  // Record 2 is the valid q2, so the export has a good row in hand before the two clashing names.
  EXPECT_THROW(Export(conditions, {2, 4, 5}), platform::EDatabaseError);
  EXPECT_TRUE(Snapshot() == before) << Differences(Snapshot(), before);
}

// A file step that fails anywhere in an export leaves the folder as it was, or (a step
// after the last move) wholly new.
TEST_F(ExchangeFolderTest, AFailedFileStepLeavesTheFolderOldOrNew) {
  AddConditions();
  Export(conditions, {1});
  const FolderFiles old = Snapshot();
  uint64_t steps = 0;
  FolderFiles changed;
  {
    // The loop below numbers its steps from 1, so step 0 makes nothing fail and this run only
    // counts. The count is read while the scope is still alive.
    platform::TFileFaultScope count({.Step = 0});
    Export(conditions, {2, 3});
    steps = platform::FileStepsCounted();
  }
  changed = Snapshot();
  // If the second export left the same bytes as the first, the loop could not tell an old folder
  // from a new one.
  ASSERT_FALSE(changed == old);
  ASSERT_GT(steps, 2u);
  int failed = 0;
  for (uint64_t step = 1; step <= steps; ++step) {
    // Every round must start from the same old folder, whatever the round before left. This runs
    // outside the fault scope.
    Restore(old);
    try {
      // The scope ends with the try block, so the snapshot and the queries that follow run without
      // an injected fault.
      platform::TFileFaultScope fault({.Step = step});
      Export(conditions, {2, 3});
    } catch (const std::exception&) {
      // An exception is counted but not demanded of each step, because what matters is the state
      // of the folder afterwards.
      ++failed;
    }
    // Old bytes, or the new tables whole (two writes of one table may differ in header
    // bytes that hold no data).
    const FolderFiles after = Snapshot();
    if (after == old) continue;
    EXPECT_EQ(FolderRows("CXTJ_MASTER", {"FCXTJ_NAME"}), (Strings{"q2", "q3"})) << "step " << step;
    EXPECT_EQ(FolderRows("CXTJ", {"FNAME"}), (Strings{"b1", "b2"})) << "step " << step;
    // A leftover working file or a missing table file would change the number of files even where
    // the rows read correctly.
    EXPECT_EQ(after.size(), changed.size()) << "step " << step;
  }
  // Without this the loop could pass with no step ever having failed.
  EXPECT_GT(failed, 0);
}

// Every kind out of subsystem 01 and into a second subsystem.
TEST_F(ExchangeFolderTest, ARoundTripIntoASecondSubsystem) {
  // The length is given because the first byte is zero; built from the pointer alone the string
  // would be empty.
  const std::string blob("\x00\xFF\xFE\x81\x41\x81", 6);
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO, FMEMO) VALUES ('it''s', 1, 21, 'memo')");
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('Abc', 2)");
  db.Run("INSERT INTO CXTJ (FCXTJ_NAME, FNAME, VALUE1) VALUES ('it''s', 'f1', 'v''1')");
  db.Run("INSERT INTO CXJG_MASTER (FCXJG_NAME, XH, FMEMO) VALUES ('fmt', 1, 'fm')");
  db.Run("INSERT INTO CXJG (FCXJG_NAME, FNAME, WIDTH, XH) VALUES ('fmt', 'g1', 12, 3)");
  db.Run("INSERT INTO XHK (FNO, FTYPE, FNAME, TJ) VALUES (5, 'A', 'x', 'A01A>1')");
  db.Append("TBLIST", {{"FNO", "3"}, {"FNAME", "t"}, {"STB", "stb"}, {"TBBS", "\x01" + blob}});
  db.Append("TJLIST", {{"FNO", "7"}, {"FNAME", "j"}, {"FTJBS", "\x01" + blob}, {"FTJAithmetic", "\x01" + blob}});
  for (const TemplateKindDescriptor& kind : TemplateKinds())
    Export(kind, kind.kind == TemplateKind::FixQuery ? std::vector<int>{1, 2} : std::vector<int>{1});

  SwitchToEmptySubsystem();
  // Differs from the exported 'Abc' only in case, so the import has to find it and ask. Its detail
  // row 'old' shows whether overwriting also clears the old details.
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('ABC', 9)");
  db.Run("INSERT INTO CXTJ (FCXTJ_NAME, FNAME) VALUES ('ABC', 'old')");
  // The numbers are texts here. Compared as text '9' is greater than '10' and the next number
  // would be 10; the 11 expected below needs a numeric comparison.
  db.Run("INSERT INTO TJLIST (FNO, FNAME) VALUES ('9', 'n9')");
  db.Run("INSERT INTO TJLIST (FNO, FNAME) VALUES ('10', 'n10')");
  // The answer has to be waiting before the imports start, since the question comes up in the
  // middle of them.
  db.shell.dialogs.Answer(platform::MessageAnswer::Yes);
  for (const TemplateKindDescriptor& kind : TemplateKinds())
    Import(kind, kind.kind == TemplateKind::FixQuery ? std::vector<int>{1, 2} : std::vector<int>{1});
  EXPECT_EQ(db.TakeMessages(), (Strings{"Abc" + Gbk(" 查询条件已存在，是否覆盖已有的查询条件？"),
                                        Gbk("固定条件查询导入成功！"), Gbk("固定表格输出模板导入成功！"),
                                        Gbk("校核表达式导入成功！"), Gbk("查询输出格式导入成功！"),
                                        Gbk("简要数据统计模板导入成功！")}));
  // The old row 'ABC' with XH 9 is gone, and the imported one brings its own spelling and XH 2.
  EXPECT_EQ(db.Rows("select * from CXTJ_MASTER order by XH", {"FCXTJ_NAME", "XH", "FAUTONO", "FMEMO"}),
            (Strings{"it's|1|21|memo", "Abc|2||"}));
  EXPECT_EQ(db.Rows("select * from CXTJ", {"FCXTJ_NAME", "FNAME", "VALUE1"}), Strings{"it's|f1|v'1"});
  EXPECT_EQ(db.Rows("select * from CXJG_MASTER", {"FCXJG_NAME", "XH", "FMEMO"}), Strings{"fmt|1|fm"});
  EXPECT_EQ(db.Rows("select * from CXJG", {"FNAME", "WIDTH", "XH"}), Strings{"g1|12|3"});
  // The row left with FNO 5 and arrives as 1: the import numbers anew from what the target holds,
  // and this table was empty. The TBLIST row goes from 3 to 1 in the same way.
  EXPECT_EQ(db.Rows("select * from XHK", {"FNO", "FTYPE", "TJ"}), Strings{"1|A|A01A>1"});
  EXPECT_EQ(db.Rows("select * from TBLIST", {"FNO", "FNAME", "STB"}), Strings{"1|t|stb"});
  EXPECT_EQ(db.Bytes("select * from TBLIST", "TBBS"), blob);
  EXPECT_EQ(db.Rows("select * from TJLIST where FNAME = 'j'", {"FNO"}), Strings{"11"});
  EXPECT_EQ(db.Bytes("select * from TJLIST where FNAME = 'j'", "FTJBS"), blob);
  EXPECT_EQ(db.Bytes("select * from TJLIST where FNAME = 'j'", "FTJAithmetic"), blob);
}

// Binary and statistics blobs of every awkward size come back byte for byte.
TEST_F(ExchangeFolderTest, BlobsSurviveTheFolderByteForByte) {
  // The larger sizes lie one below, at and one above 4096, with zero bytes and high bytes among
  // the contents.
  std::vector<std::string> blobs = {std::string(1, '\x81'), std::string("\xFF\xFE\x00\x41", 4),
                                    std::string(4095, '\xFE'), std::string(4096, '\x00'), std::string(4097, '\x81')};
  unsigned seed = 11;
  std::string random(5000, ' ');
  // A fixed seed with wrapping unsigned arithmetic gives the same bytes on every run, so a failure
  // can be repeated.
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  blobs.push_back(random);
  const TemplateKindDescriptor& statistics = KindDescriptor(TemplateKind::TJList);
  int number = 0;
  for (const std::string& blob : blobs) {
    const std::string fno = std::to_string(++number);
    // The name repeats the number, so each row can be found by FNAME after the import whatever FNO
    // it is given.
    db.Append("TBLIST", {{"FNO", fno}, {"FNAME", fno}, {"TBBS", "\x01" + blob}});
    db.Append("TJLIST", {{"FNO", fno}, {"FNAME", fno}, {"FTJBS", "\x01" + blob}, {"FTJHTJ", "\x01" + blob},
                         {"FTJLTJ", "\x01" + blob}, {"FTJAithmetic", "\x01" + blob}});
  }
  std::vector<int> all;
  for (int recNo = 1; recNo <= number; ++recNo) all.push_back(recNo);
  Export(sheets, all);
  Export(statistics, all);
  SwitchToEmptySubsystem();
  Import(sheets, all);
  Import(statistics, all);
  for (int i = 1; i <= number; ++i) {
    const std::string where = " where FNAME = '" + std::to_string(i) + "'";
    const std::string& blob = blobs[static_cast<size_t>(i - 1)];
    // Compared inside EXPECT_TRUE so that a failure prints the row number and not thousands of raw
    // bytes.
    EXPECT_TRUE(db.Bytes("select * from TBLIST" + where, "TBBS") == blob) << i;
    for (const char* column : {"FTJBS", "FTJHTJ", "FTJLTJ", "FTJAithmetic"})
      EXPECT_TRUE(db.Bytes("select * from TJLIST" + where, column) == blob) << column << " " << blob.size();
  }
}

// Folders from elsewhere: another layout, or damaged files, do not open, and nothing
// is imported.
TEST_F(ExchangeFolderTest, BadFoldersAreRefusedBeforeAnyImport) {
  // The long memo gives the blob file content for the two cases that damage it.
  db.Run("INSERT INTO TBLIST (FNO, FNAME, STB) VALUES (1, 't1', '" + std::string(3000, 's') + "')");
  Export(sheets, {1});
  const FolderFiles good = Snapshot();
  const std::string linux = db.shell.temp.Linux("exchange");
  // Leaves a folder with nothing in it but the one table that `create` describes.
  auto replaceTable = [&](const std::string& create) {
    std::filesystem::remove_all(linux);
    std::filesystem::create_directories(linux);
    platform::TQuery query;
    query.SetDatabaseName(folder);
    query.SQL().SetText(create);
    query.ExecSQL();
  };
  auto restore = [&] { Restore(good); };
  // Finds a file of the good export by its extension in either case and returns its path on disk.
  // The file exists there only after restore(), so the cases call that first.
  auto fileNamed = [&](const char* extension) {
    for (const auto& [name, bytes] : good)
      if (platform::GbkUpperAscii(name).ends_with(extension)) return linux + "/" + name;
    return std::string();
  };
  // `errorHas` is the table or field the error must name. An empty text is found in any message,
  // so the damaged files only have to be refused.
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* errorHas;
  };
  // All the columns except FNAME and the key, so that each case can leave FNAME out or add it with
  // a chosen width.
  const std::string layout = "FNO Integer, USERNAME VarChar(10), BTM VarChar(50), STB BLOB(0,1), ITEM BLOB(0,1), "
                             "LPP Integer, PMODE VarChar(3), FONT BLOB(0,1), RD BLOB(0,1), TBBS BLOB(1,2)";
  const std::vector<Case> cases = {
      {"no table", [&] { replaceTable("Create Table XHK (FNO Integer, Primary Key(FNO))"); }, "TBList"},
      {"a field missing", [&] { replaceTable("Create Table TBList (" + layout + ", Primary Key(FNO))"); }, "FNAME"},
      {"a wider alpha",
       [&] { replaceTable("Create Table TBList (" + layout + ", FNAME VarChar(41), Primary Key(FNO))"); }, "FNAME"},
      {"an integer for a memo",
       [&] {
         std::string other = layout;
         // 13 is the length of "STB BLOB(0,1)", so just this column's definition is swapped and
         // the rest of the layout stays valid.
         other.replace(other.find("STB BLOB(0,1)"), 13, "STB Integer");
         replaceTable("Create Table TBList (" + other + ", FNAME VarChar(40), Primary Key(FNO))");
       },
       "STB"},
      {"a cut data file",
       [&] {
         restore();
         std::filesystem::resize_file(fileNamed(".DB"), std::filesystem::file_size(fileNamed(".DB")) - 100);
       },
       ""},
      {"a cut blob file",
       [&] {
         restore();
         // Keeps the first 4196 bytes and drops the rest.
         std::filesystem::resize_file(fileNamed(".MB"), 4096 + 100);
       },
       ""},
      {"a mutated blob file",
       [&] {
         restore();
         // Opening for both reading and writing keeps the existing content; for writing alone the
         // file would be emptied. Only the 8 bytes from offset 4096 change, and the size stays.
         std::fstream file(fileNamed(".MB"), std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4096);
         file.write("\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F", 8);
       },
       ""},
  };
  // The second subsystem has no templates, so any TBLIST row seen after a case can only have come
  // from that case's import.
  SwitchToEmptySubsystem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stands outside the try block, so that an error while preparing the folder is not taken for
    // the refusal under test.
    c.make();
    try {
      Import(sheets, {1});
      ADD_FAILURE() << "imported";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.errorHas), std::string::npos) << error.what();
      // The user reads the program's words naming the table or field.
      EXPECT_EQ(platform::tests::NotInProgramWords(platform::ErrorReportText(error), c.errorHas), "");
    }
    EXPECT_TRUE(db.Rows("select * from TBLIST", {"FNO"}).empty());
  }
  // The undamaged folder must still import into the same subsystem, which shows that the refusals
  // came from the folders and left the connection usable.
  restore();
  Import(sheets, {1});
  EXPECT_EQ(db.Rows("select * from TBLIST", {"FNO", "FNAME"}), Strings{"1|t1"});
}

}  // namespace
}  // namespace shell
