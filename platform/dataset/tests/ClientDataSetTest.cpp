// The client dataset's own rows: fetched from a provider, ordered by IndexFieldNames,
// filtered by a filter text, found by Locate and bookmarks, with calculated fields.

#include "platform/dataset/TClientDataSet.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TDataSetProvider.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"
#include "platform/text/WinLocale.h"

namespace platform {
namespace {

struct Row {
  int id;
  std::optional<std::string> name;
  std::optional<int> n;
};

// A source table of random rows (names from a few GBK and ASCII texts, some null).
class ClientDataSetRows : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(2052);
    const std::vector<std::string> names = {Gbk("张三"), Gbk("李四"), Gbk("王五"), "abc", "Abc", "b", "", Gbk("阿")};
    source.FieldDefs().Add("id", ftInteger);
    source.FieldDefs().Add("name", ftString, 20);
    source.FieldDefs().Add("n", ftInteger);
    source.Open();
    for (int id = 1; id <= 300; ++id) {
      Row row{id, std::nullopt, std::nullopt};
      if (random() % 6) row.name = names[random() % names.size()];
      if (random() % 6) row.n = static_cast<int>(random() % 40) - 20;
      source.Append();
      source.FieldByName("id")->SetAsInteger(id);
      if (row.name) source.FieldByName("name")->SetAsString(*row.name);
      if (row.n) source.FieldByName("n")->SetAsInteger(*row.n);
      source.Post();
      rows.push_back(row);
    }
    provider.SetDataSet(&source);
    client.SetProvider(&provider);
  }

  std::vector<int> ClientIds() {
    std::vector<int> ids;
    for (client.First(); !client.Eof(); client.Next()) ids.push_back(client.FieldByName("id")->AsInteger());
    return ids;
  }

  TMemTable source;
  TDataSetProvider provider;
  TClientDataSet client;
  std::vector<Row> rows;
};

TEST_F(ClientDataSetRows, IndexFieldNamesOrderAsAStableSortDoes) {
  client.Open();
  const std::vector<std::pair<const char*, std::function<int(const Row&, const Row&)>>> orders = {
      {"name", [](const Row& a, const Row& b) {
         if (!a.name || !b.name) return a.name ? 1 : (b.name ? -1 : 0);
         return CompareDataSetTexts(*a.name, *b.name);
       }},
      {"n;name", [](const Row& a, const Row& b) {
         if (a.n != b.n) {
           if (!a.n || !b.n) return a.n ? 1 : -1;
           return *a.n < *b.n ? -1 : 1;
         }
         if (!a.name || !b.name) return a.name ? 1 : (b.name ? -1 : 0);
         return CompareDataSetTexts(*a.name, *b.name);
       }},
  };
  for (const auto& [names, compare] : orders) {
    SCOPED_TRACE(names);
    std::vector<Row> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Row& a, const Row& b) { return compare(a, b) < 0; });
    std::vector<int> expected;
    for (const Row& row : sorted) expected.push_back(row.id);
    client.SetIndexFieldNames(names);
    EXPECT_EQ(ClientIds(), expected);
  }
}

// The order of texts the locale comparison finds equal though they differ (a symbol it
// ignores), of ties, of empty and null texts, of mixed GBK and ASCII and of bytes GBK
// does not define: the same stable order as a sort comparing the texts themselves.
// Texts of digits alone are compared by their bytes: that must be the order the
// locale itself gives them, and the order of their sort keys.
TEST(ClientDataSetTextOrder, DigitTextsCompareAsTheLocaleOrdersThem) {
  const std::vector<std::string> texts = {"", "0", "00", "01", "1", "10", "19200201", "19200131", "9",
                                          "090", "123456789", "1234567890", "2", "20", "199", "1990"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE("'" + a + "' against '" + b + "'");
      const int locale = CompareStringLocale(2052, 0, a, b);
      EXPECT_EQ(CompareDataSetTexts(a, b), locale);
      const int keys = DataSetTextSortKey(a).compare(DataSetTextSortKey(b));
      EXPECT_EQ(keys < 0 ? -1 : (keys > 0 ? 1 : 0), locale);
    }
  }
}

