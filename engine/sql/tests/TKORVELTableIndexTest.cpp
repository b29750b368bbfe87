// Index definitions and the choice of the active index of a table, key searches, and
// the lookup cursor Locate and Lookup search with, whose index follows each release's
// rule for the case of the key fields.
#include <map>
#include <tuple>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/sql/tests/TableFixture.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/MessageFormat.h"

namespace korvel::test {
namespace {

using namespace platform;

// A table that shows the lookup cursor it would search with.
class ProbeTable : public TKORVELTable {
 public:
  using TKORVELTable::GetLookupCursor;
};

// SetUp fills a table and closes it again, so each test reaches it through a component of its own,
// mostly by OpenStaff. The four rows sort differently by each key, so a column read from top to
// bottom tells which index is active: by number 1, 2, 3, 4, by status 3, 2, 1, 4, by unit 2, 4, 1,
// 3.
class TableIndexTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    TKORVELTable& table = NewTable("staff");
    DefineDataTable(table);
    // The order of these calls matters, because the definitions are later read by position: the
    // primary key comes first at 0, so ByUnit is 1, ByUnitCI is 2, ByReporterPhone is 5 and
    // ByUnitDown is 6.
    table.IndexDefs().Add("ByUnit", f.unit, 0);
    table.IndexDefs().Add("ByUnitCI", f.unit, ixCaseInsensitive);
    // The status is an integer, so the case option cannot change its order. The index is there to
    // show whether a lookup takes the option into account all the same.
    table.IndexDefs().Add("ByStatusCI", f.status, ixCaseInsensitive);
    table.IndexDefs().Add("ByPhone", f.phone, 0);
    // The reporter has no index of its own; a request for it alone can be met only by this one,
    // whose key starts with it.
    table.IndexDefs().Add("ByReporterPhone", f.reporter + ";" + f.phone, 0);
    table.IndexDefs().Add("ByUnitDown", f.unit, ixDescending);
    table.CreateTable();
    table.Open();
    // "A" and "a" differ only in case, which separates a case-sensitive search from a
    // case-insensitive one.
    const std::vector<std::tuple<int, const char*, int>> rows = {{1, "b", 30}, {2, "A", 20}, {3, "c", 10}, {4, "a", 40}};
    for (const auto& [number, unit, status] : rows) {
      table.Append();
      table.FieldByName(f.number)->SetAsInteger(number);
      table.FieldByName(f.unit)->SetAsString(unit);
      table.FieldByName(f.status)->SetAsInteger(status);
      table.Post();
    }
    table.Close();
  }
  ProbeTable& OpenStaff() {
    ProbeTable& table = NewTable<ProbeTable>("staff");
    table.Open();
    return table;
  }
};

TEST_P(TableIndexTest, IndexDefinitionsNameTheKeyFieldsAndOptions) {
  TKORVELTable& table = NewTable("staff");
  // The table is closed here, so the definitions have to be fetched from the stored table before
  // they can be counted.
  table.IndexDefs().Update();
  ASSERT_EQ(table.IndexDefs().Count(), 7);
  EXPECT_EQ(table.IndexDefs()[0].Fields, f.number);
  EXPECT_EQ(table.IndexDefs()[0].Options, ixPrimary | ixUnique);
  EXPECT_EQ(table.IndexDefs()[2].Name, "ByUnitCI");
  EXPECT_EQ(table.IndexDefs()[2].Options, ixCaseInsensitive);
  EXPECT_EQ(table.IndexDefs()[5].Fields, f.reporter + ";" + f.phone);
  EXPECT_EQ(table.IndexDefs()[6].Options, ixDescending);
}

