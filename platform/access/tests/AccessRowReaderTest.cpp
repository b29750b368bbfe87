// The forward reader hands out what a query reads, row by row: the same columns shaped
// the same way, every stored value (NULLs and blobs among them), nothing for an empty
// table, and a failure of its statement on the way as the layer's error.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/access/AccessError.h"
#include "platform/access/AccessRowReader.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/dataset/FieldKinds.h"

namespace platform::access::testing {
namespace {

// A cell as text: its kind and its value.
std::string Shown(const AccessCell& cell) {
  switch (cell.kind) {
    case AccessCell::Null: return "null";
    case AccessCell::Integer: return "int " + std::to_string(cell.integer);
    case AccessCell::Real: return "real " + std::to_string(cell.real);
    case AccessCell::Text: return "text " + cell.bytes;
    case AccessCell::Blob: return "blob " + cell.bytes;
    default: return "unread";
  }
}

std::vector<std::string> Walk(AccessRowReader& reader) {
  std::vector<std::string> rows;
  while (reader.Next()) {
    std::string row;
    for (size_t i = 0; i < reader.Columns().size(); ++i) row += (i ? " | " : "") + Shown(reader.Cell(i));
    rows.push_back(row);
  }
  return rows;
}

class AccessRowReaderTest : public AccessFixture {
 protected:
  AccessRowReaderTest() {
    connection.Execute(
        "CREATE TABLE T (N INTEGER, S varchar(4), M TEXT, B image, D decimal(5,1), F FLOAT, K INT IDENTITY(1,1))");
  }

  // The reader's columns against a query's fields on the same statement.
  void ExpectShapedAsTheQuery(const std::string& sql) {
    AccessRowReader reader(connection, sql);
    auto query = Query(sql);
    query->Open();
    ASSERT_EQ(reader.Columns().size(), static_cast<size_t>(query->FieldCount()));
    for (size_t i = 0; i < reader.Columns().size(); ++i) {
      const TField* field = query->Fields(static_cast<int>(i));
      SCOPED_TRACE(field->FieldName());
      EXPECT_EQ(reader.Columns()[i].name, field->FieldName());
      EXPECT_EQ(reader.Columns()[i].type, field->DataType());
      EXPECT_EQ(reader.Columns()[i].size, field->Size());
    }
  }
};

TEST_F(AccessRowReaderTest, EveryStoredValueComesAsStoredWithBlobsWhole) {
  const std::string blob("\x00\xff\x81", 3);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(connection.Handle(), "INSERT INTO T (N, S, M, B, D, F) VALUES (?, ?, ?, ?, ?, ?)", -1,
                               &insert, nullptr),
            SQLITE_OK);
  sqlite3_bind_int(insert, 1, 7);
  sqlite3_bind_text(insert, 2, "ab", -1, SQLITE_STATIC);
  sqlite3_bind_text(insert, 3, "memo", -1, SQLITE_STATIC);
  sqlite3_bind_blob(insert, 4, blob.data(), 3, SQLITE_STATIC);
  sqlite3_bind_double(insert, 5, 2.5);
  sqlite3_bind_double(insert, 6, 0.25);
  ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
  sqlite3_finalize(insert);
  connection.Execute("INSERT INTO T (N) VALUES (NULL)");

  AccessRowReader reader(connection, "SELECT * FROM T ORDER BY K");
  EXPECT_EQ(Walk(reader), (std::vector<std::string>{
                              "int 7 | text ab | text memo | blob " + blob + " | real 2.500000 | real 0.250000 | int 1",
                              "null | null | null | null | null | null | int 2"}));
  EXPECT_FALSE(reader.Next());
  EXPECT_EQ(reader.FindColumn("m"), 2);
  EXPECT_EQ(reader.FindColumn("none"), -1);
}

// Declared columns by their types, a computed one by its values, as a query's fields;
// an empty table gives its columns and no row.
TEST_F(AccessRowReaderTest, ColumnsAreShapedAsAQuerysFields) {
  ExpectShapedAsTheQuery("SELECT * FROM T");
  ExpectShapedAsTheQuery("SELECT N, S + 'x' AS C FROM T");
  AccessRowReader empty(connection, "SELECT * FROM T");
  EXPECT_EQ(empty.Columns().size(), 7u);
  EXPECT_FALSE(empty.Next());

  connection.Execute("INSERT INTO T (N, S) VALUES (1, 'abc')");
  connection.Execute("INSERT INTO T (N, S) VALUES (2.5, NULL)");
  ExpectShapedAsTheQuery("SELECT N + 0 AS R, S + 'xyz' AS C FROM T");
  AccessRowReader computed(connection, "SELECT N + 0 AS R, S + 'xyz' AS C FROM T ORDER BY N");
  EXPECT_EQ(Walk(computed), (std::vector<std::string>{"int 1 | text abcxyz", "real 2.500000 | null"}));
}

// A row its statement cannot read ends the walk with the layer's error; the rows
// before it were handed out, and the connection goes on working.
TEST_F(AccessRowReaderTest, AFailureOnTheWayIsRaised) {
  static bool refusing = false;
  refusing = false;
  ASSERT_EQ(sqlite3_create_function(
                connection.Handle(), "refuse_three", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                [](sqlite3_context* context, int, sqlite3_value** values) {
                  if (refusing && sqlite3_value_int(values[0]) == 3) return sqlite3_result_error(context, "row three refused", -1);
                  sqlite3_result_int(context, sqlite3_value_int(values[0]));
                },
                nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(connection.Handle(), "ALTER TABLE T ADD COLUMN G INTEGER AS (refuse_three(N))", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  for (int n = 1; n <= 4; ++n) connection.Execute("INSERT INTO T (N) VALUES (" + std::to_string(n) + ")");
  refusing = true;

  AccessRowReader reader(connection, "SELECT * FROM T");
  EXPECT_TRUE(reader.Next());
  EXPECT_TRUE(reader.Next());
  EXPECT_EQ(reader.Cell(7).integer, 2);
  try {
    reader.Next();
    ADD_FAILURE() << "no error";
  } catch (const EAccessError& error) {
    EXPECT_NE(std::string(error.what()).find("row three refused"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "4");
  EXPECT_THROW(AccessRowReader(connection, "DELETE FROM T"), EAccessError);
}

}  // namespace
}  // namespace platform::access::testing
