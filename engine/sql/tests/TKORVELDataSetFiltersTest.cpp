// Filters of the dataset: the statistics program's filter texts against a predicate,
// switching filters on and off, the callback filter, and the find operations.
#include <functional>

#include "engine/sql/tests/DataSetFixture.h"
#include "platform/errors/ApplicationException.h"
#include "platform/text/Gbk.h"

namespace korvel::test {
namespace {

using namespace platform;
using korvel::testing::RaisedCode;

// A unit row: Id, 编号, 归口, 用户名, 选择标志.
struct Unit {
  // Runs from 1 to 40 without gaps and is the primary key, so the table's default order is the
  // order of Units().
  int32_t id;
  // Repeats across units (id % 9), which is why the index on it is not unique.
  int32_t number;
  int32_t group;
  std::string user;
  bool selected;
};

// Computes the rows from the id alone, so the table filled in SetUp and the lists from Expected
// always agree. Unit 7, for example, has number 7, group 1, user Ab (7 % 5 = 2) and is not
// selected (7 % 4 = 3).
std::vector<Unit> Units() {
  // Three spellings of the same two letters reveal a comparison that wrongly ignores case, and ABC
  // one that matches on a prefix.
  const char* users[] = {"AB", "ab", "Ab", "ABC", "x"};
  std::vector<Unit> units;
  for (int32_t id = 1; id <= 40; ++id)
    units.push_back({id, id % 9, id % 3, users[id % 5], id % 4 == 1});
  return units;
}

// Gives each test a table Units with 40 known rows and the matching lists of ids computed in plain
// C++. A filter is right when the ids read from the dataset equal the ids the predicate selects.
class DataSetFiltersTest : public DataSetTest {
 protected:
  // The base SetUp has to run first, since MakeTable and OpenDataSet come from that fixture. Field
  // and table names in Chinese go through Gbk, as the filter texts do, so that both sides use the
  // same bytes.
  void SetUp() override {
    DataSetTest::SetUp();
    TTableDefinition definition;
    TFieldDescriptor flag;
    flag.Name = Gbk("选择标志");
    flag.FieldType = edtBoolean;
    definition.Fields = LayFields({IntegerField("Id"), IntegerField(Gbk("编号").c_str()),
                                   IntegerField(Gbk("归口").c_str()), StringField(Gbk("用户名").c_str(), 10), flag});
    // Index fields are numbered from 1: {1} is Id and {2} the number. The last argument is true
    // for the unique primary key and false for the index on repeating numbers.
    definition.PrimaryIndex = IndexOn(definition.Fields, "", {1}, true);
    definition.SecondaryIndexes.push_back(IndexOn(definition.Fields, "ByNumber", {2}, false));
    MakeTable("Units", definition);
    TestDataSet& dataSet = OpenDataSet("Units");
    for (const Unit& unit : Units()) {
      dataSet.Append();
      dataSet.FieldByName("Id")->SetAsInteger(unit.id);
      dataSet.FieldByName(Gbk("编号"))->SetAsInteger(unit.number);
      dataSet.FieldByName(Gbk("归口"))->SetAsInteger(unit.group);
      dataSet.FieldByName(Gbk("用户名"))->SetAsString(unit.user);
      dataSet.FieldByName(Gbk("选择标志"))->SetAsBoolean(unit.selected);
      dataSet.Post();
    }
    // The filling dataset is closed, and each test opens its own with no filter or position left
    // over.
    dataSet.Close();
  }

