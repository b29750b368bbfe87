// The query component's parameters: ":name" places, the values sent with each run
// (blank texts as NULL, long texts as memos), values kept across a new text, and a
// master dataset supplying the values of parameters the program did not set.
#include <functional>

#include "engine/base/FieldTypes.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/sql/DataSetTexts.h"
#include "engine/sql/QueryParamValues.h"
#include "engine/sql/QueryTexts.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/sql/tests/QueryComponentFixture.h"
#include "platform/text/MessageFormat.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSource.h"

namespace korvel::test {
namespace {

using namespace platform;

class QueryParamsTest : public QueryComponentTest {
 protected:
  // How many data records `condition` on the parameter :p with the value `bind`
  // gives sets passes: all three or none.
  size_t RowsWhere(const std::string& condition, const std::function<void(TParam&)>& bind) {
    TKORVELQuery& query = NewQuery("Select * From Data Where " + condition);
    bind(query.ParamByName("p"));
    return Values(query, f.unit).size();
  }
};

TEST_P(QueryParamsTest, NamedPlacesTakeTheirValuesByName) {
  TKORVELQuery& query = NewQuery(Gbk("Select * From TB Where 编号 >= :low And 编号 <= :high Order By 编号"));
  ASSERT_EQ(query.Params().Count(), 2);
  query.ParamByName("high").SetAsInteger(3);
  query.ParamByName("LOW").SetAsInteger(2);
  EXPECT_EQ(Values(query, f.number), (std::vector<std::string>{"2", "3"}));
  query.Close();
  query.ParamByName("low").SetAsInteger(1);
  EXPECT_EQ(Values(query, f.number), (std::vector<std::string>{"1", "2", "3"}));

  // A GBK name, and a place inside quotes that is text.
  TKORVELQuery& named = NewQuery(Gbk("Select * From Data Where 编号 = :编号 And 单位 <> ':x'"));
  ASSERT_EQ(named.Params().Count(), 1);
  named.ParamByName(f.number).SetAsInteger(3);
  EXPECT_EQ(Values(named, f.unit), (std::vector<std::string>{"c"}));
}

TEST_P(QueryParamsTest, ValuesOfEquallyNamedParametersSurviveANewText) {
  TKORVELQuery& query = NewQuery(Gbk("Select * From Data Where 编号 = :a"));
  query.ParamByName("a").SetAsInteger(2);
  query.SetSQL(Gbk("Select * From Data Where 编号 = :a Or 编号 = :b Order By 编号"));
  ASSERT_EQ(query.Params().Count(), 2);
  EXPECT_EQ(query.ParamByName("a").Value().AsInteger(), 2);
  EXPECT_EQ(RaisedMessage([&] { query.Open(); }), FormatMessage(qrytext::kNoParameterValue, {"b"}));
  EXPECT_FALSE(query.Active());

  TParams given;
  given.CreateParam(ftInteger, "B", ptInput).SetAsInteger(3);
  given.CreateParam(ftInteger, "unknown", ptInput).SetAsInteger(9);
  query.SetParams(given);
  EXPECT_EQ(query.Params().Count(), 2);
  EXPECT_EQ(Values(query, f.unit), (std::vector<std::string>{"b", "c"}));
}

TEST_P(QueryParamsTest, WithoutParamCheckTheTextGoesAsWritten) {
  TKORVELQuery& query = NewQuery("");
  query.SetParamCheck(false);
  query.SetSQL("Select * From Data Where 1 = :n");
  EXPECT_EQ(query.Params().Count(), 0);
  EXPECT_THROW(query.Open(), EDatabaseError);
}

// Each type's value reaches the engine in its stored form.
TEST_P(QueryParamsTest, TypedValuesArriveAsSet) {
  struct Case {
    std::string what;
    std::string constant;
    std::function<void(TParam&)> bind;
  };
  const std::vector<Case> cases = {
      {"integer", "70000", [](TParam& p) { p.SetAsInteger(70000); }},
      {"smallint", "-5", [](TParam& p) { p.SetAsInteger(-5); p.DataType = ftSmallint; }},
      {"word", "65535", [](TParam& p) { p.SetAsInteger(65535); p.DataType = ftWord; }},
      {"largeint", "5", [](TParam& p) { p.SetValue(Variant(int64_t{5})); p.DataType = ftLargeint; }},
      {"float", "2.5", [](TParam& p) { p.SetAsFloat(2.5); }},
      {"currency", "1.25", [](TParam& p) { p.SetAsCurrency(12500); }},
      {"bcd", "1.25", [](TParam& p) { p.SetAsCurrency(12500); p.DataType = ftBCD; }},
      {"boolean", "TRUE", [](TParam& p) { p.SetAsBoolean(true); }},
      {"date", "CAST('2020-01-02' AS DATE)", [](TParam& p) { p.SetAsDate(43832); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowsWhere(":p = " + c.constant, c.bind), 3u);
    EXPECT_EQ(RowsWhere(":p <> " + c.constant, c.bind), 0u);
  }
}

// Blank texts arrive as NULL; other texts lose their trailing blanks.
TEST_P(QueryParamsTest, TextValuesLoseTrailingBlanksAndBlankOnesArriveNull) {
  struct Case {
    std::string value;
    std::string condition;
    size_t rows;
  };
  const std::vector<Case> cases = {
      {"", ":p Is Null", 3},          {"   ", ":p Is Null", 3},    {"a", ":p Is Null", 0},
      {"ab  ", ":p = 'ab'", 3},       {" a", ":p = ' a'", 3},      {Gbk("甲 "), Gbk(":p = '甲'"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.value + "' " + c.condition);
    EXPECT_EQ(RowsWhere(c.condition, [&](TParam& p) { p.SetAsString(c.value); }), c.rows);
  }
}

// A text of 251 bytes and more no longer fits a value slot: it travels as a memo and
// arrives whole, as a memo value does.
TEST_P(QueryParamsTest, LongTextsArriveWhole) {
  const std::string q250(250, 'q');
  struct Case {
    std::string text;
    TFieldType type;
    std::string condition;
    size_t rows;
  };
  const std::vector<Case> cases = {
      {std::string(249, 'q') + "z", ftString, "Substring(:p From 250 For 1) = 'z'", 3},
      {q250 + "z", ftString, "Substring(:p From 251 For 1) = 'z'", 3},
      {q250 + "z", ftString, "Substring(:p From 251 For 1) = 'q'", 0},
      {q250 + "z", ftString, ":p Like '" + q250 + "z'", 3},
      {std::string(999, 'q') + "z", ftString, "Substring(:p From 1000 For 1) = 'z'", 3},
      {std::string(999, 'q') + "z", ftString, ":p Like '%qz'", 3},
      {"memo", ftMemo, ":p Like 'memo'", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " " + c.condition.substr(0, 40));
    EXPECT_EQ(RowsWhere(c.condition, [&](TParam& p) { c.type == ftMemo ? p.SetAsMemo(c.text) : p.SetAsString(c.text); }),
              c.rows);
  }
}

// The value buffer and descriptors built for a statement that needs no tables.
class QueryParamValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeExpTokenStack();
    statement = std::make_unique<TQueryStatement>(directory);
  }
  void TearDown() override {
    statement.reset();
    FinalizeExpTokenStack();
  }
  TQueryParamValues Build() { return BuildQueryParamValues(params, *statement, nullptr); }

  TParams params;
  TDataSession session;
  TDataDirectory directory{session, "DB", "C:\\data\\"};
  std::unique_ptr<TQueryStatement> statement;
};

TEST_F(QueryParamValuesTest, SlotsFollowEachOtherWithTheirTypesSizesAndPresence) {
  params.CreateParam(ftInteger, "i", ptInput).SetAsInteger(-2);
  params.CreateParam(ftString, "s", ptInput).SetAsString("ab ");
  params.CreateParam(ftString, "long", ptInput).SetAsString(std::string(251, 'q'));
  TParam& money = params.CreateParam(ftBCD, "money", ptInput);
  money.SetAsCurrency(12345);
  money.DataType = ftBCD;
  params.CreateParam(ftMemo, "memo", ptInput).SetAsMemo("text");
  params.CreateParam(ftInteger, "none", ptInput);
  const TQueryParamValues values = Build();
  struct Expected {
    uint8_t type, subType, size, scale;
    uint16_t offset;
    uint8_t present;
  };
  const std::vector<Expected> expected = {
      {edtInteger, 0, 4, 0, 0, 1},  {edtString, 0, 4, 0, 5, 1},  {edtBlob, 22, 8, 0, 10, 1},
      {edtBCD, 0, 34, 4, 19, 1},    {edtBlob, 22, 8, 0, 54, 1},  {edtInteger, 0, 4, 0, 63, 0},
  };
  ASSERT_EQ(values.Descriptors.size(), expected.size());
  EXPECT_EQ(values.Buffer.size(), 68u);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TFieldDescriptor& d = values.Descriptors[i];
    EXPECT_EQ(d.FieldNo, i + 1);
    EXPECT_EQ(d.Name, params[static_cast<int>(i)].Name);
    EXPECT_EQ(d.FieldType, expected[i].type);
    EXPECT_EQ(d.SubType, expected[i].subType);
    EXPECT_EQ(d.PhysicalSize, expected[i].size);
    EXPECT_EQ(d.PhysicalScale, expected[i].scale);
    EXPECT_EQ(d.Offset, expected[i].offset);
    EXPECT_EQ(values.Buffer[d.Offset], expected[i].present);
  }
  // The string slot holds the text without its trailing blank; the long text's slot
  // its length and the handle of its bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&values.Buffer[6])), "ab");
  EXPECT_EQ(values.Buffer[11] | values.Buffer[12] << 8, 251);
  EXPECT_EQ(values.Buffer[15], 1);
}

// A type whose stored form is longer than its data size says keeps to its slot.
TEST_F(QueryParamValuesTest, AValueNeverWritesPastItsSlot) {
  TParam& wide = params.CreateParam(ftWideString, "w", ptInput);
  wide.SetAsString("a text longer than its slot");
  wide.DataType = ftWideString;
  params.CreateParam(ftInteger, "i", ptInput).SetAsInteger(7);
  const TQueryParamValues values = Build();
  ASSERT_EQ(values.Descriptors.size(), 2u);
  const uint16_t at = values.Descriptors[1].Offset;
  ASSERT_EQ(values.Buffer.size(), at + 5u);
  EXPECT_EQ(values.Buffer[at], 1);
  EXPECT_EQ(values.Buffer[at + 1], 7);
}

// Slots past the reach of a 16-bit offset are refused, not read from another place.
TEST_F(QueryParamValuesTest, SlotsPastASixteenBitOffsetAreRefused) {
  for (int i = 0; i < 300; ++i) params.CreateParam(ftString, std::string("p").append(std::to_string(i)), ptInput).SetAsString(std::string(250, 'x'));
  EXPECT_EQ(RaisedCode([&] { Build(); }), 9985);
}

// --- A master dataset supplying the values ----------------------------------------------

class QueryMasterTest : public QueryComponentTest {
 protected:
  void SetUp() override {
    QueryComponentTest::SetUp();
    master = &NewTable("tb");
    source.SetDataSet(master);
    master->Open();
  }
  void TearDown() override {
    queries.clear();
    source.SetDataSet(nullptr);
    QueryComponentTest::TearDown();
  }

