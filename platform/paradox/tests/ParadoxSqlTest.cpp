/*
 * Checks the SQL parser by the statement it returns or the error it raises; no table files are
 * touched. The accepted statements show how names, types, keys and parameters come out, and the
 * refused ones mark the limits of the dialect.
 */
#include <gtest/gtest.h>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxSql.h"

namespace platform {
namespace {

// The uneven spacing and mixed case are part of the test. The table name loses its quotes and
// extension, and the three key fields are simply the first three columns, so a count is enough to
// describe the key.
TEST(ParadoxSql, CreateTableWithQuotedNameTypesAndKey) {
  const ParadoxStatement statement = ParseParadoxSql(
      " Create Table 'A51.DB'   (       A0000   VARCHAR(10) ,      XH          INTEGER ,      FAUTONO INTEGER     ,"
      "A5101 VARCHAR (20),A5102 DECIMAL (5,1),  PRIMARY KEY(A0000,XH,FAUTONO)    ) ");
  EXPECT_EQ(statement.StatementKind, ParadoxStatement::Kind::CreateTable);
  EXPECT_EQ(statement.Table, "A51");
  ASSERT_EQ(statement.Schema.Fields.size(), 5u);
  EXPECT_EQ(statement.Schema.KeyFieldCount, 3);
  EXPECT_EQ(statement.Schema.Fields[3].Type, ParadoxType::Alpha);
  EXPECT_EQ(statement.Schema.Fields[3].Size, 20);
  EXPECT_EQ(statement.Schema.Fields[4].Type, ParadoxType::BCD);
  // For a DECIMAL, Size holds the decimal places: (5,1) gives 1, not 5.
  EXPECT_EQ(statement.Schema.Fields[4].Size, 1);
}

TEST(ParadoxSql, SelectsAndDelete) {
  ParadoxStatement select = ParseParadoxSql(" Select * From CXTJ Where FCXTJ_NAME = :name ");
  EXPECT_EQ(select.StatementKind, ParadoxStatement::Kind::SelectAll);
  EXPECT_EQ(select.Table, "CXTJ");
  EXPECT_EQ(select.WhereField, "FCXTJ_NAME");
  // The name comes without its colon, the form in which TQuery passes it to ParamByName.
  EXPECT_EQ(select.WhereParameter, "name");
  ParadoxStatement count = ParseParadoxSql("Select Count(*)  As aaa From A01");
  EXPECT_EQ(count.StatementKind, ParadoxStatement::Kind::SelectCount);
  EXPECT_EQ(count.CountAlias, "aaa");
  EXPECT_EQ(ParseParadoxSql(" Delete From STAN ").StatementKind, ParadoxStatement::Kind::DeleteFrom);
}

TEST(ParadoxSql, RefusesWhatItCannotStore) {
  const char* refused[] = {
      "Create Table T (A decimal(33,2))",             // more digits than a Paradox BCD holds
      "Create Table T (A varchar(256))",              // alpha fields hold 255 bytes at most
      "Create Table T (A varchar(0))",
      "Create Table T (A Integer, B varchar(5), Primary Key(B))",  // the key must lead
      "Create Table T (A BLOB(1,3))",
      "Create Table T (A Date)",
      "Create Table '..\\X.DB' (A Integer)",
      "Create Table 'a/b' (A Integer)",
      "Create Table 'C:T' (A Integer)",
      "Update T Set A = 1",
      "Select A From T",
      "Delete From T Where A = 1",
  };
  for (const char* sql : refused) {
    try {
      // A statement that parses reaches ADD_FAILURE, which lets the loop go on to the remaining
      // ones.
      ParseParadoxSql(sql);
      ADD_FAILURE() << sql;
    } catch (const EDBEngineError& error) {
      EXPECT_EQ(error.ErrorCode(), kDbiInvalidRequest) << sql;
    }
  }
}

}  // namespace
}  // namespace platform
