// The Jet constructs the translation knows, each run on a scratch database, and the
// ones it refuses by name.

#include <gtest/gtest.h>

#include "platform/access/tests/AccessFixture.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

// Runs statements in Jet's dialect against one small table, P, and checks the value, the row order
// or the error text that comes back. gtest builds the fixture anew for each test, so a test may
// insert or delete without touching the next one's three rows. Results are read as plain text
// through Value and Column, while Error runs Value and turns a thrown EDatabaseError into its
// message.
class JetConstructs : public AccessFixture {
 protected:
  JetConstructs() {
    connection.Execute("CREATE TABLE P (NAME varchar(16), ANO varchar(2), N INTEGER, D decimal(5,1), M TEXT, "
                       "IMG image, PRIMARY KEY(NAME))");
    connection.Execute("INSERT INTO P (NAME, ANO, N, D, M) VALUES ('Alpha', '01', 3, 2.5, 'memo')");
    // Leaves ANO, N, D and M null. The null cases below rest on this row: 'X'+ANO must give null
    // and CInt(ANO) must fail.
    connection.Execute("INSERT INTO P (NAME) VALUES ('beta')");
    // Two GBK characters and one ASCII letter make five bytes but three characters, so
    // Mid(NAME,2,2) must return the second character and the A. Counting bytes would cut both
    // characters in half.
    connection.Execute("INSERT INTO P (NAME, ANO, N) VALUES ('" + Gbk("离休") + "A', '12', 7)");
  }
  // The first value of the first row; "<null>" for a null, "<none>" without rows.
  std::string Value(const std::string& sql) {
    auto query = Query(sql);
    query->Open();
    // Checked before the field is read, so a result without rows stays distinct from a null and
    // from the empty text that Mid past the end gives.
    if (query->IsEmpty()) return "<none>";
    return query->Fields(0)->IsNull() ? "<null>" : query->Fields(0)->AsString();
  }
  std::string Column(const std::string& sql) {
    auto query = Query(sql);
    query->Open();
    std::string out;
    // The comma depends on out already holding text, so the first value gets none. Rows are joined
    // as they arrive, which lets one comparison check both content and ORDER BY.
    for (; !query->Eof(); query->Next()) out += (out.empty() ? "" : ",") + query->Fields(0)->AsString();
    return out;
  }
  // Only EDatabaseError is caught; another exception leaves the function and fails the test. A
  // statement that succeeds gives <no error>, which holds none of the texts searched for, so it
  // fails as well.
  std::string Error(const std::string& sql) {
    try {
      Value(sql);
    } catch (const EDatabaseError& e) {
      return e.what();
    }
    return "<no error>";
  }
};

