// The template kinds, what an export gathers from the subsystem database, and the
// import of rows of an exchange table into it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/access/TADOQuery.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/TemplateExport.h"
#include "shell/maintenance/TemplateImport.h"
#include "shell/maintenance/TemplateKind.h"
#include "shell/maintenance/tests/TemplateExchangeFixture.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::access::TADOQuery;
using Strings = std::vector<std::string>;

// Checks that the table of kinds keeps its order and that each kind string leads back to its own
// entry. The order matters because both expected lists are compared position by position.
TEST(TemplateKinds, MenuOrderKindStringsAndTables) {
  Strings strings, tables;
  // Kinds without a detail table contribute the bare master name, the others "master+detail".
  // Comparing the result of KindOfString with the address of the loop's entry requires the lookup
  // to hand out the table's own element, not an equal copy.
  for (const TemplateKindDescriptor& kind : TemplateKinds()) {
    strings.push_back(kind.kindString);
    tables.push_back(std::string(kind.master.name) + (kind.detail ? std::string("+") + kind.detail->name : ""));
    EXPECT_EQ(KindOfString(kind.kindString), &kind);
  }
  EXPECT_EQ(strings, (Strings{"CXTJ_MASTER", "TBLIST", "XHK", "CXJG_MASTER", "TJLIST"}));
  EXPECT_EQ(tables, (Strings{"CXTJ_MASTER+CXTJ", "TBList", "XHK", "CXJG_MASTER+CXJG", "TJList"}));
  // The kind string is compared exactly.
  EXPECT_EQ(KindOfString("cxtj_master"), nullptr);
  EXPECT_EQ(KindOfString(""), nullptr);
}

// A statement comes back as a list of lines: the "Create Table" line, the opening bracket, one
// line a column, the primary key and the closing bracket. The first column is therefore at index
// 2, and the key is at size - 2.
TEST(TemplateKinds, CreateStatementsHaveOneClauseALine) {
  EXPECT_EQ(ExchangeCreateStatement(KindDescriptor(TemplateKind::FixQuery).master),
            (Strings{"Create Table CXTJ_MASTER", "(", "FCXTJ_NAME Varchar(30),", "XH Integer,", "FAUTONO Integer,",
                     "FMEMO BLOB(0,1),", "Primary Key(FCXTJ_NAME)", ")"}));
  // Index 3 is the second column of the detail table. The detail is dereferenced without a check,
  // which holds because this kind has a detail table.
  const Strings detail = ExchangeCreateStatement(*KindDescriptor(TemplateKind::QueryOutFormat).detail);
  EXPECT_EQ(detail[3], "FAUTONO AUTOINC,");
  EXPECT_EQ(detail[detail.size() - 2], "Primary Key(FCXJG_NAME, FAUTONO)");
  const Strings tjList = ExchangeCreateStatement(KindDescriptor(TemplateKind::TJList).master);
  EXPECT_EQ(tjList[2], "FNO varChar(6),");
  EXPECT_EQ(tjList[4], "FTJBS BLOB(1,2),");
}

// Opens a kind's list query on the subsystem database and turns row numbers into bookmarks,
// standing in for the ticks a user sets in the dialog. OpenList has to run before RowBookmark,
// since the bookmarks come from the open list.
class TemplateExportTest : public ::testing::Test {
 protected:
  // The list of the kind's dialog, on the subsystem database.
  void OpenList(const TemplateKindDescriptor& kind) {
    list.SetConnection(gDatConnection);
    // The text is appended to whatever the query already holds, so a test that opens a second list
    // must close the query and clear its SQL first.
    list.SQL().Add(kind.listQuery);
    list.Open();
  }
  // Record numbers start at 1. Fetching a bookmark moves the list's current row and leaves it
  // there.
  platform::TBookmark RowBookmark(int recNo) {
    list.SetRecNo(recNo);
    return list.GetBookmark();
  }
  // Flattens one column into a string, a semicolon after each row and "-" for a row without a
  // value, so that order, count and nulls are checked in one comparison. Three rows of which only
  // the second has a memo give "-;memo;-;".
  static std::string Names(const ExchangeTableRows& table, const char* column) {
    std::string names;
    for (const ExchangeRow& row : table.rows) names += row.Value(*table.table, column).value_or("-") + ";";
    return names;
  }

  // Declared before the list, so it is built first and destroyed last; the query is gone before
  // the database it was opened on.
  testing::TemplateDatabase db;
  TADOQuery list;
};

