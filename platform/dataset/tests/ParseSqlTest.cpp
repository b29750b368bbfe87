/*
 * Checks how TParams rewrites SQL text, putting a question mark for each named place and, when
 * asked, creating a parameter per place in reading order. The last test leaves SQL aside and
 * checks the bytes and sizes parameters of several types give, and how they are found by name.
 * Each parse starts from a fresh TParams, so no case sees another's parameters.
 */
#include <gtest/gtest.h>

#include "platform/dataset/TParams.h"
#include "platform/text/Gbk.h"

using namespace platform;

TEST(ParseSql, PlacesBecomeQuestionMarksOutsideQuotesAndBrackets) {
  struct Case {
    const char* sql;
    const char* parsed;
    std::vector<std::string> names;
  };
  // A name used twice gives two parameters, since the marks are matched by position; a doubled
  // colon shrinks to one and creates none, and a colon with no name after it stays.
  const Case cases[] = {
      {"select * from t where a = :a and b=:b", "select * from t where a = ? and b=?", {"a", "b"}},
      {"where s = ':x' and t = :y", "where s = ':x' and t = ?", {"y"}},
      {"where \"c:x\" = :c", "where \"c:x\" = ?", {"c"}},
      {"where [a:b] = :c1)", "where [a:b] = ?)", {"c1"}},
      {"where a = 'it''s' and b = :b", "where a = 'it''s' and b = ?", {"b"}},
      {"select a::b from t", "select a:b from t", {}},
      {"x = :", "x = :", {}},
      {"x = :a + :a", "x = ? + ?", {"a", "a"}},
      {"x = :\"my p\" or y=:z_1", "x = ? or y=?", {"my p", "z_1"}},
      {"x in (:a,:b)", "x in (?,?)", {"a", "b"}},
      {"no places at all", "no places at all", {}},
  };
  for (const Case& c : cases) {
    TParams params;
    EXPECT_EQ(params.ParseSQL(c.sql, true), c.parsed) << c.sql;
    // Fatal on purpose: the loop below runs to Count() and indexes the expected names, so a
    // surplus parameter would read past their end.
    ASSERT_EQ(params.Count(), static_cast<int>(c.names.size())) << c.sql;
    for (int i = 0; i < params.Count(); ++i) EXPECT_EQ(params[i].Name, c.names[i]) << c.sql;
  }
}

TEST(ParseSql, GbkNamesAndTextStayWhole) {
  // 编号 as a name; a trail byte equal to ':' or '\'' never starts a place or a quote.
  static const std::string sql = Gbk("select * from 表 where 编号=:编号 and 名称='乙:'");
  static const std::string parsed = Gbk("select * from 表 where 编号=? and 名称='乙:'");
  TParams params;
  EXPECT_EQ(params.ParseSQL(sql, true), parsed);
  ASSERT_EQ(params.Count(), 1);
  EXPECT_EQ(params[0].Name, Gbk("编号"));
  // "丄" is 81 41: its trail byte must not be read as a name ending.
  const std::string trail = Gbk("x=:a丄b");
  TParams more;
  EXPECT_EQ(more.ParseSQL(trail, true), "x=?");
  EXPECT_EQ(more[0].Name, Gbk("a丄b"));
}

TEST(ParseSql, WithoutCreationOnlyTheTextChanges) {
  TParams params;
  EXPECT_EQ(params.ParseSQL("a=:a", false), "a=?");
  EXPECT_EQ(params.Count(), 0);
}

TEST(Params, StoredFormsAndSizes) {
  TParams params;
  params.CreateParam(ftUnknown, "s", ptInput).SetAsString("ab");
  params.CreateParam(ftUnknown, "i", ptInput).SetAsInteger(-2);
  params.CreateParam(ftUnknown, "b", ptInput).SetAsBoolean(true);
  params.CreateParam(ftUnknown, "d", ptInput).SetAsDate(45358);  // 2024-3-7
  // Two characters and the closing zero.
  EXPECT_EQ(params[0].GetDataSize(), 3);
  EXPECT_EQ(params[1].GetDataSize(), 4);
  EXPECT_EQ(params[2].GetDataSize(), 2);
  EXPECT_EQ(params[3].GetDataSize(), 4);
  uint8_t buffer[8] = {0xFF, 0xFF, 0xFF, 0xFF};
  params[0].GetData(buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), std::string("ab\0", 3));
  params[1].GetData(buffer);
  // -2 is FFFFFFFE in 32 bits, stored lowest byte first.
  EXPECT_EQ(buffer[0], 0xFE);
  EXPECT_EQ(buffer[3], 0xFF);
  int32_t day = 0;
  params[3].GetData(&day);
  // Days counted with 1 January of year 1 as day 1: 45358 + 693594 = 738952.
  EXPECT_EQ(day, 738952);
  // Created as "s", so the lookup ignores letter case.
  EXPECT_TRUE(params.FindParam("S"));
  try {
    params.ParamByName("q");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Parameter 'q' not found");
  }
}