TEST(ClientDataSetTextOrder, IndexFieldNamesOrderTextsAsTheirComparisonDoes) {
  const std::vector<std::optional<std::string>> names = {
      Gbk("张三"), "a-b", std::nullopt, "ab", "", Gbk("张三"), "AB", "a b", std::string("\x81", 1), Gbk("阿"),
      "abc" + Gbk("张"), std::nullopt, "Ab", "ab", "", Gbk("丌"), Gbk("中"), "10", "9", Gbk("张三") + "1", "a-b"};
  TMemTable source;
  source.FieldDefs().Add("id", ftInteger);
  source.FieldDefs().Add("name", ftString, 20);
  source.Open();
  std::vector<int> ids;
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < names.size(); ++i) {
      const int id = round * 100 + static_cast<int>(i);
      source.Append();
      source.FieldByName("id")->SetAsInteger(id);
      if (names[i]) source.FieldByName("name")->SetAsString(*names[i]);
      source.Post();
      ids.push_back(id);
    }
  }
  auto nameOf = [&](int id) { return names[static_cast<size_t>(id % 100)]; };
  std::vector<int> expected = ids;
  std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
    const auto a = nameOf(x), b = nameOf(y);
    if (!a || !b) return !a && b;
    return CompareDataSetTexts(*a, *b) < 0;
  });
  TDataSetProvider provider;
  provider.SetDataSet(&source);
  TClientDataSet client;
  client.SetProvider(&provider);
  client.SetIndexFieldNames("name");
  client.Open();
  std::vector<int> shown;
  for (client.First(); !client.Eof(); client.Next()) shown.push_back(client.FieldByName("id")->AsInteger());
  EXPECT_EQ(shown, expected);
}

// A register's order: a text, then a number breaking its ties (and a float, which the
// sort compares as a value, not through a key of its own). Each row's fields make one
// key that is compared byte by byte; the order must be the comparison's own, where a
// text is the start of another (张三 and 张三1, with the numbers after them telling
// otherwise), texts the locale finds equal though their bytes differ (a-b and ab), empty
// and null texts and numbers, the extreme whole numbers, mixed GBK and ASCII, and a byte
// GBK does not define.
TEST(ClientDataSetTextOrder, ATextThenANumberOrderAsTheirComparisonsDo) {
  const std::vector<std::optional<std::string>> names = {
      Gbk("张三"), Gbk("张三") + "1", "a-b", "ab", std::nullopt, "", "AB", "a b", std::string("\x81", 1), Gbk("阿"),
      "abc" + Gbk("张"), "10", "9", Gbk("中"), Gbk("张三 "), "z"};
  const std::vector<std::optional<int64_t>> numbers = {5, -1, std::nullopt, 0, INT64_MIN, INT64_MAX, 1, -5};
  struct Source {
    int id;
    std::optional<std::string> name;
    std::optional<int64_t> n;
    double f;
  };
  std::vector<Source> rows;
  TMemTable source;
  source.FieldDefs().Add("id", ftInteger);
  source.FieldDefs().Add("name", ftString, 20);
  source.FieldDefs().Add("n", ftLargeint);
  source.FieldDefs().Add("f", ftFloat);
  source.Open();
  std::mt19937 random(936);
  for (int id = 0; id < 400; ++id) {
    const Source row{id, names[random() % names.size()], numbers[random() % numbers.size()],
                     static_cast<double>(random() % 7) / 4 - 0.5};
    source.Append();
    source.FieldByName("id")->SetAsInteger(id);
    if (row.name) source.FieldByName("name")->SetAsString(*row.name);
    if (row.n) source.FieldByName("n")->SetAsLargeInt(*row.n);
    source.FieldByName("f")->SetAsFloat(row.f);
    source.Post();
    rows.push_back(row);
  }
  TDataSetProvider provider;
  provider.SetDataSet(&source);
  TClientDataSet client;
  client.SetProvider(&provider);
  client.Open();
  auto names3 = [](const Source& a, const Source& b) {
    if (!a.name || !b.name) return a.name ? 1 : (b.name ? -1 : 0);
    return CompareDataSetTexts(*a.name, *b.name);
  };
  auto numbers3 = [](const Source& a, const Source& b) {
    if (!a.n || !b.n) return a.n ? 1 : (b.n ? -1 : 0);
    return *a.n < *b.n ? -1 : (*a.n > *b.n ? 1 : 0);
  };
  auto floats3 = [](const Source& a, const Source& b) { return a.f < b.f ? -1 : (a.f > b.f ? 1 : 0); };
  const std::vector<std::pair<const char*, std::vector<std::function<int(const Source&, const Source&)>>>> orders = {
      {"name;n", {names3, numbers3}},
      {"n;name", {numbers3, names3}},
      {"name;f;n", {names3, floats3, numbers3}},
  };
  for (const auto& [fieldNames, compares] : orders) {
    SCOPED_TRACE(fieldNames);
    std::vector<Source> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Source& a, const Source& b) {
      for (const auto& compare : compares)
        if (const int order = compare(a, b)) return order < 0;
      return false;
    });
    std::vector<int> expected;
    for (const Source& row : sorted) expected.push_back(row.id);
    client.SetIndexFieldNames(fieldNames);
    std::vector<int> shown;
    for (client.First(); !client.Eof(); client.Next()) shown.push_back(client.FieldByName("id")->AsInteger());
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(ClientDataSetRows, PostedRowsKeepTheirPlaceInTheIndexAndStayCurrent) {
  client.SetIndexFieldNames("n;id");
  client.Open();
  client.Last();
  client.Edit();
  client.FieldByName("n")->SetAsInteger(-100);
  client.Post();
  EXPECT_EQ(client.FieldByName("n")->AsInteger(), -100);
  EXPECT_EQ(client.RecNo(), 1 + static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return !r.n; })));
}