  // A query on the data table for the master's 编号.
  TKORVELQuery& DetailQuery() {
    TKORVELQuery& query = NewQuery(Gbk("Select * From Data Where 编号 = :编号"));
    query.SetDataSource(&source);
    query.Open();
    return query;
  }

  TKORVELTable* master = nullptr;
  TDataSource source;
};

TEST_P(QueryMasterTest, TheQueryFollowsTheMastersRecord) {
  TKORVELQuery& query = DetailQuery();
  std::vector<std::string> seen;
  for (; !master->Eof(); master->Next()) {
    seen.push_back(query.Eof() ? "-" : query.FieldByName(f.unit)->AsString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "-"}));
  master->First();
  EXPECT_EQ(query.FieldByName(f.unit)->AsString(), "a");
  EXPECT_FALSE(query.ParamByName(f.number).Bound);

  // A closed master leaves the query as it is.
  master->Close();
  EXPECT_TRUE(query.Active());
  EXPECT_EQ(query.FieldByName(f.unit)->AsString(), "a");
}

TEST_P(QueryMasterTest, AValueTheProgramSetIsKept) {
  TKORVELQuery& query = NewQuery(Gbk("Select * From Data Where 编号 = :编号"));
  query.SetDataSource(&source);
  query.ParamByName(f.number).SetAsInteger(3);
  query.Open();
  master->Next();
  EXPECT_EQ(Values(query, f.unit), (std::vector<std::string>{"c"}));
}

TEST_P(QueryMasterTest, LinkFieldsAndRefusals) {
  TKORVELQuery& query = DetailQuery();
  std::vector<TField*> masterFields;
  std::vector<TField*> detailFields;
  query.GetDetailLinkFields(masterFields, detailFields);
  EXPECT_EQ(masterFields, (std::vector<TField*>{master->FieldByName(f.number)}));
  EXPECT_EQ(detailFields, (std::vector<TField*>{query.FieldByName(f.number)}));

  // A parameter the master has no field for.
  TKORVELQuery& unknown = NewQuery("Select * From Data Where 1 = :nosuch");
  unknown.SetDataSource(&source);
  EXPECT_EQ(RaisedMessage([&] { unknown.Open(); }), FormatMessage(dbtext::kFieldNotFound, {"nosuch"}));

  // The query's own source cannot be its master.
  TDataSource own;
  own.SetDataSet(&query);
  EXPECT_EQ(RaisedMessage([&] { query.SetDataSource(&own); }), dbtext::kCircularDataLink);
  own.SetDataSet(nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothReleases, QueryParamsTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);
INSTANTIATE_TEST_SUITE_P(BothReleases, QueryMasterTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