// The detail rows are inserted interleaved (q1, q2, q1, q1, q2, it's) so that grouping by master
// cannot come about by chance of storage order.
TEST_F(TemplateExportTest, MastersInTickOrderWithTheirDetailRowsFoundByBoundNames) {
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO, FMEMO) VALUES ('q1', 1, 40, 'memo')");
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO) VALUES ('q2', 2, 41)");
  // The doubled quote is SQL's escape, so the stored name is it's. A detail lookup that pasted
  // this name between quotes would end the literal early, while a bound value finds the row.
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('it''s', 3)");
  for (const char* sql : {"INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q1', 'a', 1)",
                          "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q2', 'b', 2)",
                          "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q1', 'c', 3)",
                          "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q1', 'd', 4)",
                          "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('q2', 'e', 5)",
                          "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP) VALUES ('it''s', 'f', 6)"})
    db.Run(sql);
  const TemplateKindDescriptor& kind = KindDescriptor(TemplateKind::FixQuery);
  OpenList(kind);
  // Ticking rows 3, 1, 2 must give the masters it's, q1, q2 rather than table order. The braces
  // evaluate left to right, so each bookmark is taken before the list moves on to the next row.
  const std::vector<ExchangeTableRows> tables =
      CollectExport(kind, list, {RowBookmark(3), RowBookmark(1), RowBookmark(2)}, gDatConnection);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(Names(tables[0], "FCXTJ_NAME"), "it's;q1;q2;");
  EXPECT_EQ(Names(tables[0], "XH"), "3;1;2;");
  EXPECT_EQ(Names(tables[0], "FAUTONO"), "-;40;41;");
  EXPECT_EQ(Names(tables[0], "FMEMO"), "-;memo;-;");
  // Detail rows follow the tick order of their masters and keep their own order within one: f for
  // it's, then a, c, d for q1, then b, e for q2.
  EXPECT_EQ(Names(tables[1], "FNAME"), "f;a;c;d;b;e;");
  EXPECT_EQ(Names(tables[1], "COP"), "6;1;3;4;2;5;");
  // The exchange table numbers its own rows.
  EXPECT_EQ(Names(tables[1], "FAUTONO"), "-;-;-;-;-;-;");
}

// Names longer than the exchange column are cut on a character boundary, the master
// and its detail rows alike.
TEST_F(TemplateExportTest, LongNamesAreCutOnACharacterBoundary) {
  // Pairs a stored name with the number of bytes, not characters, that the export should keep of
  // it.
  struct Case {
    std::string name;
    size_t bytes;
  };
  // One Chinese character takes two bytes in GBK, so fifteen of them fill the 30 bytes of the
  // column exactly and sixteen need 32.
  const std::string zhong = Gbk("中");
  std::string fifteen, sixteen;
  for (int i = 0; i < 15; ++i) fifteen += zhong;
  sixteen = fifteen + zhong;
  // The second case is the critical one: 29 letters and a two-byte character make 31 bytes, and a
  // cut at 30 would leave half a character, so only 29 remain. Sixteen characters lose exactly one
  // and end at 30.
  const std::vector<Case> cases = {{std::string(30, 'a'), 30},
                                   {std::string(29, 'b') + zhong, 29},
                                   {fifteen, 30},
                                   {sixteen, 30},
                                   {std::string(50, 'c'), 30}};
  for (size_t i = 0; i < cases.size(); ++i) {
    db.Append("CXTJ_MASTER", {{"FCXTJ_NAME", cases[i].name}, {"XH", std::to_string(i + 1)}});
    // The detail row carries the full name. The export must look it up by that name and shorten
    // afterwards; a search by the shortened name would find nothing for the three names over 30
    // bytes, and the row count checked below would fall short.
    db.Append("CXTJ", {{"FCXTJ_NAME", cases[i].name}, {"FNAME", "x"}});
  }
  const TemplateKindDescriptor& kind = KindDescriptor(TemplateKind::FixQuery);
  OpenList(kind);
  std::vector<platform::TBookmark> ticked;
  for (int recNo = 1; recNo <= static_cast<int>(cases.size()); ++recNo) ticked.push_back(RowBookmark(recNo));
  const std::vector<ExchangeTableRows> tables = CollectExport(kind, list, ticked, gDatConnection);
  ASSERT_EQ(tables[0].rows.size(), cases.size());
  ASSERT_EQ(tables[1].rows.size(), cases.size());
  // Row i is matched with case i, as the rows were added and ticked in that order. The detail name
  // is compared with the exported master name because the two must still agree after the cut for
  // the link to hold.
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string master = *tables[0].rows[i].Value(kind.master, "FCXTJ_NAME");
    EXPECT_EQ(master, cases[i].name.substr(0, cases[i].bytes)) << i;
    EXPECT_EQ(*tables[1].rows[i].Value(*kind.detail, "FCXTJ_NAME"), master) << i;
  }
}