  // Returns the ids as strings in ascending order, the form Column gives for Id in primary order,
  // so the two lists compare directly.
  static std::vector<std::string> Expected(const std::function<bool(const Unit&)>& predicate) {
    std::vector<std::string> ids;
    for (const Unit& unit : Units())
      if (predicate(unit)) ids.push_back(std::to_string(unit.id));
    return ids;
  }
  static std::vector<std::string> AllIds() {
    return Expected([](const Unit&) { return true; });
  }
};

// Runs each filter text in the primary order and through ByNumber, because a filter must select
// the same rows whichever index the cursor walks.
TEST_P(DataSetFiltersTest, StatisticsProgramFiltersGiveThePredicatesRows) {
  struct Case {
    const char* filter;
    std::function<bool(const Unit&)> predicate;
  };
  const Case cases[] = {
      {"编号=7", [](const Unit& u) { return u.number == 7; }},
      {"(归口<>0) and (编号=7)", [](const Unit& u) { return u.group != 0 && u.number == 7; }},
      {"用户名=\"AB\" or 用户名=\"ab\"", [](const Unit& u) { return u.user == "AB" || u.user == "ab"; }},
      {"选择标志", [](const Unit& u) { return u.selected; }},
  };
  for (const char* order : {"", "ByNumber"}) {
    TestDataSet& dataSet = OpenDataSet("Units", order);
    for (const Case& c : cases) {
      dataSet.SetFilterText(Gbk(c.filter));
      dataSet.SetFiltered(true);
      std::vector<std::string> ids = Column(dataSet, "Id");
      // ByNumber delivers the ids sorted by number, so they are put back in id order. The
      // comparison goes through stoi because as text 10 would sort before 2.
      std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
      EXPECT_EQ(ids, Expected(c.predicate)) << c.filter << " in order '" << order << "'";
      // Switching off must bring all 40 rows back; it also means that the next text is set on an
      // unfiltered dataset.
      dataSet.SetFiltered(false);
      EXPECT_EQ(dataSet.RecordCount(), 40);
    }
  }
}

// Filter text and the Filtered switch are independent: a text set while the switch is off changes
// nothing, and takes effect when the switch goes on.
TEST_P(DataSetFiltersTest, FilterChangedWhileUnfilteredActsOnlyWhenFiltered) {
  TestDataSet& dataSet = OpenDataSet("Units");
  dataSet.SetFilterText(Gbk("编号=7"));
  EXPECT_EQ(Column(dataSet, "Id"), AllIds());
  EXPECT_TRUE(dataSet.IsSequenced());
  dataSet.SetFiltered(true);
  EXPECT_EQ(Column(dataSet, "Id"), Expected([](const Unit& u) { return u.number == 7; }));
  // Record numbers of a filtered view have gaps.
  EXPECT_FALSE(dataSet.IsSequenced());
  // A filter set before opening acts from the start.
  dataSet.Close();
  // Filtered stays on through Close, so this text limits the dataset as soon as it opens, without
  // another SetFiltered call.
  dataSet.SetFilterText(Gbk("归口=0"));
  dataSet.Open();
  EXPECT_EQ(Column(dataSet, "Id"), Expected([](const Unit& u) { return u.group == 0; }));
}

// Setting Filtered to the value it already has still moves to the first record. From the sixth
// record (MoveBy(5) from the first) the dataset must return to Id 1 with Bof set, so an early
// return for an unchanged value would break this test.
TEST_P(DataSetFiltersTest, SettingFilteredToItsValueMovesToTheFirstRecord) {
  TestDataSet& dataSet = OpenDataSet("Units");
  dataSet.MoveBy(5);
  dataSet.SetFiltered(false);
  EXPECT_EQ(dataSet.FieldByName("Id")->AsInteger(), 1);
  EXPECT_TRUE(dataSet.Bof());
}

// The find operations use the filter text while Filtered is off. Number 7 belongs to the ids 7,
// 16, 25 and 34, and the finds must visit those while the dataset keeps its 40 rows.
TEST_P(DataSetFiltersTest, FindNextFindsMatchingRecordsWithoutFilteringTheDataSet) {
  TestDataSet& dataSet = OpenDataSet("Units");
  dataSet.SetFilterText(Gbk("编号=7"));
  const std::vector<std::string> matches = Expected([](const Unit& u) { return u.number == 7; });
  ASSERT_TRUE(dataSet.FindFirst());
  EXPECT_EQ(dataSet.FieldByName("Id")->AsString(), matches[0]);
  ASSERT_TRUE(dataSet.FindNext());
  EXPECT_EQ(dataSet.FieldByName("Id")->AsString(), matches[1]);
  ASSERT_TRUE(dataSet.FindLast());
  EXPECT_EQ(dataSet.FieldByName("Id")->AsString(), matches.back());
  // There is no match after 34. The failed find must leave the dataset on that record, since the
  // Next below is expected to reach 35.
  EXPECT_FALSE(dataSet.FindNext());
  EXPECT_EQ(dataSet.RecordCount(), 40);
  // Plain movement ignores the filter text and goes to the neighbouring row, not to the next
  // match.
  dataSet.Next();
  EXPECT_EQ(dataSet.FieldByName("Id")->AsInteger(), std::stoi(matches.back()) + 1);
}

// First checks that the callback is idle until Filtered is on, then combines it with a text
// filter, then lets it throw. Of 10, 20, 30 and 40, group 1 leaves 10 and 40, since 20 % 3 = 2 and
// 30 % 3 = 0.
TEST_P(DataSetFiltersTest, CallbackFilterSeesEachRecordAndAFailingHandlerIsReported) {
  TestDataSet& dataSet = OpenDataSet("Units");
  dataSet.SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("Id")->AsInteger() % 10 == 0; });
  EXPECT_EQ(dataSet.RecordCount(), 40);
  dataSet.SetFiltered(true);
  EXPECT_EQ(Column(dataSet, "Id"), (std::vector<std::string>{"10", "20", "30", "40"}));
  // With the text filter as well, both must pass.
  dataSet.SetFilterText(Gbk("归口=1"));
  EXPECT_EQ(Column(dataSet, "Id"), (std::vector<std::string>{"10", "40"}));