TEST_P(TableIndexTest, IndexNameAndIndexFieldNamesChooseTheOrder) {
  ProbeTable& table = OpenStaff();
  EXPECT_EQ(Column(table, f.number), (std::vector<std::string>{"1", "2", "3", "4"}));
  table.SetIndexName("ByStatusCI");
  EXPECT_EQ(Column(table, f.number), (std::vector<std::string>{"3", "2", "1", "4"}));
  EXPECT_EQ(table.IndexFieldNames(), "");
  // The key is reporter and phone, yet naming the first field is enough to choose it.
  // IndexFieldNames keeps the list as it was given, not the full key of the index found.
  table.SetIndexFieldNames(f.reporter);  // the second pass: a list that starts with it
  EXPECT_EQ(table.Handle()->GetIndexName(), "ByReporterPhone");
  EXPECT_EQ(table.IndexName(), "");
  EXPECT_EQ(table.IndexFieldNames(), f.reporter);
  // Three indexes have the unit as their key. The descending one would give c, b, a, A, and the
  // name check further down rules out the case-insensitive one.
  table.SetIndexFieldNames(f.unit);
  EXPECT_EQ(Column(table, f.unit), (std::vector<std::string>{"A", "a", "b", "c"}));
  EXPECT_EQ(RaisedMessage([&] { table.SetIndexFieldNames(f.selected); }),
            FormatMessage(dbtext::kNoIndexForFields, {f.selected}));
  // A refused field list leaves the index chosen before it active.
  EXPECT_EQ(table.Handle()->GetIndexName(), "ByUnit");
  table.SetIndexName("");
  EXPECT_EQ(Column(table, f.number), (std::vector<std::string>{"1", "2", "3", "4"}));
  table.Close();
  // A name set on a closed table takes effect at the next Open. The result is the exact reverse of
  // the A, a, b, c that ByUnit gives.
  table.SetIndexName("ByUnitDown");
  table.Open();
  EXPECT_EQ(Column(table, f.unit), (std::vector<std::string>{"c", "b", "a", "A"}));
}

TEST_P(TableIndexTest, FindKeyOnTheActiveIndex) {
  ProbeTable& table = OpenStaff();
  table.SetIndexName("ByStatusCI");
  // The value is compared with the key of the active index, here the status: 40 belongs to record
  // 4, whose unit is "a".
  ASSERT_TRUE(table.FindKey({Variant(40)}));
  EXPECT_EQ(table.FieldByName(f.unit)->AsString(), "a");
  table.SetIndexFieldNames(f.reporter + ";" + f.phone);
  // Changing the index keeps the current record, so this edits record 4, the one found by its
  // status. The search for "x" and "9" then has to lead back to it.
  table.Edit();
  table.FieldByName(f.reporter)->SetAsString("x");
  table.FieldByName(f.phone)->SetAsString("9");
  table.Post();
  ASSERT_TRUE(table.FindKey({Variant("x"), Variant("9")}));
  EXPECT_EQ(table.FieldByName(f.number)->AsInteger(), 4);
  // Each given value has to match: "x" exists, but not together with "8".
  EXPECT_FALSE(table.FindKey({Variant("x"), Variant("8")}));
}

// The table is created without any index, so there is no key to compare with. FindKey raises an
// error here instead of returning false as it does for a key that is not found.
TEST_P(TableIndexTest, FindKeyWithoutKeyFieldsIsRefused) {
  TKORVELTable& plain = NewTable("plain");
  plain.FieldDefs().Add("A", ftInteger);
  plain.CreateTable();
  plain.Open();
  EXPECT_EQ(RaisedMessage([&] { plain.FindKey({Variant(1)}); }), "No fields defined for the current index.");
}

// The index of the lookup cursor for each request; "-" for none.
struct LookupCase {
  const char* field;  // a key of DataFieldNames
  bool caseInsensitive;
  const char* release312;
  const char* release324;
};

TEST_P(TableIndexTest, LookupCursorFollowsTheReleasesCaseRule) {
  const std::map<std::string, std::string> names = {
      {"unit", f.unit}, {"status", f.status}, {"phone", f.phone}, {"reporter", f.reporter}, {"number", f.number}};
  const LookupCase cases[] = {
      {"unit", false, "ByUnit", "ByUnit"},
      {"unit", true, "ByUnitCI", "ByUnitCI"},
      // No string field: release 3.24 lets an index of either case serve.
      {"status", false, "-", "ByStatusCI"},
      {"status", true, "ByStatusCI", "ByStatusCI"},
      {"number", false, "", ""},
      {"number", true, "-", ""},
      // A string field: the case must match in both releases.
      {"phone", true, "-", "-"},
      {"reporter", false, "ByReporterPhone", "ByReporterPhone"},
      {"reporter", true, "-", "-"},
  };
  // One open table answers all the cases in turn, so a case also shows that the index of the
  // request before it does not linger: the phone request has to give no cursor although the number
  // was looked up just before.
  ProbeTable& table = OpenStaff();
  for (const LookupCase& c : cases) {
    const std::string field = names.at(c.field);
    TDataCursor* cursor = table.GetLookupCursor(field, c.caseInsensitive);
    // A null cursor means that no index fits the request, so it has to be tested before the name
    // is asked for.
    const std::string got = cursor == nullptr ? "-" : cursor->GetIndexName();
    EXPECT_EQ(got, IsRelease324() ? c.release324 : c.release312) << c.field << " " << c.caseInsensitive;
    // The same request is answered by the same cursor.
    EXPECT_EQ(table.GetLookupCursor(field, c.caseInsensitive), cursor);
  }
}

