/*
 * These tests open database files through TADOConnection and TADOQuery and judge them from
 * outside: by the text of the exception thrown, by the counts and values read back, and by the
 * file's bytes before and after. Tests on the fixture use its shared connection, which some close
 * or point at another name first, while the bad-file and foreign-file tests make connections of
 * their own. The connection string tests need no file, but the others rely on the strings being
 * read as those tests expect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/access/ConnectionString.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

// Binary mode keeps line ends and zero bytes as they are, so two results can be compared byte for
// byte. A file that cannot be opened gives an empty string, the same as an empty file, so a
// missing file has to be checked for separately.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An empty result means the open succeeded. Only EDatabaseError is turned into text; an exception
// of another type leaves the helper and fails the test.
std::string OpenError(TADOConnection& connection) {
  try {
    connection.Open();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "";
}

// The cases cover blanks around the key and the equals sign, a semicolon that does not end a
// quoted value, and a doubled quote inside quotes that stands for one.
TEST(ConnectionString, ReadsDataSourceWithQuotesAndAnyCase) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Data Source=C:\\a\\b.mdb;", "C:\\a\\b.mdb"},
      {"data source = C:\\x.mdb", "C:\\x.mdb"},
      {"Data Source=\"C:\\semi;colon\\b.mdb\";Provider=x", "C:\\semi;colon\\b.mdb"},
      {"Data Source='C:\\it''s.mdb'", "C:\\it's.mdb"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectionStringValue(c.text, "Data Source").value_or("<none>"), c.expected) << c.text;
  // An absent key must give no value at all, which a caller can tell from an empty one.
  EXPECT_FALSE(ConnectionStringValue("Provider=x;", "Data Source").has_value());
}

TEST(ConnectionString, QuotedValuesReadBackWhole) {
  for (const std::string& value : std::vector<std::string>{"C:\\a;b\\x.mdb", "C:\\a;Data Source=D:\\y.mdb", "C:\\say \"hi\";x=1", "C:\\it's",
                                  Gbk("C:\\数据;库\\x.mdb")}) {
    // The pair after the value shows that the quoting ends where it should: a quote closed too
    // late would swallow Mode. The value holding its own "Data Source=" would be cut at its
    // semicolon if it were not quoted.
    const std::string text = "Provider=p;Data Source=" + QuotedConnectionStringValue(value) + ";Mode=Read";
    EXPECT_EQ(ConnectionStringValue(text, "Data Source").value_or("<none>"), value) << text;
    EXPECT_EQ(ConnectionStringValue(text, "Mode").value_or("<none>"), "Read") << text;
  }
}

// Every kind of bad file fails at once with a message naming it and keeps its bytes.
TEST(AccessFile, BadFilesFailNamingTheFileAndStayUnchanged) {
  TempTestFolder folder;
  CreateAccessDatabase(folder.Win("good.mdb"));
  {
    TADOConnection maker;
    maker.SetConnectionString(ConnectionStringFor(folder.Win("good.mdb")));
    maker.Execute("CREATE TABLE T (A varchar(10), B TEXT)");
    // Two hundred rows of over 300 characters take some 60,000 bytes, so the file spans many pages
    // and cutting 4096 bytes off its end leaves a sizeable but incomplete file.
    for (int i = 0; i < 200; ++i) maker.Execute("INSERT INTO T VALUES ('row', '" + std::string(300, 'x') + "')");
  }
  const std::string good = ReadAll(folder.Linux("good.mdb"));
  ASSERT_GT(good.size(), 8192u);
  std::string jet(4096, '\0');
  // The length 19 (4 bytes and 15 letters) is given because the literal holds zero bytes, at the
  // first of which a plain conversion would stop.
  jet.replace(0, 19, std::string("\x00\x01\x00\x00Standard Jet DB", 19));
  struct Case {
    const char* name;
    std::string bytes;  // empty name content written; "<none>" for a missing file
    const char* expected;
  } cases[] = {
      {"missing.mdb", "<none>", "Could not find file"},
      {"empty.mdb", "", "is empty"},
      {"text.mdb", "just some words\r\n", "is not an Access database of this suite"},
      {"cut.mdb", good.substr(0, good.size() - 4096), "is damaged"},
      {"half.mdb", good.substr(0, 1000), "is damaged"},
      {"jet.mdb", jet, "is a Windows Access database, which this suite does not read or write"},
  };
  for (const Case& c : cases) {
    if (c.bytes != "<none>") folder.WriteText(c.name, c.bytes);
    TADOConnection connection;
    connection.SetConnectionString(ConnectionStringFor(folder.Win(c.name)));
    const std::string message = OpenError(connection);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(folder.Win(c.name)), std::string::npos) << c.name << ": " << message;
    EXPECT_FALSE(connection.Connected());
    // A failed open must not leave a new file behind, as SQLite's plain open would by creating the
    // missing one.
    if (c.bytes == "<none>")
      EXPECT_FALSE(std::filesystem::exists(folder.Linux(c.name)));
    else
      EXPECT_EQ(ReadAll(folder.Linux(c.name)), c.bytes) << c.name;
  }
}

// The same object is used after the failed open, so nothing of the first attempt may stand in the
// way of the second.
TEST_F(AccessFixture, OpensOnceFoundAgainAfterAFailure) {
  TADOConnection other;
  other.SetConnectionString(ConnectionStringFor(folder.Win("nothing.mdb")));
  EXPECT_THROW(other.Open(), EDatabaseError);
  other.SetConnectionString(ConnectionStringFor(DatabaseWin()));
  other.Open();
  EXPECT_TRUE(other.Connected());
}

// Open throws for a file it cannot find, so opening at all shows that the name in capitals was
// resolved.
TEST_F(AccessFixture, PathsResolveWithoutRegardToCase) {
  connection.SetConnectionString(ConnectionStringFor(folder.Win("SCRATCH.MDB")));
  connection.Open();
  EXPECT_TRUE(connection.Connected());
}

TEST_F(AccessFixture, TableNamesListUserTablesOnly) {
  static const std::string gbkTable = Gbk("封面信息");
  connection.Execute("CREATE TABLE Zeta (A INT IDENTITY(1,1), B varchar(2))");
  connection.Execute("CREATE TABLE alpha (A INTEGER)");
  connection.Execute("CREATE TABLE " + gbkTable + " (A INTEGER)");
  // The whole list is compared, so a table the layer keeps for itself would fail the test. A sort
  // blind to case would put alpha first.
  EXPECT_EQ(connection.GetTableNames(), (std::vector<std::string>{"Zeta", "alpha", gbkTable}));
}

// A table is found by its name with ASCII letters in either case, as the list names
// it; the trail byte of a GBK character that reads as a letter is no letter, and the
// layer's own table is no user table.
TEST_F(AccessFixture, TablesAreFoundByNameAsTheListHoldsThem) {
  // The literal is split because a hex escape takes every hex digit that follows, and "a" is one.
  // Below, "\x81" "at" differs only in the real letter T and is found; "\x81" "AT" changes the
  // trail byte, which makes another character.
  const std::string trailLetter = "\x81" "a" "T";  // a GBK character whose trail byte is "a", then "T"
  connection.Execute("CREATE TABLE Zeta (A INT IDENTITY(1,1), B varchar(2))");
  connection.Execute("CREATE TABLE " + trailLetter + " (A INTEGER)");
  const struct {
    std::string name;
    bool found;
  } cases[] = {{"Zeta", true},          {"ZETA", true},  {"zeta", true},        {"Zet", false},
               {trailLetter, true},     {"\x81" "at", true}, {"\x81" "AT", false}, {"AccessIdentity", false},
               {"ACCESSIDENTITY", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(connection.HasTable(c.name), c.found) << GbkToUtf8(c.name);
}

TEST_F(AccessFixture, ExecuteRunsOneStatementAndRefusesTextAfterIt) {
  connection.Execute("CREATE TABLE T (A INTEGER);");
  EXPECT_EQ(connection.Execute("INSERT INTO T VALUES (1)"), 1);
  try {
    connection.Execute("INSERT INTO T VALUES (2); DROP TABLE T");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("after end of SQL statement"), std::string::npos);
  }
  // A count of 1 shows that the refused text ran neither its INSERT, which would give 2, nor its
  // DROP, after which the count would fail.
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "1");
}

TEST_F(AccessFixture, ErrorsGiveTheReasonAndTheStatement) {
  try {
    connection.Execute("INSERT INTO Missing VALUES (1)");
    FAIL();
  } catch (const EDatabaseError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("no such table: Missing"), std::string::npos) << message;
    EXPECT_NE(message.find("INSERT INTO Missing VALUES (1)"), std::string::npos) << message;
  }
}

// Closing the connection closes the open query too, yet the query object stays usable: given new
// text, it opens the connection again by itself.
TEST_F(AccessFixture, QueriesOpenAClosedConnectionAndCloseWithIt) {
  connection.Execute("CREATE TABLE T (A INTEGER)");
  connection.Close();
  auto query = Query("SELECT * FROM T");
  query->Open();
  EXPECT_TRUE(connection.Connected());
  connection.Close();
  EXPECT_FALSE(query->Active());
  query->SQL().Clear();
  query->SQL().Add("INSERT INTO T VALUES (5)");
  EXPECT_EQ(query->ExecSQL(), 1);
  EXPECT_TRUE(connection.Connected());
}

TEST_F(AccessFixture, TransactionsCommitRollBackAndNest) {
  connection.Execute("CREATE TABLE T (A INTEGER)");
  EXPECT_EQ(connection.BeginTrans(), 1);
  connection.Execute("INSERT INTO T VALUES (1)");
  EXPECT_EQ(connection.BeginTrans(), 2);
  connection.Execute("INSERT INTO T VALUES (2)");
  // This ends the inner level alone and undoes row 2; the commit after it keeps row 1. Row 3 is
  // then undone by a rollback at the outer level, so 1 is the only value left.
  connection.RollbackTrans();
  connection.CommitTrans();
  EXPECT_FALSE(connection.InTransaction());
  connection.BeginTrans();
  connection.Execute("INSERT INTO T VALUES (3)");
  connection.RollbackTrans();
  EXPECT_EQ(Scalar("SELECT A FROM T"), "1");
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "1");
}

}  // namespace
}  // namespace platform::access::testing

namespace platform::access::testing {
namespace {

// A file from elsewhere: read, never written, its schema's code not trusted, a
// damaged page found before any statement.
TEST_F(AccessFixture, AForeignFileIsReadOnlyAndCheckedFirst) {
  connection.Execute("CREATE TABLE t (a INTEGER, b VARCHAR(10))");
  connection.Execute("INSERT INTO t VALUES (1, 'x')");
  connection.Close();
  // The bytes are taken after the close, so that the later comparison sees only what the foreign
  // connection did.
  const std::string before = ReadAll(DatabaseLinux());

  TADOConnection foreign;
  foreign.SetForeign(true);
  foreign.SetConnectionString(ConnectionStringFor(DatabaseWin()));
  auto query = std::make_unique<TADOQuery>();
  query->SetConnection(&foreign);
  query->SQL().SetText("SELECT b FROM t");
  query->Open();
  EXPECT_EQ(query->Fields(0)->AsString(), "x");
  query->Close();
  EXPECT_THROW(foreign.Execute("INSERT INTO t VALUES (2, 'y')"), EDatabaseError);
  foreign.Close();
  EXPECT_EQ(ReadAll(DatabaseLinux()), before);

  // The pages after the first overwritten with noise: the header still agrees, the
  // page check does not.
  std::string damaged = before;
  // SQLite's header holds the page size in bytes 16 and 17, high byte first: 0x10 and 0x00 give
  // 4096. The casts keep a byte above 127 from turning negative.
  const size_t pageSize = (static_cast<unsigned char>(before[16]) << 8) | static_cast<unsigned char>(before[17]);
  ASSERT_GE(damaged.size(), 2 * pageSize);
  for (size_t i = pageSize; i < damaged.size(); ++i) damaged[i] = static_cast<char>(i * 7);
  { std::ofstream(DatabaseLinux(), std::ios::binary | std::ios::trunc) << damaged; }
  // The error has to come from Open itself, since no statement is run. The connection is the one
  // closed above, still marked foreign.
  EXPECT_NE(OpenError(foreign), "");
  EXPECT_FALSE(foreign.Connected());
  // The damaged file must be left as found, with no attempt to repair it.
  EXPECT_EQ(ReadAll(DatabaseLinux()), damaged);
}

}  // namespace
}  // namespace platform::access::testing