TEST_F(TemplateExportTest, RawColumnsKeepTheirBytesAndMemosTheirText) {
  // The length is given because the bytes contain a zero; built from the bare literal, the string
  // would stop after two bytes.
  const std::string report("\xFF\xFE\x00\x81", 4);
  // The stored TBBS is one byte longer than what the export should return: the leading \x01 is
  // dropped and the four report bytes stay. STB is expected back whole, so the stripping must
  // depend on the column.
  db.Append("TBLIST", {{"FNO", "7"}, {"FNAME", "t"}, {"STB", "stb text"}, {"TBBS", "\x01" + report}});
  // FTJLTJ is left unset on purpose, for the check at the end that a null column is exported as no
  // value instead of an empty string.
  db.Append("TJLIST", {{"FNO", "9"}, {"FNAME", "j"}, {"FTJBS", std::string("\x01\x81", 2)}, {"FTJHTJ", "\x01\xFF\xFE"}});
  const TemplateKindDescriptor& sheets = KindDescriptor(TemplateKind::FixSheetOut);
  OpenList(sheets);
  const std::vector<ExchangeTableRows> tables = CollectExport(sheets, list, {RowBookmark(1)}, gDatConnection);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(*tables[0].rows[0].Value(sheets.master, "TBBS"), report);
  EXPECT_EQ(*tables[0].rows[0].Value(sheets.master, "STB"), "stb text");
  EXPECT_EQ(*tables[0].rows[0].Value(sheets.master, "FNO"), "7");
  // The same query object serves the second list. Without the clear, OpenList would append its
  // statement to the first one.
  list.Close();
  list.SQL().Clear();
  const TemplateKindDescriptor& statistics = KindDescriptor(TemplateKind::TJList);
  OpenList(statistics);
  // Copies the row out, since the vector returned by the call is gone at the end of the statement.
  const ExchangeRow row = CollectExport(statistics, list, {RowBookmark(1)}, gDatConnection)[0].rows[0];
  EXPECT_EQ(*row.Value(statistics.master, "FTJBS"), "\x81");
  EXPECT_EQ(*row.Value(statistics.master, "FTJHTJ"), "\xFF\xFE");
  EXPECT_FALSE(row.Value(statistics.master, "FTJLTJ").has_value());
}

class TemplateImportTest : public ::testing::Test {
 protected:
  // The ticked bookmarks must come from AddRow on this same folder, because they are resolved
  // against the folder's own list.
  void Import(testing::MemoryExchangeFolder& folder, const TemplateKindDescriptor& kind,
              const std::vector<platform::TBookmark>& ticked) {
    ImportTemplates(kind, folder.list, ticked, &folder, gDatConnection);
  }

  testing::TemplateDatabase db;
};

