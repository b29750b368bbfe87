// Single-table SELECT: materialised and live results, WHERE, ORDER BY, TOP and the
// row limit, result names, computed columns of a live result.

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

class SelectTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    MakeTable("t", {TypedField("a", edtInteger), TypedField("s", edtString, 10), TypedField("f", edtFloat)}, {{1}});
    Insert("t", {{int64_t{3}, std::string("c"), 1.5},
                 {int64_t{1}, std::string("a"), 2.5},
                 {int64_t{2}, std::string("b"), Cell{}},
                 {Cell{}, std::string("z"), 4.0}});
  }
};

TEST_F(SelectTest, MaterialisedRowsWhereAndOrder) {
  EXPECT_EQ(Query("SELECT a, s FROM t WHERE a >= 2 ORDER BY a"), (std::vector<std::string>{"2|b", "3|c"}));
  EXPECT_EQ(Query("SELECT s, a * 2 AS d FROM t WHERE f IS NULL"), (std::vector<std::string>{"b|4"}));
  EXPECT_EQ(Query("SELECT * FROM t ORDER BY s DESC").front(), "NULL|z|4");
}

TEST_F(SelectTest, TopAndRowLimit) {
  EXPECT_EQ(Query("SELECT a FROM t ORDER BY a DESC TOP 2"), (std::vector<std::string>{"3", "2"}));
  EXPECT_EQ(Query("SELECT s FROM t", false, 0).size(), 0u);
  EXPECT_EQ(Query("SELECT s FROM t", false, 3).size(), 3u);
}

TEST_F(SelectTest, LiveResultIsTheSourceCursor) {
  TDataCursor* cursor = Run("SELECT a, s FROM t WHERE a > 1", true);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(statement->ResultIsSource, 1);
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"3|c", "2|b"}));
}

}  // namespace
}  // namespace korvel::test
