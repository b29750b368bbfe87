// Locate and Lookup against a linear search over the dataset's rows, on random tables
// with strings, integers, timestamps and nulls, through indexes and by scanning.
#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "engine/sql/tests/DataSetFixture.h"
#include "platform/dataset/DateTimeForms.h"

namespace korvel::test {
namespace {

using namespace platform;

// Plain C++ copy of a table row. An empty optional stands for a null field, so the reference
// search can tell null from an empty text or a zero.
struct Row {
  int32_t id;
  std::optional<std::string> s;
  std::optional<int32_t> i;
  std::optional<double> t;  // date-time
};

// Raises the letters a to z and leaves other bytes alone, which is enough because the test texts
// are plain ASCII.
std::string Folded(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A key value of one field and how a row's value answers it.
struct Key {
  std::string field;  // "S", "I" or "T"
  Variant value;
};

bool Answers(const Row& row, const Key& key, bool caseInsensitive, bool prefix) {
  if (key.field == "I") return key.value.IsNull() ? !row.i : (row.i && *row.i == key.value.AsInteger());
  if (key.field == "T") return key.value.IsNull() ? !row.t : (row.t && *row.t == key.value.AsDateTime());
  if (key.value.IsNull()) return !row.s;
  // A null text matches no real key, not even as a prefix.
  if (!row.s) return false;
  std::string have = *row.s;
  std::string want = key.value.AsString();
  if (caseInsensitive) {
    have = Folded(have);
    want = Folded(want);
  }
  // A text shorter than the key is safe here: compare takes the characters there are and finds
  // them unequal to the longer key.
  return prefix ? have.compare(0, want.size(), want) == 0 : have == want;
}

// Keeps the same 60 rows twice, in the table R and in the vector rows. LinearSearch walks the
// dataset's order but judges the rows from the vector, so it gives the expected answer without
// using the dataset's own search.
class DataSetLocateTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    TTableDefinition definition;
    TFieldDescriptor stamp;
    stamp.Name = "T";
    stamp.FieldType = edtTimeStamp;
    // The positions matter for the indexes below, which number the fields from 1: Id 1, S 2, I 3,
    // T 4.
    definition.Fields = LayFields({IntegerField("Id"), StringField("S", 6), IntegerField("I"), stamp});
    definition.PrimaryIndex = IndexOn(definition.Fields, "", {1}, true);
    definition.SecondaryIndexes = {IndexOn(definition.Fields, "ByS", {2}, false),
                                   IndexOn(definition.Fields, "BySci", {2}, false),
                                   IndexOn(definition.Fields, "ByI", {3}, false),
                                   IndexOn(definition.Fields, "ByT", {4}, false),
                                   IndexOn(definition.Fields, "BySI", {2, 3}, false)};
    // BySci is the second index in the list. Name, fields and case option of each index are
    // repeated in SearchesByIndex, so a change here has to be made there too.
    definition.SecondaryIndexes[1].CaseInsensitive = true;
    MakeTable("R", definition);

    // A fixed seed produces the same table on every run, so a failure can be repeated.
    std::mt19937 random(17);
    const char* texts[] = {"ab", "AB", "Ab", "abc", "ABD", "b"};
    TestDataSet& dataSet = OpenDataSet("R");
    // Sixty rows share few distinct values, which creates many duplicates. That is what makes
    // finding the first match in the current order a real test.
    for (int32_t id = 1; id <= 60; ++id) {
      Row row{id, {}, {}, {}};
      // Leaves about one row in six without a text. The second number is drawn only when the first
      // is not a multiple of 6, so a change to any of these draws shifts the values of all later
      // rows.
      if (random() % 6 != 0) row.s = texts[random() % 6];
      if (random() % 5 != 0) row.i = static_cast<int32_t>(random() % 4);
      if (random() % 4 != 0) row.t = Times()[random() % 3];
      dataSet.Append();
      dataSet.FieldByName("Id")->SetAsInteger(id);
      // A field that is not set stays null in the new record, matching the empty optional.
      if (row.s) dataSet.FieldByName("S")->SetAsString(*row.s);
      if (row.i) dataSet.FieldByName("I")->SetAsInteger(*row.i);
      if (row.t) dataSet.FieldByName("T")->SetAsDateTime(*row.t);
      dataSet.Post();
      // Ids start at 1 and rows are added in id order, so the row with a given id sits at index id
      // - 1.
      rows.push_back(row);
    }
    dataSet.Close();
  }

