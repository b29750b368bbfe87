// Blobs and memos of a live query are read when asked, a stretch of rows at a time:
// whatever order the rows are walked in, and whatever changed meanwhile, a blob reads
// as the table holds it when it is asked for.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/access/tests/AccessFixture.h"

namespace platform::access::testing {
namespace {

// The picture of row `n`: null for every seventh row, a few large ones (past the
// stretch's byte budget), the rest short and all different.
std::string PictureOf(int n) {
  if (n % 7 == 3) return "";
  if (n % 50 == 10) return std::string(400000 + n, static_cast<char>(n));
  return "pic" + std::to_string(n) + std::string(static_cast<size_t>(n % 13), '\x81');
}

class BlobReadAheadTest : public AccessFixture {
 protected:
  // `rows` rows: K its number, P its picture, M a memo of its number.
  void FillPictures(int rows) {
    connection.Execute("CREATE TABLE PICS (K INTEGER, T varchar(10), P image, M TEXT)");
    auto query = Query("SELECT * FROM PICS");
    query->Open();
    connection.BeginTrans();
    for (int n = 0; n < rows; ++n) {
      query->Append();
      query->FieldByName("K")->SetAsInteger(n);
      const std::string picture = PictureOf(n);
      if (!picture.empty()) query->FieldByName("P")->SetAsBytes(std::vector<uint8_t>(picture.begin(), picture.end()));
      query->FieldByName("M")->SetAsString("memo " + std::to_string(n));
      query->Post();
    }
    connection.CommitTrans();
  }
  static std::string Bytes(TADOQuery& query, const char* field) {
    const std::vector<uint8_t> bytes = query.FieldByName(field)->AsBytes();
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(BlobReadAheadTest, EveryWalkReadsEachRowsOwnBlobs) {
  FillPictures(300);
  struct Walk {
    const char* sql;
    bool backwards;
  } walks[] = {
      {"SELECT * FROM PICS", false},
      {"SELECT * FROM PICS ORDER BY K DESC", false},  // row ids falling
      {"SELECT * FROM PICS WHERE K % 3 <> 1 ORDER BY M", false},
      {"SELECT * FROM PICS", true},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.sql);
    auto query = Query(walk.sql);
    query->Open();
    int seen = 0;
    if (walk.backwards) query->Last();
    while (walk.backwards ? !query->Bof() : !query->Eof()) {
      const int n = query->FieldByName("K")->AsInteger();
      ASSERT_EQ(Bytes(*query, "P"), PictureOf(n)) << n;
      EXPECT_EQ(query->FieldByName("P")->IsNull(), PictureOf(n).empty());
      EXPECT_EQ(query->FieldByName("M")->AsString(), "memo " + std::to_string(n));
      // Asked again, and after another column's: the same bytes.
      ASSERT_EQ(Bytes(*query, "P"), PictureOf(n)) << n;
      ++seen;
      if (walk.backwards) query->Prior();
      else query->Next();
    }
    EXPECT_GT(seen, 150);
  }
}

// What changes between the open and the question is what the question finds: a post of
// this query, a statement on the same connection, another connection's delete or
// change, a rollback.
TEST_F(BlobReadAheadTest, ABlobReadsAsStoredWhenAsked) {
  FillPictures(120);
  TADOConnection other;
  other.SetConnectionString(connection.ConnectionString());
  auto query = Query("SELECT * FROM PICS ORDER BY K");
  query->Open();
  // Two questions: the second reads a stretch of the rows after it.
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(0));
  query->Next();
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(1));

  // Edited through the query, its blob and another field.
  query->Next();
  query->Edit();
  query->FieldByName("P")->SetAsBytes({'n', 'e', 'w'});
  query->Post();
  EXPECT_EQ(Bytes(*query, "P"), "new");
  query->Next();
  query->Edit();
  query->FieldByName("T")->SetAsString("edited");
  query->Post();
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(3));

  // Changed by a statement on the connection after the stretch was read.
  connection.Execute("UPDATE PICS SET P = NULL, M = 'by statement' WHERE K = 4 OR K = 5");
  query->Next();
  EXPECT_TRUE(Bytes(*query, "P").empty());
  EXPECT_EQ(query->FieldByName("M")->AsString(), "by statement");