// Numbered kinds: new numbers above the table's highest, in tick order, whatever the
// folder's numbers; names already there are added again.
TEST_F(TemplateImportTest, NumberedKindsTakeNumbersAboveTheHighest) {
  struct Case {
    TemplateKind kind;
    std::vector<std::string> held;  // numbers in the table before
    Strings expected;               // "FNO|FNAME" after
  };
  // The last case shows that the highest number is found by value: compared as text, "9" would
  // beat "10" and the next number would be 10, whereas 11 is expected. The folder's own numbers 1
  // to 3 clash with held ones in the second case and must not matter.
  const std::vector<Case> cases = {
      {TemplateKind::FixSheetOut, {}, {"1|c", "2|a", "3|b"}},
      {TemplateKind::FixSheetOut, {"1", "2", "3", "4", "5"}, {"6|c", "7|a", "8|b"}},
      {TemplateKind::ProofreadExpression, {}, {"1|c", "2|a", "3|b"}},
      {TemplateKind::TJList, {}, {"1|c", "2|a", "3|b"}},
      {TemplateKind::TJList, {"9", "10"}, {"11|c", "12|a", "13|b"}},
  };
  for (const Case& c : cases) {
    const TemplateKindDescriptor& kind = KindDescriptor(c.kind);
    // All cases share one database, so the table is emptied before each.
    db.Run(std::string("DELETE FROM ") + kind.master.name);
    for (const std::string& number : c.held) db.Append(kind.master.name, {{"FNO", number}, {"FNAME", "held"}});
    testing::MemoryExchangeFolder folder(kind);
    const platform::TBookmark a = folder.AddRow({{"FNO", "1"}, {"FNAME", "a"}});
    const platform::TBookmark b = folder.AddRow({{"FNO", "2"}, {"FNAME", "b"}});
    const platform::TBookmark cRow = folder.AddRow({{"FNO", "3"}, {"FNAME", "c"}});
    // Ticked as c, a, b, so on an empty table c becomes 1 although the folder numbers it 3.
    Import(folder, kind, {cRow, a, b});
    Strings rows;
    for (const std::string& row : db.Rows(std::string("select * from ") + kind.master.name, {"FNO", "FNAME"}))
      if (row.find("held") == std::string::npos) rows.push_back(row);
    // The select has no order, so the rows are sorted here by number; stoi reads the digits and
    // stops at the bar.
    std::sort(rows.begin(), rows.end(),
              [](const std::string& x, const std::string& y) { return std::stoi(x) < std::stoi(y); });
    EXPECT_EQ(rows, c.expected) << kind.kindString << " holding " << c.held.size();
    // Exactly one message is allowed, the success text, so a numbered kind must not ask about
    // clashes. The comparison on every pass also relies on TakeMessages emptying the log.
    EXPECT_EQ(db.TakeMessages(), Strings{Gbk(kind.imported)});
  }
}

TEST_F(TemplateImportTest, BlobsArriveByteForByte) {
  // Covers an empty value, bytes that are not valid text, an embedded zero, and lengths just
  // below, at and just above 4096, where code that copies in blocks would go wrong.
  std::vector<std::string> blobs = {std::string(), std::string(1, '\x81'), std::string("\xFF\xFE\x00\x41", 4),
                                    std::string(4095, '\xFE'), std::string(4096, '\x00'), std::string(4097, '\x81')};
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition, and the shift takes the better mixed upper bits: the first
  // step yields 3429651764, whose shifted low byte is 0x6C.
  unsigned seed = 7;
  std::string random(3000, ' ');
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  blobs.push_back(random);
  const TemplateKindDescriptor& sheets = KindDescriptor(TemplateKind::FixSheetOut);
  const TemplateKindDescriptor& statistics = KindDescriptor(TemplateKind::TJList);
  for (const std::string& blob : blobs) {
    db.Run("DELETE FROM TBLIST");
    db.Run("DELETE FROM TJLIST");
    testing::MemoryExchangeFolder sheetFolder(sheets);
    Import(sheetFolder, sheets, {sheetFolder.AddRow({{"FNO", "4"}, {"TBBS", blob}})});
    EXPECT_EQ(db.Bytes("select * from TBLIST", "TBBS"), blob) << blob.size();
    testing::MemoryExchangeFolder statisticsFolder(statistics);
    Import(statisticsFolder, statistics,
           {statisticsFolder.AddRow({{"FNO", "4"}, {"FTJBS", blob}, {"FTJHTJ", blob}, {"FTJLTJ", blob},
                                     {"FTJAithmetic", blob}})});
    for (const char* column : {"FTJBS", "FTJHTJ", "FTJLTJ", "FTJAithmetic"})
      EXPECT_EQ(db.Bytes("select * from TJLIST", column), blob) << column << " " << blob.size();
  }
}

// Seeds three templates, abc with two detail rows, x and kept with one each, so that a test can
// show both what was replaced and what was left alone.
class NamedImportTest : public TemplateImportTest {
 protected:
  NamedImportTest() {
    db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO) VALUES ('abc', 1, 1)");
    db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO) VALUES ('x', 2, 2)");
    db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO) VALUES ('kept', 3, 3)");
    for (const char* sql : {"INSERT INTO CXTJ (FCXTJ_NAME, FNAME) VALUES ('abc', 'old1')",
                            "INSERT INTO CXTJ (FCXTJ_NAME, FNAME) VALUES ('abc', 'old2')",
                            "INSERT INTO CXTJ (FCXTJ_NAME, FNAME) VALUES ('x', 'oldx')",
                            "INSERT INTO CXTJ (FCXTJ_NAME, FNAME) VALUES ('kept', 'oldk')"})
      db.Run(sql);
  }
  // Sorted by XH, so an imported row's place depends on the XH it brings. A null shows as nothing
  // after the bar, as in "new|8|".
  Strings Masters() { return db.Rows("select * from CXTJ_MASTER order by XH", {"FCXTJ_NAME", "XH", "FAUTONO"}); }
  // The inserts give no FAUTONO here, so the database numbers the rows and this order is the order
  // of insertion.
  Strings Details() { return db.Rows("select * from CXTJ order by FAUTONO", {"FCXTJ_NAME", "FNAME"}); }

  const TemplateKindDescriptor& kind = KindDescriptor(TemplateKind::FixQuery);
};