  // Midnight of the last day of 2023, one hour later on that day, and one second into the next
  // day. Two values share a date and differ in time, so a search comparing dates alone would fail.
  static std::vector<double> Times() {
    int32_t day = 0;
    TryEncodeDayNumber(2023, 12, 31, day);
    return {JoinDateTime(day, 0), JoinDateTime(day, 3600000), JoinDateTime(day + 1, 1000)};
  }

  // The first row of the dataset's order that answers every key. With the partial-key
  // option a key search compares the last field as a prefix, a scan every text.
  std::optional<int32_t> LinearSearch(TKORVELDataSet& dataSet, const std::vector<Key>& keys,
                                      TLocateOptions options, bool byIndex = true) {
    const bool caseInsensitive = (options & loCaseInsensitive) != 0;
    // Column returns the ids in the order of the dataset's active index, so the first row that
    // matches is the one Locate has to find there.
    for (const std::string& id : Column(dataSet, "Id")) {
      const Row& row = rows[std::stoi(id) - 1];
      bool all = true;
      for (size_t k = 0; k < keys.size(); ++k) {
        const bool prefix =
            (options & loPartialKey) != 0 && (k + 1 == keys.size() || !byIndex) && keys[k].field == "S";
        all = all && Answers(row, keys[k], caseInsensitive, prefix);
      }
      if (all) return row.id;
    }
    // No row matched, and Locate is then expected to answer false.
    return std::nullopt;
  }