TEST_F(JetConstructs, TranslatedConstructsGiveJetResults) {
  // Each character takes two bytes, so substr(0, 2) below is exactly the first one. In the Like
  // case _ must then stand for the whole second character.
  static const std::string lixiu = Gbk("离休");
  struct Case {
    const char* construct;
    std::string sql;
    std::string expected;
  } cases[] = {
      {"text + text", "SELECT 'TOVU_DAT'+ANO FROM P WHERE NAME='Alpha'", "TOVU_DAT01"},
      {"text + null", "SELECT 'X'+ANO FROM P WHERE NAME='beta'", "<null>"},
      {"number + number", "SELECT N+D FROM P WHERE NAME='Alpha'", "5.5"},
      {"number + numeric text", "SELECT N+ANO FROM P WHERE NAME='Alpha'", "4"},
      {"+ after *", "SELECT N+N*2 FROM P WHERE NAME='Alpha'", "9"},
      {"+ and - left to right", "SELECT N-1+N FROM P WHERE NAME='Alpha'", "5"},
      {"+ chain", "SELECT 'a'+NAME+'b' FROM P WHERE NAME='Alpha'", "aAlphab"},
      {"+ in brackets and functions", "SELECT Mid(('x'+NAME),1,2) FROM P WHERE NAME='Alpha'", "xA"},
      {"+ as a column", "SELECT ANO+NAME AS Joined FROM P WHERE N=3", "01Alpha"},
      {"+ compared by bytes", "SELECT NAME FROM P WHERE 'TOVU_DAT'+ANO ='TOVU_DAT01'", "Alpha"},
      {"+ not case-blind", "SELECT NAME FROM P WHERE 'tovu_dat'+ANO ='TOVU_DAT01'", "<none>"},
      {"column = case-blind", "SELECT NAME FROM P WHERE NAME='ALPHA'", "Alpha"},
      {"Mid in GBK characters", "SELECT Mid(NAME,2,2) FROM P WHERE N=7", Gbk("休") + "A"},
      {"Mid to the end", "SELECT Mid(NAME,2) FROM P WHERE N=7", Gbk("休") + "A"},
      {"Mid past the end", "SELECT Mid(NAME,9,1) FROM P WHERE N=7", ""},
      {"mid in a condition", "SELECT Count(NAME) FROM P WHERE mid(NAME,2,1)<>'l'", "2"},
      {"Like with %", "SELECT NAME FROM P WHERE NAME Like 'al%'", "Alpha"},
      {"Like with _ over a GBK character", "SELECT N FROM P WHERE NAME Like '" + lixiu.substr(0, 2) + "_a'", "7"},
      {"Like without match", "SELECT NAME FROM P WHERE NAME Like 'alp'", "<none>"},
      {"CInt halves to even", "SELECT CInt(2.5) FROM P WHERE N=3", "2"},
      {"CInt of 3.5", "SELECT CInt(3.5) FROM P WHERE N=3", "4"},
      {"CInt of a text", "SELECT CInt(' 12 ') FROM P WHERE N=3", "12"},
      {"CLng of a column", "SELECT CLng(ANO) FROM P WHERE N=7", "12"},
      {"Max of CInt", "SELECT Max(CInt(ANO)) AS FNO FROM P WHERE ANO IS NOT NULL", "12"},
      {"Count As", "SELECT Count(fcode) As iMax FROM (SELECT NAME AS fcode FROM P)", "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.sql), c.expected) << c.construct << ": " << c.sql;
}

TEST_F(JetConstructs, OrderAndDeleteStar) {
  // By bytes ALPHB sorts before Alpha, since L is 0x4C and l is 0x6C. Ignoring case it falls
  // between Alpha and beta, which is the order expected.
  connection.Execute("INSERT INTO P (NAME) VALUES ('ALPHB')");
  EXPECT_EQ(Column("SELECT NAME FROM P WHERE N IS NULL OR N=3 ORDER BY NAME"), "Alpha,ALPHB,beta");
  EXPECT_EQ(Column("SELECT NAME FROM P WHERE ANO <> '' ORDER BY CLng(ANO) DESC, NAME"), Gbk("离休") + "A,Alpha");
  EXPECT_EQ(connection.Execute("Delete * From P Where NAME='beta'"), 1);
  EXPECT_EQ(Value("SELECT Count(*) FROM P"), "3");
}

TEST_F(JetConstructs, IndexesAndOperatorsThatLookLikeComments) {
  connection.Execute("CREATE INDEX PN ON P (N)");
  // SQLite's own DROP INDEX has no ON clause, so the Jet form only runs once it is translated.
  connection.Execute("DROP INDEX PN ON P");
  // SQLite takes -- as the start of a comment, so the two signs must not reach it side by side. N
  // is 3, and 3 minus -1 gives 4.
  EXPECT_EQ(Value("SELECT N--1 FROM P WHERE N=3"), "4");
  EXPECT_EQ(Value("SELECT N/-1 FROM P WHERE N=3"), "-3");
  EXPECT_EQ(Value("SELECT 6/(N) FROM P WHERE N=3"), "2");
}

TEST_F(JetConstructs, DeclaredTypesAreKeptAndTextsCompareWithoutCase) {
  // sqlite_master holds the text of the CREATE TABLE that SQLite received, so this shows what the
  // translation made of the constructor's definition.
  const std::string sql = Value("SELECT sql FROM sqlite_master WHERE name='P'");
  for (const char* part : {"NAME varchar(16) COLLATE JETNOCASE", "ANO varchar(2) COLLATE JETNOCASE", "N INTEGER",
                           "D decimal(5,1)", "M TEXT COLLATE JETNOCASE", "IMG image"})
    EXPECT_NE(sql.find(part), std::string::npos) << part << " in " << sql;
}

// GBK names whose trail bytes look like "[", "]", "|" or "\\" stay whole names.
TEST_F(JetConstructs, GbkNamesAreNeverSplitAtTrailBytes) {
  // Each 0x81 is a lead byte that claims the byte after it. A scan byte by byte would take 0x5B
  // for an opening bracket and cut the name there.
  const std::string table = "T\x81\x5B\x81\x5D", column = "C\x81\x7C\x81\x5C";
  connection.Execute("CREATE TABLE " + table + " (" + column + " varchar(4), [" + column + "X] INTEGER)");
  connection.Execute("INSERT INTO " + table + " (" + column + ", " + column + "X) VALUES ('a', 1)");
  EXPECT_EQ(Value("SELECT " + column + "+'b' FROM " + table + " WHERE " + column + "X = 1"), "ab");
  auto query = Query("SELECT * FROM " + table);
  query->Open();
  EXPECT_EQ(query->Fields(0)->FieldName(), column);
  EXPECT_TRUE(query->Live());
}

TEST_F(JetConstructs, ConversionErrorsAreErrors) {
  EXPECT_NE(Error("SELECT CInt(NAME) FROM P WHERE N=3").find("Data type mismatch"), std::string::npos);
  // CInt yields a 16-bit value, at most 32767, so 40000 overflows.
  EXPECT_NE(Error("SELECT CInt(40000) FROM P").find("Overflow"), std::string::npos);
  EXPECT_NE(Error("SELECT CInt(ANO) FROM P WHERE NAME='beta'").find("Invalid use of Null"), std::string::npos);
  EXPECT_NE(Error("SELECT N+NAME FROM P WHERE N=3").find("Data type mismatch"), std::string::npos);
}

TEST_F(JetConstructs, UnknownJetConstructsAreRefusedByName) {
  struct Case {
    const char* sql;
    const char* named;
  } cases[] = {
      {"SELECT NAME FROM P WHERE D > #2020-01-01#", "date literals"},
      {"SELECT NAME & ANO FROM P", "operator &"},
      {"SELECT TOP 1 NAME FROM P", "keyword TOP"},
      {"SELECT IIf(N>1,'a','b') FROM P", "function IIf"},
      {"SELECT Left(NAME,2) FROM P", "function Left"},
      {"SELECT Distinct P.NAME FROM P WHERE (SubString(P.NAME,1,2) = 'Al')", "function SubString"},
      {"SELECT Format(N) FROM P", "function Format"},
      {"SELECT N Mod 2 FROM P", "keyword MOD"},
      {"CREATE TABLE Q (A COUNTER)", "keyword COUNTER"},
      {"CREATE TABLE Q (A HYPERLINK)", "column type HYPERLINK"},
      {"ALTER TABLE P ALTER COLUMN NAME varchar(20)", "ALTER TABLE ... ALTER"},
      {"SELECT NAME INTO Q FROM P", "SELECT ... INTO"},
      {"TRANSFORM Count(N) SELECT NAME FROM P GROUP BY NAME PIVOT ANO", "keyword TRANSFORM"},
  };
  for (const Case& c : cases) {
    const std::string message = Error(c.sql);
    EXPECT_NE(message.find(c.named), std::string::npos) << c.sql << ": " << message;
    EXPECT_NE(message.find(c.sql), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace platform::access::testing