  // Counts the exceptions handed to the application handler; a failing filter callback is reported
  // there and does not escape from the dataset call.
  int reported = 0;
  ApplicationExceptionHandler previous =
      SetApplicationExceptionHandler([&](const std::exception&) { ++reported; });
  // The text filter is removed first, so that the rows seen afterwards depend on the callback
  // alone.
  dataSet.SetFilterText("");
  dataSet.SetOnFilterRecord([](TDataSet& d, bool& accept) {
    // Throws before accept is assigned, so record 3 is decided by the value accept had on entry.
    if (d.FieldByName("Id")->AsInteger() == 3) throw std::runtime_error("handler failed");
    accept = d.FieldByName("Id")->AsInteger() <= 4;
  });
  // Restored before the test goes on, because the installed handler refers to the local counter
  // and must not outlive it.
  SetApplicationExceptionHandler(previous);
  // At least one and not exactly one: the callback may run more than once for a record. The count
  // is checked before Column reads anything, so setting the callback on a filtered dataset must
  // already evaluate records.
  EXPECT_GE(reported, 1);
  // Accept keeps its value (true) for the failing record.
  EXPECT_EQ(Column(dataSet, "Id"), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Filtered is still on, but with neither text nor callback nothing limits the rows.
  dataSet.SetOnFilterRecord(nullptr);
  EXPECT_EQ(dataSet.RecordCount(), 40);
}

// Tries two kinds of faulty text: an expression that breaks off, and a complete one that yields a
// number instead of a condition. Both must raise the same code and leave the previous text and the
// filtered rows as they were.
TEST_P(DataSetFiltersTest, FaultyFilterTextRaisesTheFilterErrorAndKeepsTheOldFilter) {
  TestDataSet& dataSet = OpenDataSet("Units");
  dataSet.SetFilterText(Gbk("编号=7"));
  dataSet.SetFiltered(true);
  EXPECT_EQ(RaisedCode([&] { dataSet.SetFilterText("Id +"); }), KORVEL_INVALIDFILTER);
  EXPECT_EQ(RaisedCode([&] { dataSet.SetFilterText("Id + 1"); }), KORVEL_INVALIDFILTER);
  EXPECT_EQ(dataSet.Filter(), Gbk("编号=7"));
  EXPECT_EQ(Column(dataSet, "Id"), Expected([](const Unit& u) { return u.number == 7; }));
}

// The exact comparison selects ab alone (ids 1, 6, 11 and so on). With the option set, AB and Ab
// join it, while ABC stays out because the comparison still covers the whole text.
TEST_P(DataSetFiltersTest, FilterOptionsMakeTextComparisonsIgnoreCase) {
  TestDataSet& dataSet = OpenDataSet("Units");
  dataSet.SetFilterText(Gbk("用户名=\"ab\""));
  dataSet.SetFiltered(true);
  EXPECT_EQ(Column(dataSet, "Id"), Expected([](const Unit& u) { return u.user == "ab"; }));
  // Changed while the filter is active, so the option has to take effect without the text being
  // set again.
  dataSet.SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(Column(dataSet, "Id"), Expected([](const Unit& u) { return u.user == "ab" || u.user == "AB" || u.user == "Ab"; }));
}

// Both engine releases must select the same rows, so the suite runs once for each.
INSTANTIATE_TEST_SUITE_P(Releases, DataSetFiltersTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