  // Filled by SetUp; GoogleTest creates a new fixture object for each test, so it starts empty.
  std::vector<Row> rows;
};

// Gives the keys to draw from for one field. Besides values that occur in the table each pool has
// one that does not (zz, 9, or a date five days on), so failing searches are covered as well.
std::vector<Variant> KeyPool(const std::string& field, bool partial) {
  std::vector<Variant> pool;
  if (field == "S") {
    for (const char* text : {"ab", "AB", "abc", "ABD", "b", "zz"}) pool.emplace_back(text);
    // A text key for a partial search gets the short prefixes a and A in place of the null key.
    if (partial) {
      pool.emplace_back("a");
      pool.emplace_back("A");
    } else {
      pool.emplace_back();
    }
  } else if (field == "I") {
    for (int v : {0, 1, 2, 3, 9}) pool.emplace_back(v);
    pool.emplace_back();
  } else {
    // The times are built with the same JoinDateTime calls as in Times, so equal moments are equal
    // doubles and can be compared exactly.
    int32_t day = 0;
    TryEncodeDayNumber(2023, 12, 31, day);
    pool.push_back(Variant::FromDateTime(JoinDateTime(day, 0)));
    pool.push_back(Variant::FromDateTime(JoinDateTime(day + 1, 1000)));
    pool.push_back(Variant::FromDateTime(JoinDateTime(day + 5, 0)));
    pool.emplace_back();
  }
  return pool;
}

// Whether a search on the fields goes through the order's index: its key fields start
// with them, and a text field's case option is the index's.
bool SearchesByIndex(const std::string& order, const std::vector<std::string>& fields, TLocateOptions options) {
  // Mirrors the indexes defined in SetUp: for each order its key fields and whether it ignores
  // case. An order missing here would make at() throw.
  const std::map<std::string, std::pair<std::vector<std::string>, bool>> keys = {
      {"", {{"Id"}, false}},     {"ByS", {{"S"}, false}},  {"BySci", {{"S"}, true}},
      {"ByI", {{"I"}, false}},   {"ByT", {{"T"}, false}},  {"BySI", {{"S", "I"}, false}}};
  const auto& [indexFields, caseInsensitive] = keys.at(order);
  if (fields.size() > indexFields.size() || !std::equal(fields.begin(), fields.end(), indexFields.begin()))
    return false;
  const bool hasText = std::find(fields.begin(), fields.end(), "S") != fields.end();
  // BySci serves a text search only when case is to be ignored, and ByS only when it is not.
  // Without a text field the option makes no difference.
  return !hasText || caseInsensitive == ((options & loCaseInsensitive) != 0);
}

// Makes 6 orders * 4 option values * 4 field sets * 12 trials = 1152 random searches per release.
// Each must agree with LinearSearch on whether a record is found and which one, and must go
// through the index exactly when SearchesByIndex says so.
TEST_P(DataSetLocateTest, LocateFindsTheFirstMatchOfALinearSearchInEveryOrderAndOption) {
  std::mt19937 random(29);
  const std::vector<std::vector<std::string>> fieldSets = {{"S"}, {"I"}, {"T"}, {"S", "I"}};
  for (const char* order : {"", "ByS", "BySci", "ByI", "ByT", "BySI"}) {
    TestDataSet& dataSet = OpenDataSet("R", order);
    // The values 0 to 3 cover the combinations of the two lowest option bits.
    for (const TLocateOptions options : {0u, 1u, 2u, 3u}) {
      for (const std::vector<std::string>& fields : fieldSets) {
        for (int trial = 0; trial < 12; ++trial) {
          std::vector<Key> keys;
          std::vector<Variant> values;
          std::string names;
          for (size_t f = 0; f < fields.size(); ++f) {
            // The partial pool is used for the last field alone, since a key search compares that
            // one as a prefix.
            const bool partial = (options & loPartialKey) != 0 && f + 1 == fields.size();
            const std::vector<Variant> pool = KeyPool(fields[f], partial);
            keys.push_back({fields[f], pool[random() % pool.size()]});
            values.push_back(keys.back().value);
            names += (f ? ";" : "") + fields[f];
          }
          const bool byIndex = SearchesByIndex(order, fields, options);
          const std::optional<int32_t> expected = LinearSearch(dataSet, keys, options, byIndex);
          // Reset after LinearSearch and right before Locate, so the count reflects this search
          // alone.
          dataSet.lookupCursorAsks = 0;
          dataSet.Last();  // the search must not depend on where the dataset stands
          // One field takes its value directly, several take an array of values in the order of
          // the names.
          const Variant key = values.size() == 1 ? values[0] : Variant(values);
          const bool found = dataSet.Locate(names, key, options);
          SCOPED_TRACE(std::string("order '") + order + "' fields " + names + " options " +
                       std::to_string(options) + " key " + values[0].AsString() + (values.size() > 1 ? "," + values[1].AsString() + (values[1].IsNull() ? "(null)" : "") : std::string()));
          // Stops the test on a mismatch, because reading expected or the current record would be
          // meaningless afterwards.
          ASSERT_EQ(found, expected.has_value());
          // A count of zero means that the dataset searched with its own index; a scan asks for
          // the lookup cursor.
          EXPECT_EQ(dataSet.lookupCursorAsks == 0, byIndex);
          if (found) {
            EXPECT_EQ(dataSet.FieldByName("Id")->AsInteger(), *expected);
          }
          // Lookup is given no options, so its result is compared with the expected one only in
          // rounds where both options are off. The -1 stands for no match and cannot collide with
          // an id.
          const Variant looked = dataSet.Lookup(names, key, "Id");
          if ((options & loCaseInsensitive) == 0 && (options & loPartialKey) == 0) {
            EXPECT_EQ(looked.IsNull() ? -1 : looked.AsInteger(), expected ? *expected : -1);
          }
        }
      }
    }
  }
}

// The key ab* must find the same row as ab. In the primary order S has no index, so this goes
// through a scan, which the one request for a lookup cursor confirms.
TEST_P(DataSetLocateTest, PartialKeyScanIgnoresATrailingStar) {
  TestDataSet& dataSet = OpenDataSet("R");
  const std::optional<int32_t> expected = LinearSearch(dataSet, {{"S", Variant("ab")}}, loPartialKey);
  ASSERT_TRUE(dataSet.Locate("S", Variant("ab*"), loPartialKey));
  EXPECT_EQ(dataSet.FieldByName("Id")->AsInteger(), *expected);
  EXPECT_EQ(dataSet.lookupCursorAsks, 1);
}

// A misspelled field name raises an error naming the field; it is not reported as a search without
// a match.
TEST_P(DataSetLocateTest, AnUnknownFieldRaises) {
  TestDataSet& dataSet = OpenDataSet("R");
  EXPECT_EQ(RaisedMessage([&] { dataSet.Locate("Nope", Variant(1), 0); }), "Field 'Nope' not found");
}

// Runs the comparison with the linear search on both engine releases.
INSTANTIATE_TEST_SUITE_P(Releases, DataSetLocateTest, ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         ReleaseName);

}  // namespace
}  // namespace korvel::test