// The range covers records 2 and 3 in the order of the primary key. The unit "b" belongs to record
// 1 and must not be found while the range is on, although an index on the unit exists; "c" belongs
// to record 3 and is found.
TEST_P(TableIndexTest, LocateUnderARangeSearchesWithoutALookupCursor) {
  ProbeTable& table = OpenStaff();
  ASSERT_NE(table.GetLookupCursor(f.unit, false), nullptr);
  // Both ends are only stored by these two calls and take effect with ApplyRange. The ends belong
  // to the range: 2 to 3 shows both records.
  table.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(2)});
  table.SetKeyFields(TKORVELDataSet::kiRangeEnd, {Variant(3)});
  table.ApplyRange();
  EXPECT_EQ(Column(table, f.number), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(table.GetLookupCursor(f.unit, false), nullptr);
  EXPECT_FALSE(table.Locate(f.unit, Variant("b"), 0));
  ASSERT_TRUE(table.Locate(f.unit, Variant("c"), 0));
  EXPECT_EQ(table.FieldByName(f.number)->AsInteger(), 3);
  table.CancelRange();
  EXPECT_EQ(table.RecordCount(), 4);
  ASSERT_TRUE(table.Locate(f.unit, Variant("b"), 0));
  EXPECT_EQ(table.FieldByName(f.number)->AsInteger(), 1);
}

TEST_P(TableIndexTest, LocateAndLookupFindThroughTheLookupCursor) {
  ProbeTable& table = OpenStaff();
  // Without regard to case, record 2 ("A") and record 4 ("a") both match, so only the length of
  // the unit is checked and not which record was found.
  ASSERT_TRUE(table.Locate(f.unit, Variant("a"), loCaseInsensitive));
  EXPECT_EQ(table.FieldByName(f.unit)->AsString().size(), 1u);
  EXPECT_EQ(table.Lookup(f.unit, Variant("c"), f.number).AsInteger(), 3);
  table.Edit();
  table.FieldByName(f.unit)->SetAsString("z");
  table.Post();
  // The edited record may be 2 or 4, so the expected number is read from the current record. No
  // row held "z" before the Post, so the lookup has to see the change just posted.
  EXPECT_EQ(table.Lookup(f.unit, Variant("z"), f.number).AsInteger(), table.FieldByName(f.number)->AsInteger());
}

INSTANTIATE_TEST_SUITE_P(BothReleases, TableIndexTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

// A table whose first field descriptor is internal (offered as no field).
class HiddenFieldTest : public TableTest {};

// The index names its key by field number 2, counted with the hidden H: H is 1, A is 2, B is 3.
// Among the visible fields the second is B, so counting only those would give the wrong key.
TEST_P(HiddenFieldTest, IndexDefinitionsFindKeyFieldsByFieldNumber) {
  TKORVELDatabase* database = DefaultSessionComponent->OpenDatabase(folder.Win(""), nullptr);
  TTableDefinition definition;
  definition.Fields = LayFields({IntegerField("H"), StringField("A", 10), IntegerField("B")});
  definition.Fields[0].Hidden = 1;
  definition.SecondaryIndexes.push_back(IndexOn(definition.Fields, "ByA", {2}, false));
  TDataTable* made = nullptr;
  // The engine returns 0 for success and hands the open table back in `made`, which is closed
  // before the component opens the same table.
  ASSERT_EQ(database->Handle()->CreateTable("hidden", false, false, definition, made), 0);
  ASSERT_EQ(database->Handle()->CloseTable(made, false, true, false), 0);
  DefaultSessionComponent->CloseDatabase(database);

  TKORVELTable& table = NewTable("hidden");
  table.Open();
  ASSERT_EQ(table.FieldDefs().Count(), 2);
  table.IndexDefs().Update();
  ASSERT_EQ(table.IndexDefs().Count(), 1);
  EXPECT_EQ(table.IndexDefs()[0].Fields, "A");
  table.SetIndexFieldNames("A");
  EXPECT_EQ(table.Handle()->GetIndexName(), "ByA");
}

INSTANTIATE_TEST_SUITE_P(BothReleases, HiddenFieldTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
