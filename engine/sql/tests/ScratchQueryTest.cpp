/*
 * Prints what parameterised and editable queries do instead of asserting it, so the outcome is
 * read from the output. A first loop binds one parameter per query in several types, and a second
 * edits a row through a live and a non-live result.
 */
#include "engine/sql/tests/QueryComponentFixture.h"
#include "platform/dataset/DatabaseError.h"
namespace korvel::test {
namespace {
using namespace platform;
class Scratch : public QueryComponentTest {};
TEST_P(Scratch, Types) {
  struct C { std::string cond; std::function<void(TParam&)> bind; };
  // Currency counts ten-thousandths, so 12500 is 1.25; day 43832 counted from 1899-12-30 is
  // 2020-01-02. DataType is assigned last, so it is the type in force at Open.
  std::vector<C> cs = {
    {":p = 5", [](TParam& p){ p.SetAsInteger(5); }},
    {":p = 2.5", [](TParam& p){ p.SetAsFloat(2.5); }},
    {":p = 1.25", [](TParam& p){ p.SetAsCurrency(12500); p.DataType = ftBCD; }},
    {":p = 1.25", [](TParam& p){ p.SetAsCurrency(12500); }},
    {":p = TRUE", [](TParam& p){ p.SetAsBoolean(true); }},
    {":p = CAST('2020-01-02' AS DATE)", [](TParam& p){ p.SetAsDate(43832); }},
    {":p = 70000", [](TParam& p){ p.SetValue(Variant(70000)); p.DataType = ftInteger; }},
    {":p = 5", [](TParam& p){ p.SetValue(Variant(5)); p.DataType = ftSmallint; }},
    {":p = 5", [](TParam& p){ p.SetValue(Variant(5)); p.DataType = ftWord; }},
    {":p = 5", [](TParam& p){ p.SetValue(Variant(int64_t(5))); p.DataType = ftLargeint; }},
  };
  for (auto& c : cs) {
    // The condition names no column, so a match counts all rows of Data and a mismatch gives 0.
    TKORVELQuery& q = NewQuery("Select * From Data Where " + c.cond);
    c.bind(q.ParamByName("p"));
    try { q.Open(); int n = 0; for (q.First(); !q.Eof(); q.Next()) ++n; printf("%s -> %d\n", c.cond.c_str(), n); }
    catch (const std::exception& e) { printf("%s -> ERR %s\n", c.cond.c_str(), e.what()); }
  }
  for (bool live : {true, false}) {
    TKORVELQuery& q = NewQuery(Gbk("Select * From Data Where 编号=2"));
    q.SetRequestLive(live);
    q.Open();
    printf("live %d readonly %d canmodify %d\n", live, q.ReadOnly(), q.CanModify());
    // Catching here lets Close and the next pass run after a refused edit.
    try { q.Edit(); q.FieldByName(f.unit)->SetAsString("bb"); q.Post(); printf("posted\n"); } catch (const std::exception& e) { printf("ERR %s\n", e.what()); }
    q.Close();
  }
  auto u = DataUnits(); for (auto& x : u) printf("%s ", x.c_str()); printf("\n");
}
INSTANTIATE_TEST_SUITE_P(R, Scratch, ::testing::Values(EngineRelease::R312));
}
}
