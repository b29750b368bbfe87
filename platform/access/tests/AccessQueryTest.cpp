/*
 * Runs SQL statements and dataset edits against a scratch database and checks what reaches the
 * table, what the fields show and how refusals are worded. An edit goes from Open through Edit,
 * Append or Insert to the field setters and then Post; a refused Post leaves the record being
 * edited, which is why Cancel follows before the query is used again. Stored values are often read
 * back through a second query, so that a value held only in the first query's record cannot pass
 * for a stored one. Each test has its own folder and database, so table names such as T can be
 * used again without clashing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/access/SqlQuoting.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/errors/LayerFault.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

TEST_F(AccessFixture, BoundParametersArriveAsData) {
  connection.Execute("CREATE TABLE T (A varchar(60), B INTEGER)");
  // Each text would end the literal, start a comment or add a statement if it were pasted into the
  // SQL, so it survives only when it travels as a value.
  const std::string tricky[] = {"it's", "a -- b", "x; DROP TABLE T", "'); DELETE FROM T; --", Gbk("离休") + "'"};
  auto insert = Query("INSERT INTO T (A, B) VALUES (:a, :b)");
  // Both names are known as soon as the text is set, before the statement has run.
  ASSERT_EQ(insert->Parameters().Count(), 2);
  int b = 0;
  for (const std::string& text : tricky) {
    insert->Parameters().ParamByName("a").SetAsString(text);
    insert->Parameters().ParamByName("b").SetAsInteger(++b);
    EXPECT_EQ(insert->ExecSQL(), 1);
  }
  auto select = Query("SELECT A FROM T WHERE A = :a");
  for (const std::string& text : tricky) {
    // The query has to be closed so that the next Open runs the statement with the new value. The
    // first pass closes a query that was not open yet.
    select->Close();
    select->Parameters().ParamByName("a").SetAsString(text);
    select->Open();
    ASSERT_EQ(select->RecordCount(), 1) << text;
    EXPECT_EQ(select->Fields(0)->AsString(), text);
  }
  // One row for each text: had the DROP or the DELETE inside them run, the count would differ.
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "5");
}

TEST_F(AccessFixture, QuotedNamesAndTextsStayWhole) {
  const std::string name = "x; drop table y";
  connection.Execute("CREATE TABLE y (A INTEGER)");
  connection.Execute("CREATE TABLE " + QuoteIdentifier(name) + " (A varchar(10))");
  connection.Execute("INSERT INTO " + QuoteIdentifier(name) + " VALUES (" + QuoteText("it's") + ")");
  EXPECT_EQ(Scalar("SELECT A FROM " + QuoteIdentifier(name)), "it's");
  // The whole text, semicolon included, is one table name, and y still exists although that name
  // holds a DROP of it.
  EXPECT_EQ(connection.GetTableNames(), (std::vector<std::string>{name, "y"}));
  // A quote character inside the name or text is doubled, so it cannot end the quoting early.
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(QuoteText("a'b"), "'a''b'");
}

TEST_F(AccessFixture, ParametersKeepTheirValuesWhenTheTextChanges) {
  // Table T does not exist here. The query is never opened, so only the reading of parameters from
  // the text is tested.
  auto query = Query("SELECT 1 FROM T WHERE A = :a AND B = :b");
  query->Parameters().ParamByName("a").SetAsString("kept");
  query->SQL().SetText("SELECT 1 FROM T WHERE A = :a");
  ASSERT_EQ(query->Parameters().Count(), 1);
  // The new text drops :b and keeps :a, and the value set earlier is carried over by name.
  EXPECT_EQ(query->Parameters()[0].AsString(), "kept");
}

class Identity : public AccessFixture {
 protected:
  // The key pairs the type with the identity number, so several rows may have the same
  // `bckpDataType`. The tests insert 'a' more than once and rely on this.
  Identity() {
    connection.Execute(
        " CREATE TABLE  BackupRcd (bckpDataType varChar(30), FAUTONO INT IDENTITY(1,1), bckpDate varChar(15), "
        "PRIMARY KEY(bckpDataType,FAUTONO))");
  }
  // Gives the numbers in the table in rising order, joined by commas, such as "1,3"; an empty
  // table gives an empty string.
  std::string Numbers() {
    auto query = Query("SELECT FAUTONO FROM BackupRcd ORDER BY FAUTONO");
    query->Open();
    std::string out;
    for (; !query->Eof(); query->Next()) out += (out.empty() ? "" : ",") + query->Fields(0)->AsString();
    return out;
  }
};

TEST_F(Identity, NumbersAreNeverGivenTwice) {
  connection.Execute("INSERT INTO BackupRcd (bckpDataType) VALUES ('a')");
  connection.Execute("INSERT INTO BackupRcd (bckpDataType) VALUES ('b')");
  // Removes the highest number, so a layer that took the greatest number present plus one would
  // give 2 again; the row posted next must get 3.
  connection.Execute("DELETE FROM BackupRcd WHERE FAUTONO = 2");
  auto query = Query("SELECT * FROM BackupRcd");
  query->Open();
  query->Append();
  query->FieldByName("bckpDataType")->SetAsString("a");
  query->Post();
  EXPECT_EQ(query->FieldByName("FAUTONO")->AsInteger(), 3);  // shown after Post
  EXPECT_EQ(Numbers(), "1,3");
  // Even an emptied table goes on counting: 1, 2 and 3 were given, so the next row gets 4.
  connection.Execute("Delete * From BackupRcd");
  connection.Execute("INSERT INTO BackupRcd (bckpDataType) VALUES ('a')");
  EXPECT_EQ(Numbers(), "4");
}

TEST_F(Identity, AssigningIsRefusedOnEveryPath) {
  EXPECT_NE(ErrorOf([&] { connection.Execute("INSERT INTO BackupRcd (bckpDataType, FAUTONO) VALUES ('a', 9)"); })
                .find("identity field FAUTONO"),
            std::string::npos);
  // The UPDATE below needs a row to act on. This row gets 1, so the refused INSERT before it used
  // up no number.
  connection.Execute("INSERT INTO BackupRcd (bckpDataType) VALUES ('a')");
  EXPECT_NE(ErrorOf([&] { connection.Execute("UPDATE BackupRcd SET FAUTONO = 7"); }).find("cannot be assigned"),
            std::string::npos);
  auto query = Query("SELECT * FROM BackupRcd");
  query->Open();
  EXPECT_TRUE(query->FieldByName("FAUTONO")->ReadOnly());
  EXPECT_EQ(query->FieldByName("FAUTONO")->DataType(), ftAutoInc);
  query->Edit();
  // The setter itself refuses, before any Post, so Cancel has no changed value to drop.
  EXPECT_THROW(query->FieldByName("FAUTONO")->SetAsInteger(5), EDatabaseError);
  query->Cancel();
  EXPECT_EQ(Numbers(), "1");
}

// Unlike deleting the rows, dropping the table also forgets its counter, so a new table of the
// same name begins at 1.
TEST_F(Identity, DroppedTableStartsAgain) {
  connection.Execute("INSERT INTO BackupRcd (bckpDataType) VALUES ('a')");
  connection.Execute("DROP TABLE BackupRcd");
  connection.Execute("CREATE TABLE BackupRcd (bckpDataType varChar(30), FAUTONO INT IDENTITY(1,1))");
  connection.Execute("INSERT INTO BackupRcd (bckpDataType) VALUES ('a')");
  EXPECT_EQ(Numbers(), "1");
}

TEST_F(AccessFixture, TextWidthCountsGbkCharacters) {
  connection.Execute("CREATE TABLE T (A varchar(15), B INTEGER)");
  auto query = Query("SELECT * FROM T");
  query->Open();
  query->Append();
  std::string fifteen;
  // Fifteen of these characters take 30 bytes in GBK and must fit a varchar(15), while the 16
  // single-byte letters tried further down must not. Only a count of characters gives both
  // results.
  for (int i = 0; i < 15; ++i) fifteen += Gbk("离");
  query->FieldByName("A")->SetAsString(fifteen);
  query->Post();
  EXPECT_EQ(Scalar("SELECT A FROM T"), fifteen);
  query->Append();
  query->FieldByName("A")->SetAsString(std::string(16, 'x'));
  query->FieldByName("B")->SetAsInteger(2);
  const std::string message = ErrorOf([&] { query->Post(); });
  EXPECT_NE(message.find("too small to accept the amount of data"), std::string::npos) << message;
  // The refused row is still being inserted; Cancel drops it, and the Edit below then works on the
  // one stored row.
  query->Cancel();
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "1");
  query->Edit();
  query->FieldByName("A")->SetAsString(fifteen + Gbk("休"));
  EXPECT_THROW(query->Post(), EDatabaseError);
  query->Cancel();
  EXPECT_EQ(Scalar("SELECT A FROM T"), fifteen);
  // Statements meet the same width.
  for (const std::string& sql : {std::string("INSERT INTO T (A) VALUES ('") + std::string(16, 'x') + "')",
                                 std::string("UPDATE T SET A = A+'x'")})
    EXPECT_NE(ErrorOf([&] { connection.Execute(sql); }).find("'T.A' is too small"), std::string::npos) << sql;
  // The UPDATE in the loop makes its 16 characters from the stored 15 and one more, so the width
  // has to be checked on the resulting value and not on the literals in the statement.
  EXPECT_EQ(Scalar("SELECT A FROM T"), fifteen);
}

TEST_F(AccessFixture, FieldDefinitionsReportTypeSizeAndPrecision) {
  connection.Execute("CREATE TABLE A51 (A0000 varchar(10), XH INTEGER, FAUTONO INT IDENTITY(1,1), A5101 varchar(20), "
                     "A5102 decimal(5,1), M TEXT, P image, F FLOAT, S SMALLINT)");
  connection.Execute("INSERT INTO A51 (A0000, XH, A5102) VALUES ('p1', 1, 12.5)");
  auto query = Query("SELECT * FROM A51");
  query->Open();
  // What `size` means depends on the type: for a text it is the width in characters, for a decimal
  // the digits after the point. So decimal(5,1) gives size 1 and precision 5, and the other types
  // here give 0 for both.
  struct Case {
    const char* name;
    TFieldType type;
    int size, precision;
  } cases[] = {
      {"A0000", ftWideString, 10, 0}, {"XH", ftInteger, 0, 0},   {"FAUTONO", ftAutoInc, 0, 0},
      {"A5101", ftWideString, 20, 0}, {"A5102", ftBCD, 1, 5},    {"M", ftMemo, 0, 0},
      {"P", ftBlob, 0, 0},            {"F", ftFloat, 0, 0},      {"S", ftSmallint, 0, 0},
  };
  for (const Case& c : cases) {
    const TFieldDef& def = query->FieldDefs().Find(c.name);
    EXPECT_EQ(def.DataType, c.type) << c.name;
    EXPECT_EQ(def.Size, c.size) << c.name;
    EXPECT_EQ(def.Precision, c.precision) << c.name;
  }
  EXPECT_EQ(query->FieldByName("A5102")->AsString(), "12.5");
  // Nulls read as empty texts and zeros.
  EXPECT_EQ(query->FieldByName("A5101")->AsString(), "");
  // The inserted row sets only A0000, XH and A5102, so F is null and still reads as a number.
  EXPECT_EQ(query->FieldByName("F")->AsInteger(), 0);
  EXPECT_EQ(query->FieldByName("M")->AsString(), "");
}

TEST_F(AccessFixture, BlobsAreReadWhenAskedAndWrittenOnPost) {
  connection.Execute("CREATE TABLE TJLIST (FNO varChar(6), FTJBS image, FTJHTJ TEXT, PRIMARY KEY(FNO))");
  // The length is given because the first byte is zero and would end the string; a value treated
  // as text anywhere on its way would also be cut there.
  std::string bytes("\x00\x01\xFF\x80", 4);
  auto query = Query("SELECT * FROM TJLIST");
  query->Open();
  query->Append();
  query->FieldByName("FNO")->SetAsString("1");
  query->FieldByName("FTJBS")->SetAsBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  query->FieldByName("FTJHTJ")->SetAsString(Gbk("条件"));
  query->Post();
  // A second query has to fetch the values from the table, where the first could still show them
  // from the record it posted.
  auto reader = Query("SELECT * FROM TJLIST");
  reader->Open();
  const std::vector<uint8_t> read = reader->FieldByName("FTJBS")->AsBytes();
  EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
  EXPECT_EQ(reader->FieldByName("FTJHTJ")->AsString(), Gbk("条件"));
  // The column order differs from the table's and the condition holds a subquery, yet the memo
  // must still be fetched from the right row and column.
  auto joined = Query("SELECT FTJHTJ, FNO FROM TJLIST WHERE FNO IN (SELECT FNO FROM TJLIST)");
  joined->Open();
  EXPECT_EQ(joined->FieldByName("FTJHTJ")->AsString(), Gbk("条件"));
}

TEST_F(AccessFixture, MemoTextsThatReadAsNumbersStayTexts) {
  connection.Execute("CREATE TABLE NOTES (K INTEGER, M Memo, L LongText)");
  // Storage that turned number-like texts into numbers would lose their spelling: "007" would come
  // back as 7, "1e3" as 1000, " 5" as 5 and "2.50" as 2.5.
  const std::string texts[] = {"11", "007", "1e3", " 5", "2.50"};
  auto query = Query("SELECT * FROM NOTES");
  query->Open();
  for (int k = 0; k < 5; ++k) {
    query->Append();
    query->FieldByName("K")->SetAsInteger(k);
    query->FieldByName("M")->SetAsString(texts[k]);
    query->FieldByName("L")->SetAsString(texts[k]);
    query->Post();
  }
  auto reader = Query("SELECT * FROM NOTES ORDER BY K");
  reader->Open();
  EXPECT_EQ(reader->FieldDefs().Find("M").DataType, ftMemo);
  for (int k = 0; k < 5; ++k, reader->Next()) {
    EXPECT_EQ(reader->FieldByName("M")->AsString(), texts[k]);
    EXPECT_EQ(reader->FieldByName("L")->AsString(), texts[k]);
  }
}

// A text field made in code must be as wide as its column: the record holds each column
// at its own width, so a wider field would read the next column's bytes and write over
// them. It is refused at the open, by name and both widths; one of the column's width
// reads and writes its own value only.
TEST_F(AccessFixture, ATextFieldMadeWiderThanItsColumnIsRefusedAtTheOpen) {
  connection.Execute("CREATE TABLE W1 (A0000 varchar(4), B varchar(4), PRIMARY KEY(A0000))");
  connection.Execute("INSERT INTO W1 (A0000, B) VALUES ('k', 'next')");
  // 20 is wider than the column and must be refused at the open; 4 is the column's own width and
  // must work.
  for (const int size : {20, 4}) {
    auto query = Query("SELECT * FROM W1");
    // The fields are made and attached before Open, so the open meets them with the sizes set here
    // and has to compare those with the table's columns.
    auto* key = new TStringField(query.get(), ftWideString);
    key->SetSize(size);
    key->SetFieldName("A0000");
    key->SetDataSet(query.get());
    auto* next = new TStringField(query.get(), ftWideString);
    next->SetSize(4);
    next->SetFieldName("B");
    next->SetDataSet(query.get());
    if (size != 4) {
      const std::string error = ErrorOf([&] { query->Open(); });
      EXPECT_EQ(error, "Size mismatch for field 'A0000', expecting: 4 actual: 20");
      EXPECT_FALSE(query->Active());
      continue;
    }
    query->Open();
    query->Edit();
    // Four characters fill the field completely, so a write running past its end would show in the
    // neighbouring B, which is read next while the edit is still open.
    key->SetAsString("kkkk");
    EXPECT_EQ(next->AsString(), "next");
    query->Post();
    EXPECT_EQ(Scalar("SELECT A0000 + '/' + B FROM W1"), "kkkk/next");
  }
}

// Which queries a program may edit, and what each edit does to the table.
TEST_F(AccessFixture, EditsOnLiveJoinedAndReadOnlyQueries) {
  connection.Execute("CREATE TABLE A01 (A0000 varchar(10), A0101 varchar(20), PRIMARY KEY(A0000))");
  connection.Execute("CREATE TABLE A05 (A0000 varchar(10), XH INTEGER)");
  connection.Execute("INSERT INTO A01 VALUES ('p1', 'one')");
  connection.Execute("INSERT INTO A01 VALUES ('p2', 'two')");
  connection.Execute("INSERT INTO A05 VALUES ('p1', 1)");
  // A query is live here when its rows come straight from one table; an alias, a condition, an
  // order or a key column left out does not change that. A join, a grouping, DISTINCT or an
  // aggregate does, because a row shown then no longer stands for one row of one table.
  struct Case {
    const char* sql;
    bool live;
  } cases[] = {
      {"SELECT * FROM A01", true},
      {"Select A0101 From A01 a Where a.A0000 = 'p1' Order By A0101", true},
      {"SELECT A01.A0000, XH FROM A01, A05 WHERE A01.A0000 = A05.A0000", false},
      {"SELECT A01.A0000 FROM A01 INNER JOIN A05 ON A01.A0000 = A05.A0000", false},
      {"SELECT A0000, Count(*) FROM A01 GROUP BY A0000", false},
      {"SELECT Distinct A0101 FROM A01", false},
      {"SELECT Max(A0101) FROM A01", false},
  };
  for (const Case& c : cases) {
    auto query = Query(c.sql);
    query->Open();
    EXPECT_EQ(query->Live(), c.live) << c.sql;
    EXPECT_EQ(query->CanModify(), c.live) << c.sql;
    if (!c.live) {
      // All three ways into a change are refused at the call itself, so a program learns of it
      // before it sets any field.
      EXPECT_THROW(query->Edit(), EDatabaseError) << c.sql;
      EXPECT_THROW(query->Append(), EDatabaseError) << c.sql;
      EXPECT_THROW(query->Delete(), EDatabaseError) << c.sql;
    }
  }
  // The order matters for the steps below: p1 comes first and is edited, and the Next then reaches
  // p2, which is deleted.
  auto live = Query("SELECT * FROM A01 ORDER BY A0000");
  live->Open();
  live->Edit();
  live->FieldByName("A0101")->SetAsString("uno");
  live->Post();
  EXPECT_EQ(Scalar("SELECT A0101 FROM A01 WHERE A0000 = 'p1'"), "uno");
  live->Next();
  live->Delete();
  EXPECT_EQ(Scalar("SELECT Count(*) FROM A01"), "1");
  live->Append();
  live->FieldByName("A0000")->SetAsString("p3");
  live->Post();
  // A0101 was never set on the appended row, so it is stored as null and not as an empty text.
  EXPECT_EQ(Scalar("SELECT A0000 FROM A01 WHERE A0101 IS NULL"), "p3");
  EXPECT_EQ(live->RecordCount(), 2);
  // A key the table refuses leaves the table as it was and the record in edit mode.
  live->Append();
  // The key differs from 'p1' only in case and is still refused, so keys are compared without
  // regard to case.
  live->FieldByName("A0000")->SetAsString("P1");
  EXPECT_THROW(live->Post(), EDatabaseError);
  EXPECT_EQ(live->State(), dsInsert);
  live->Cancel();
  EXPECT_EQ(Scalar("SELECT Count(*) FROM A01"), "2");
  // Nor does the refused row stay among the query's rows, appended or inserted between
  // others, on a table whose identity the layer numbers too.
  const auto walk = [](TADOQuery& query) {
    // Starts at the first row each time, so the result does not depend on where the query stood;
    // it leaves the query at its end.
    std::string keys;
    for (query.First(); !query.Eof(); query.Next()) keys += query.Fields(0)->AsString() + " ";
    return keys;
  };
  EXPECT_EQ(live->RecordCount(), 2);
  EXPECT_EQ(walk(*live), "p1 p3 ");
  connection.Execute("CREATE TABLE A02 (A0000 varchar(10), N INT IDENTITY(1,1), PRIMARY KEY(A0000))");
  connection.Execute("INSERT INTO A02 (A0000) VALUES ('a')");
  connection.Execute("INSERT INTO A02 (A0000) VALUES ('c')");
  auto numbered = Query("SELECT * FROM A02 ORDER BY A0000");
  numbered->Open();
  numbered->Next();
  // Insert puts the new record before the current row, here between 'a' and 'c', where a refused
  // row left behind would show in the walk.
  numbered->Insert();
  numbered->FieldByName("A0000")->SetAsString("a");
  EXPECT_THROW(numbered->Post(), EDatabaseError);
  numbered->Cancel();
  EXPECT_EQ(numbered->RecordCount(), 2);
  EXPECT_EQ(walk(*numbered), "a c ");
  numbered->Next();
  numbered->Insert();
  numbered->FieldByName("A0000")->SetAsString("b");
  numbered->Post();
  // 'a' has 1 and 'c' has 2; the refused row took no number, so 'b' gets 3.
  EXPECT_EQ(numbered->FieldByName("N")->AsInteger(), 3);
  EXPECT_EQ(numbered->RecordCount(), 3);
  EXPECT_EQ(walk(*numbered), "a b c ");
}

// An edit writes only what it changed: a computed column is refused, a number is not
// written back as the record shows it.
TEST_F(AccessFixture, AnEditWritesOnlyWhatItChanged) {
  connection.Execute("CREATE TABLE T (A varchar(2), B INTEGER, C FLOAT)");
  connection.Execute("INSERT INTO T VALUES ('ab', 1, 0.1)");
  // D is computed from A and has no column to be written to, yet the query stays live for its
  // other columns.
  auto query = Query("SELECT A, B, C, A+'x' AS D FROM T");
  query->Open();
  ASSERT_TRUE(query->Live());
  query->Edit();
  query->FieldByName("B")->SetAsInteger(2);
  // The refusal comes from the setter and leaves the edit open, so the Post below still writes the
  // change of B.
  EXPECT_THROW(query->FieldByName("D")->SetAsString("y"), EDatabaseError);
  query->Post();
  // The condition on C finds the row only if 0.1 is stored exactly as before; writing it back from
  // the record's form could have changed it.
  EXPECT_EQ(Scalar("SELECT A FROM T WHERE B = 2 AND C = 0.1"), "ab");
}

// Fields read their values straight from the record the state shows: none in an empty
// result, the one being inserted or edited, the old values apart, and the columns of
// the statement opened last.
TEST_F(AccessFixture, FieldsReadTheRecordEachStateShows) {
  connection.Execute("CREATE TABLE T (A varchar(10), B INTEGER)");
  auto query = Query("SELECT A, B FROM T");
  query->Open();
  // An empty result still has its fields: they are null and read as an empty text or zero, and do
  // not raise.
  EXPECT_TRUE(query->Fields(0)->IsNull());
  EXPECT_EQ(query->Fields(0)->AsString(), "");
  EXPECT_EQ(query->Fields(1)->AsInteger(), 0);

  query->Append();
  query->Fields(0)->SetAsString("first");
  query->Fields(1)->SetAsInteger(7);
  EXPECT_EQ(query->Fields(0)->AsString(), "first");
  EXPECT_EQ(query->Fields(1)->AsInteger(), 7);
  query->Post();
  EXPECT_EQ(query->Fields(0)->AsString(), "first");

  query->Edit();
  query->Fields(1)->SetAsInteger(8);
  EXPECT_EQ(query->Fields(1)->AsInteger(), 8);
  // During an edit the field shows the new 8 while the old value stays at the 7 read from the
  // table; Cancel then brings the 7 back.
  EXPECT_EQ(query->Fields(1)->OldValue().AsInteger(), 7);
  query->Cancel();
  EXPECT_EQ(query->Fields(1)->AsInteger(), 7);

  query->Close();
  // The same two columns in the other order: a field still bound to its place in the first
  // statement would read A where B now stands.
  query->SQL().SetText("SELECT B, A FROM T");
  query->Open();
  EXPECT_EQ(query->Fields(0)->AsInteger(), 7);
  EXPECT_EQ(query->Fields(1)->AsString(), "first");
}

TEST_F(AccessFixture, RowsInsertedInTheMiddleKeepBookmarksAndNumbers) {
  connection.Execute("CREATE TABLE T (A varchar(4))");
  for (const char* a : {"a", "b", "c"}) connection.Execute(std::string("INSERT INTO T VALUES ('") + a + "')");
  auto query = Query("SELECT * FROM T");
  query->Open();
  query->Last();
  // Taken while 'c' is the third row. After the insert 'c' is the fourth, so the bookmark has to
  // follow the row and not its number.
  const TBookmark last = query->GetBookmark();
  query->First();
  query->Next();
  // The current row is 'b', so 'x' goes in before it and becomes row 2.
  query->Insert();
  query->Fields(0)->SetAsString("x");
  query->Post();
  EXPECT_EQ(query->RecNo(), 2);
  query->GotoBookmark(last);
  EXPECT_EQ(query->Fields(0)->AsString(), "c");
  EXPECT_EQ(query->RecNo(), 4);
  std::string order;
  for (query->First(); !query->Eof(); query->Next()) order += query->Fields(0)->AsString();
  EXPECT_EQ(order, "axbc");
  // The walk left the query at its end, so the search has to begin from the first row to find 'x'
  // at 2; the option lets "X" match it.
  EXPECT_TRUE(query->Locate("A", Variant("X"), loCaseInsensitive));
  EXPECT_EQ(query->RecNo(), 2);
}

// A query that would hand its rows over as it reads them, used as a dataset instead,
// reads the rest of its rows before it goes past the first: every use gives what it
// gives on a query that read them all at its open.
TEST_F(AccessFixture, AQueryLeftToHandItsRowsOverReadsThemWhenUsedOtherwise) {
  connection.Execute("CREATE TABLE T (id Integer Primary Key, A varchar(4))");
  for (const char* row : {"1, 'a'", "2, 'b'", "3, 'c'", "4, 'd'"})
    connection.Execute(std::string("INSERT INTO T VALUES (") + row + ")");
  auto walk = [](TADOQuery& query) {
    std::string seen;
    for (query.First(); !query.Eof(); query.Next()) seen += query.Fields(1)->AsString();
    return seen;
  };
  // Each use returns what it saw as one string, so that both ways of reading can be compared
  // whatever the use does. Going to the last row, for example, gives "d4", and locating 'd' gives
  // "14", found as 1 and row 4.
  struct Case {
    const char* what;
    std::function<std::string(TADOQuery&)> use;
  } cases[] = {
      {"a walk", walk},
      {"the count", [](TADOQuery& query) { return std::to_string(query.RecordCount()); }},
      {"the last row", [](TADOQuery& query) {
         query.Last();
         return query.Fields(1)->AsString() + std::to_string(query.RecNo());
       }},
      {"a row by number", [](TADOQuery& query) {
         query.SetRecNo(3);
         return query.Fields(1)->AsString();
       }},
      {"a located row", [](TADOQuery& query) {
         return std::to_string(query.Locate("A", Variant("d"), 0)) + std::to_string(query.RecNo());
       }},
      {"an edit of the first row", [&](TADOQuery& query) {
         query.Edit();
         query.Fields(1)->SetAsString("x");
         query.Post();
         return walk(query);
       }},
      {"a row added", [&](TADOQuery& query) {
         query.Append();
         query.Fields(0)->SetAsInteger(9);
         query.Fields(1)->SetAsString("y");
         query.Post();
         return walk(query);
       }},
      {"the first row deleted", [&](TADOQuery& query) {
         query.Delete();
         return walk(query);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string results[2];
    for (const bool asRead : {false, true}) {
      // Some uses change the table, so each run has its own transaction that is rolled back, and
      // the next run starts again from the same four rows.
      connection.BeginTrans();
      auto query = Query("SELECT * FROM T ORDER BY id");
      query->SetHandOverAsRead(asRead);
      query->Open();
      // The flag is the index: 0 holds the result of the query that read all its rows at the open,
      // 1 that of the query told to hand them over as it reads.
      results[asRead] = c.use(*query);
      query->Close();
      connection.RollbackTrans();
    }
    EXPECT_EQ(results[1], results[0]);
  }
}

// The other connection changes the row after the query has read it. Edit does not notice; Post and
// Delete do, because the row is no longer as it was read, and neither may write over the newer
// value.
TEST_F(AccessFixture, AnotherWritersChangeStopsAnEdit) {
  connection.Execute("CREATE TABLE A01 (A0000 varchar(10), A0101 varchar(20))");
  connection.Execute("INSERT INTO A01 VALUES ('p1', 'one')");
  auto query = Query("SELECT * FROM A01");
  query->Open();
  TADOConnection other;
  other.SetConnectionString(connection.ConnectionString());
  other.Execute("UPDATE A01 SET A0101 = 'changed'");
  query->Edit();
  query->FieldByName("A0101")->SetAsString("mine");
  EXPECT_NE(ErrorOf([&] { query->Post(); }).find("Row cannot be located for updating"), std::string::npos);
  query->Cancel();
  EXPECT_NE(ErrorOf([&] { query->Delete(); }).find("Row cannot be located"), std::string::npos);
  EXPECT_EQ(Scalar("SELECT A0101 FROM A01"), "changed");
}

// In a transaction an update finds a row known to be as read by its row id alone; a row
// that may have changed since it was read is still found by the values read, so that
// whatever changed it is not written over.
TEST_F(AccessFixture, AnEditInATransactionIsStoppedByWhatChangedItsRow) {
  TADOConnection other;
  other.SetConnectionString(connection.ConnectionString());
  // Declared outside the loop and captured by reference, so the changes below work on whichever
  // query the current round has opened.
  std::unique_ptr<TADOQuery> query;
  // Posts through the query and then takes the transaction back, which leaves the query's record
  // at 'rolled back' while the table again holds 'one'. Run inside another transaction it undoes
  // only its own level, and the outer one goes on.
  const auto postRolledBack = [&] {
    connection.BeginTrans();
    query->Edit();
    query->FieldByName("A0101")->SetAsString("rolled back");
    query->Post();
    connection.RollbackTrans();
  };
  // Each case disturbs the row at one of two moments, before the transaction of the refused post
  // or within it, and the other function does nothing.
  struct Change {
    const char* name;
    std::function<void()> beforeTransaction, inTransaction;
    const char* stored;  // what A0101 holds after the refused post
  };
  const Change changes[] = {
      {"another program, before the transaction", [&] { other.Execute("UPDATE A01 SET A0101 = 'changed'"); }, [] {},
       "changed"},
      {"another statement, in the transaction", [] {}, [&] { connection.Execute("UPDATE A01 SET A0101 = 'changed'"); },
       "changed"},
      {"a transaction rolled back", postRolledBack, [] {}, "one"},
      {"a level of the transaction rolled back", [] {}, postRolledBack, "one"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    connection.Execute("CREATE TABLE A01 (A0000 varchar(10), A0101 varchar(20))");
    connection.Execute("INSERT INTO A01 VALUES ('p1', 'one')");
    query = Query("SELECT * FROM A01");
    query->Open();
    // Posts that find their row by its row id.
    connection.BeginTrans();
    // The last value is 'one' again, so the table and the query's record agree before the change,
    // and the stored values expected below can be told apart from these posts.
    for (const char* value : {"two", "one"}) {
      query->Edit();
      query->FieldByName("A0101")->SetAsString(value);
      query->Post();
    }
    connection.CommitTrans();
    change.beforeTransaction();
    connection.BeginTrans();
    change.inTransaction();
    query->Edit();
    query->FieldByName("A0101")->SetAsString("mine");
    // All four changes must end alike, also where the table holds 'one' as it did at first: there
    // the query's own record is what no longer matches.
    EXPECT_NE(ErrorOf([&] { query->Post(); }).find("Row cannot be located for updating"), std::string::npos);
    query->Cancel();
    // The refused post does not end the transaction, so it is still open here and is closed before
    // the stored value is read.
    connection.CommitTrans();
    EXPECT_EQ(Scalar("SELECT A0101 FROM A01"), change.stored);
    query->Close();
    // The next round creates the table anew, so nothing of this round's row or of its state
    // carries over.
    connection.Execute("DROP TABLE A01");
  }
}

// A decimal too large for the field's amount (about 9.2e14) is refused with the field and
// its value named, and the query stays closed; a smaller one reads as stored.
TEST_F(AccessFixture, ADecimalBeyondTheFieldsAmountIsRefusedByName) {
  // A decimal(18,0) column stores both numbers used here; the limit belongs to the field that
  // reads them, so the INSERT of the larger one succeeds and only the open fails.
  connection.Execute("CREATE TABLE D (K INTEGER, A decimal(18,0))");
  connection.Execute("INSERT INTO D VALUES (1, 922337203685476)");
  auto query = Query("SELECT A FROM D");
  query->Open();
  EXPECT_EQ(query->FieldByName("A")->AsString(), "922337203685476");
  query->Close();
  connection.Execute("INSERT INTO D VALUES (2, 1500000000000000)");
  // The condition leaves just the row with the large number, so the refusal cannot come from the
  // one that reads well.
  auto big = Query("SELECT A FROM D WHERE K = 2");
  std::string error;
  try {
    big->Open();
    // Reached only when the open did not refuse; the value goes into the text so that the failing
    // check below shows what was read.
    error = "<no error> " + big->FieldByName("A")->AsString();
  } catch (const std::exception& e) {
    error = e.what();
    // The fault is taken from the plain exception, and its value is in the short form:
    // 1500000000000000 is named as "1.5E15".
    const LayerFault fault = FaultOf(e);
    EXPECT_EQ(fault.kind, FaultKind::NotANumber);
    EXPECT_EQ(fault.field, "A");
    EXPECT_EQ(fault.value, "1.5E15");
  }
  EXPECT_NE(error.find("is not a valid BCD value"), std::string::npos) << error;
  EXPECT_FALSE(big->Active());
}
}  // namespace
}  // namespace platform::access::testing