TEST_F(ClientDataSetRows, FiltersAcceptWhatThePredicateAccepts) {
  client.Open();
  const std::string zhang = Gbk("张三");
  const std::vector<std::pair<std::string, std::function<bool(const Row&)>>> filters = {
      {"n > 5", [](const Row& r) { return r.n && *r.n > 5; }},
      {"n >= -3 and n <= 3", [](const Row& r) { return r.n && *r.n >= -3 && *r.n <= 3; }},
      {"name = '" + zhang + "' or n = 0", [&](const Row& r) { return (r.name && *r.name == zhang) || (r.n && *r.n == 0); }},
      {"not (n < 0) and name is not null", [](const Row& r) { return !(r.n && *r.n < 0) && r.name; }},
      {"name is null", [](const Row& r) { return !r.name; }},
      {"[name] <> 'abc'", [](const Row& r) { return r.name && *r.name != "abc"; }},
      {"name < 'b'", [](const Row& r) { return r.name && CompareDataSetTexts(*r.name, "b") < 0; }},
      {"(n = 1 or n = 2) and not name = ''", [](const Row& r) { return r.n && (*r.n == 1 || *r.n == 2) && !(r.name && r.name->empty()); }},
  };
  for (const auto& [text, accepts] : filters) {
    SCOPED_TRACE(text);
    client.SetFilterText(text);
    client.SetFiltered(true);
    std::vector<int> expected;
    for (const Row& row : rows)
      if (accepts(row)) expected.push_back(row.id);
    EXPECT_EQ(ClientIds(), expected);
    EXPECT_EQ(client.RecordCount(), static_cast<int>(expected.size()));
  }
  client.SetFiltered(false);
  EXPECT_EQ(client.RecordCount(), 300);
  for (const char* bad : {"n >", "(n = 1", "n = 'x", "n ! 3"}) EXPECT_THROW(client.SetFilterText(bad), EDatabaseError) << bad;
}

// A filter text has only its own fields read for each record; a handler the program
// sets in its place reads every field as stored.
TEST_F(ClientDataSetRows, AHandlerSetAfterAFilterTextReadsEveryField) {
  client.Open();
  client.SetFilterText("n > 5");
  client.SetFiltered(true);
  client.SetOnFilterRecord([](TDataSet& data, bool& accept) { accept = data.FieldByName("name")->AsString() == "b"; });
  std::vector<int> expected;
  for (const Row& row : rows)
    if (row.name && *row.name == "b") expected.push_back(row.id);
  EXPECT_EQ(ClientIds(), expected);
  EXPECT_EQ(client.RecordCount(), static_cast<int>(expected.size()));
}

// A filter reads a field only when its evaluation reaches it: a name the dataset lacks
// is refused then, not before the first record is tested.
TEST_F(ClientDataSetRows, AnUnknownFieldIsRefusedOnlyWhereTheFilterReachesIt) {
  client.Open();
  client.SetFilterText("id > 0 or nope = 1");
  client.SetFiltered(true);
  EXPECT_EQ(client.RecordCount(), 300);
  client.SetFilterText("id < 0 and nope = 1");
  EXPECT_EQ(client.RecordCount(), 0);
  EXPECT_THROW(client.SetFilterText("id < 0 or nope = 1"), EDatabaseError);
}

TEST_F(ClientDataSetRows, LocateBookmarksAndCalculatedFields) {
  auto* id = new TIntegerField(&client);
  id->SetFieldName("id");
  id->SetDataSet(&client);
  auto* twice = new TIntegerField(&client);
  twice->SetFieldName("twice");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(&client);
  client.OnCalcFields = [](TDataSet& d) { d.FieldByName("twice")->SetAsInteger(2 * d.FieldByName("id")->AsInteger()); };
  client.Open();
  ASSERT_TRUE(client.Locate("id", Variant(150), {}));
  EXPECT_EQ(client.FieldByName("twice")->AsInteger(), 300);
  const TBookmark mark = client.GetBookmark();
  client.SetIndexFieldNames("id");
  client.First();
  client.GotoBookmark(mark);
  EXPECT_EQ(client.FieldByName("id")->AsInteger(), 150);
  EXPECT_FALSE(client.Locate("id", Variant(999), {}));
  EXPECT_EQ(client.FieldByName("id")->AsInteger(), 150);
}

}  // namespace
}  // namespace platform