TEST_F(NamedImportTest, ClashesAskIgnoringCaseAndReplaceTheWholeTemplateOnYes) {
  testing::MemoryExchangeFolder folder(kind);
  const platform::TBookmark upper = folder.AddRow({{"FCXTJ_NAME", "ABC"}, {"XH", "7"}, {"FAUTONO", "70"}});
  const platform::TBookmark fresh = folder.AddRow({{"FCXTJ_NAME", "new"}, {"XH", "8"}, {"FAUTONO", "80"}});
  const platform::TBookmark kept = folder.AddRow({{"FCXTJ_NAME", "kept"}, {"XH", "9"}, {"FAUTONO", "90"}});
  folder.AddDetail("ABC", {{"FNAME", "n1"}});
  folder.AddDetail("new", {{"FNAME", "n2"}});
  folder.AddDetail("kept", {{"FNAME", "n3"}});
  // Answers are used in the order queued: Yes goes to "kept", which is ticked first, and No to
  // "ABC". "new" clashes with nothing and uses none.
  db.shell.dialogs.Answer(platform::MessageAnswer::Yes);
  db.shell.dialogs.Answer(platform::MessageAnswer::No);
  Import(folder, kind, {kept, upper, fresh});
  const std::vector<platform::MessageRequest> asked = db.shell.dialogs.Messages();
  // Two questions and the closing success message; a third question would mean that "new" was
  // taken for a clash.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].text, "kept" + Gbk(" 查询条件已存在，是否覆盖已有的查询条件？"));
  EXPECT_EQ(asked[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(asked[0].icon, platform::MessageIcon::Question);
  EXPECT_EQ(asked[0].caption, Gbk("确认"));
  EXPECT_EQ(asked[1].text, "ABC" + Gbk(" 查询条件已存在，是否覆盖已有的查询条件？"));
  EXPECT_EQ(asked[2].text, Gbk("固定条件查询导入成功！"));
  // Yes replaced "kept" with its detail rows; No kept "abc" whole.
  EXPECT_EQ(Masters(), (Strings{"abc|1|1", "x|2|2", "new|8|80", "kept|9|90"}));
  // n3 comes before n2 because "kept" was ticked, and so written, before "new".
  EXPECT_EQ(Details(), (Strings{"abc|old1", "abc|old2", "x|oldx", "kept|n3", "new|n2"}));
}

// A name made to break out of a quoted statement replaces only a template of exactly
// that name; declining every clash writes nothing and still reports success.
TEST_F(NamedImportTest, NamesAreBoundValues) {
  // Stored as x' OR '1'='1. Pasted into a quoted comparison it would read FCXTJ_NAME = 'x' OR
  // '1'='1', which is true for every row, and the delete before the replacement would empty the
  // table.
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('x'' OR ''1''=''1', 4)");
  db.Run("INSERT INTO CXTJ (FCXTJ_NAME, FNAME) VALUES ('x'' OR ''1''=''1', 'oldq')");
  testing::MemoryExchangeFolder folder(kind);
  const platform::TBookmark quoted = folder.AddRow({{"FCXTJ_NAME", "x' OR '1'='1"}, {"XH", "5"}});
  folder.AddDetail("x' OR '1'='1", {{"FNAME", "newq"}});
  db.shell.dialogs.Answer(platform::MessageAnswer::Yes);
  Import(folder, kind, {quoted});
  EXPECT_EQ(Masters(), (Strings{"abc|1|1", "x|2|2", "kept|3|3", "x' OR '1'='1|5|"}));
  EXPECT_EQ(Details(), (Strings{"abc|old1", "abc|old2", "x|oldx", "kept|oldk", "x' OR '1'='1|newq"}));
  // Empties the log so that the success text looked for at the end belongs to the second import.
  db.TakeMessages();

  const Strings before = Masters();
  const platform::TBookmark again = folder.AddRow({{"FCXTJ_NAME", "x"}, {"XH", "6"}});
  // Two answers are needed: the quoted name now exists from the import above, and x was there from
  // the start.
  db.shell.dialogs.Answer(platform::MessageAnswer::No);
  db.shell.dialogs.Answer(platform::MessageAnswer::No);
  Import(folder, kind, {quoted, again});
  EXPECT_EQ(Masters(), before);
  EXPECT_EQ(db.TakeMessages().back(), Gbk("固定条件查询导入成功！"));
}

// A template that cannot be stored keeps the one it would replace; those imported
// before it stay.
TEST_F(NamedImportTest, AFailedTemplateKeepsTheOldOne) {
  testing::MemoryExchangeFolder folder(kind);
  const platform::TBookmark fresh = folder.AddRow({{"FCXTJ_NAME", "new"}, {"XH", "8"}});
  // The second detail row of "abc" is what fails, at 7 bytes in a column of 6. By then the
  // replacement is under way, so the old rows survive only if the deletion and the inserts are
  // undone together.
  const platform::TBookmark broken = folder.AddRow({{"FCXTJ_NAME", "abc"}, {"XH", "9"}});
  folder.AddDetail("new", {{"FNAME", "n2"}});
  folder.AddDetail("abc", {{"FNAME", "fine"}});
  folder.AddDetail("abc", {{"FNAME", "toolong"}});  // FNAME holds 6 bytes in the database
  db.shell.dialogs.Answer(platform::MessageAnswer::Yes);
  EXPECT_ANY_THROW(Import(folder, kind, {fresh, broken}));
  // "new" must have been committed on its own before "abc" began; one transaction around both
  // would have lost it.
  EXPECT_EQ(Masters(), (Strings{"abc|1|1", "x|2|2", "kept|3|3", "new|8|"}));
  EXPECT_EQ(Details(), (Strings{"abc|old1", "abc|old2", "x|oldx", "kept|oldk", "new|n2"}));
  // The connection is shared, so a transaction left open by the failure would swallow whatever
  // runs on it next.
  EXPECT_FALSE(gDatConnection->InTransaction());
}

// The query output formats' master numbers FAUTONO itself: the folder's value is left
// out and the template arrives.
TEST_F(TemplateImportTest, IdentityColumnsAreLeftToTheDatabase) {
  // These two inserts take identity value 1 in their tables, which fixes the numbers expected
  // below.
  db.Run("INSERT INTO CXJG_MASTER (FCXJG_NAME, XH) VALUES ('fmt', 1)");
  db.Run("INSERT INTO CXJG (FCXJG_NAME, FNAME) VALUES ('fmt', 'old')");
  const TemplateKindDescriptor& kind = KindDescriptor(TemplateKind::QueryOutFormat);
  testing::MemoryExchangeFolder folder(kind);
  const platform::TBookmark row = folder.AddRow({{"FCXJG_NAME", "fmt"}, {"XH", "4"}, {"FAUTONO", "99"}});
  folder.AddDetail("fmt", {{"FNAME", "f1"}, {"WIDTH", "10"}});
  folder.AddDetail("fmt", {{"FNAME", "f2"}, {"WIDTH", "12"}});
  db.shell.dialogs.Answer(platform::MessageAnswer::Yes);
  ImportTemplates(kind, folder.list, {row}, &folder, gDatConnection);
  const Strings asked = db.TakeMessages();
  EXPECT_EQ(asked.front(), "fmt" + Gbk("查询输出格式已存在，是否覆盖已有的格式？"));
  EXPECT_EQ(asked.back(), Gbk("查询输出格式导入成功！"));
  // The replacement gets 2, the next identity value, and not the folder's 99. Deleting the old row
  // does not give its number back.
  EXPECT_EQ(db.Rows("select * from CXJG_MASTER", {"FCXJG_NAME", "XH", "FAUTONO"}), Strings{"fmt|4|2"});
  // The old detail row held 1, so the two new ones are numbered 2 and 3 in folder order.
  EXPECT_EQ(db.Rows("select * from CXJG order by FAUTONO", {"FNAME", "WIDTH", "FAUTONO"}),
            (Strings{"f1|10|2", "f2|12|3"}));
}

}  // namespace
}  // namespace shell