  // Deleted by another connection before its stretch is read: that row is not found,
  // the rows around it are.
  other.Execute("DELETE FROM PICS WHERE K = 90");
  other.Execute("UPDATE PICS SET M = 'other' WHERE K = 91");
  while (query->FieldByName("K")->AsInteger() != 89) query->Next();
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(89));
  query->Next();
  EXPECT_NE(ErrorOf([&] { Bytes(*query, "P"); }).find("Row cannot be located"), std::string::npos);
  query->Next();
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(91));
  EXPECT_EQ(query->FieldByName("M")->AsString(), "other");

  // A change rolled back reads as before it.
  query->Next();
  connection.BeginTrans();
  connection.Execute("UPDATE PICS SET P = NULL WHERE K = 92 OR K = 93");
  EXPECT_TRUE(Bytes(*query, "P").empty());
  connection.RollbackTrans();
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(92));
  query->Next();
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(93));
}

// A row appended through the query reads its blobs back like the rows read at the open.
TEST_F(BlobReadAheadTest, AnAppendedRowReadsItsBlobs) {
  FillPictures(5);
  auto query = Query("SELECT * FROM PICS");
  query->Open();
  EXPECT_EQ(Bytes(*query, "P"), PictureOf(0));
  query->Append();
  query->FieldByName("K")->SetAsInteger(99);
  query->FieldByName("P")->SetAsBytes({'a', '\0', 'b'});
  query->Post();
  EXPECT_EQ(Bytes(*query, "P"), std::string("a\0b", 3));
  EXPECT_EQ(query->FieldByName("M")->AsString(), "");
  query->First();
  for (int n = 0; n < 5; ++n, query->Next()) EXPECT_EQ(Bytes(*query, "P"), PictureOf(n));
  EXPECT_EQ(Bytes(*query, "P"), std::string("a\0b", 3));
}

// A blob or memo posted is not kept with the rows: right after the post, and after
// more edits, it reads as the table holds it, also when a statement changed it since.
// An insert the layer numbers (any table without triggers of its own) and an edit in
// a transaction (the row known as read) write their row without reading it again.
TEST_F(BlobReadAheadTest, APostedBlobReadsAsTheTableHoldsIt) {
  connection.Execute("CREATE TABLE NUM (K INTEGER, N INT IDENTITY(1,1), P image, M TEXT)");
  connection.Execute("CREATE TABLE PLAIN (K INTEGER, P image, M TEXT)");
  // A trigger of its own: its rows are written as given and read again.
  connection.Execute("CREATE TABLE OWN (K INTEGER, P image, M TEXT)");
  ASSERT_EQ(sqlite3_exec(connection.Handle(), "CREATE TRIGGER OT AFTER INSERT ON OWN BEGIN SELECT 1; END", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  const struct {
    const char* table;
    int posts;  // the first appends the row, the others edit it
  } cases[] = {{"NUM", 1}, {"NUM", 3}, {"PLAIN", 1}, {"PLAIN", 3}, {"OWN", 1}, {"OWN", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.posts));
    connection.Execute(std::string("DELETE FROM ") + c.table);
    auto query = Query(std::string("SELECT * FROM ") + c.table);
    query->Open();
    connection.BeginTrans();
    for (int n = 0; n < c.posts; ++n) {
      const std::string picture = "picture " + std::to_string(n);
      if (n == 0) query->Append();
      else query->Edit();
      query->FieldByName("K")->SetAsInteger(n);
      query->FieldByName("P")->SetAsBytes(std::vector<uint8_t>(picture.begin(), picture.end()));
      query->FieldByName("M")->SetAsString("memo " + picture);
      query->Post();
      EXPECT_EQ(Bytes(*query, "P"), picture);
      EXPECT_EQ(query->FieldByName("M")->AsString(), "memo " + picture);
    }
    connection.Execute(std::string("UPDATE ") + c.table + " SET P = 'by statement', M = 'memo by statement'");
    query->First();
    EXPECT_EQ(Bytes(*query, "P"), "by statement");
    EXPECT_EQ(query->FieldByName("M")->AsString(), "memo by statement");
    connection.CommitTrans();
  }
}

}  // namespace
}  // namespace platform::access::testing
