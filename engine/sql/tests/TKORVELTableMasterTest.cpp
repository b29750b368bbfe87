// A detail table limited to the records of its master's current key: following the
// master's scroll, new records taking the master's key, a disabled master, and links
// that would run in a circle.
#include <tuple>

#include "engine/sql/tests/TableFixture.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSource.h"

namespace korvel::test {
namespace {

using namespace platform;

// The detail is linked through masterSource: the number of the master's current record is matched
// with Unit, the first field of the detail's key, and only the records with that value are shown.
// SetUp leaves the master on unit 1, so each test starts with ann and bob.
class TableMasterTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    MakeDataTable("units", {{1, "one"}, {2, "two"}, {3, "three"}});
    TKORVELTable& people = NewTable("people");
    people.FieldDefs().Add("Unit", ftWord, 0, true);
    people.FieldDefs().Add("Seq", ftWord, 0, true);
    people.FieldDefs().Add("Name", ftString, 10);
    // Unit has to lead the key, since the link compares the master's value with the first key
    // field. Seq then orders the people within a unit.
    people.IndexDefs().Add("", "Unit;Seq", ixPrimary | ixUnique);
    people.CreateTable();
    people.Open();
    for (const auto& [unit, seq, name] : std::vector<std::tuple<int, int, const char*>>{
             {1, 1, "ann"}, {1, 2, "bob"}, {2, 1, "cid"}, {3, 1, "dan"}, {3, 2, "eve"}}) {
      people.Append();
      people.FieldByName("Unit")->SetAsInteger(unit);
      people.FieldByName("Seq")->SetAsInteger(seq);
      people.FieldByName("Name")->SetAsString(name);
      people.Post();
    }
    people.Close();

    master = &NewTable("units");
    master->Open();
    masterSource.SetDataSet(master);
    detail = &NewTable("people");
    // The link is set before Open, so the detail is limited from its first record on.
    detail->SetMasterSource(&masterSource);
    detail->SetMasterFields(f.number);
    detail->Open();
  }
  void TearDown() override {
    // The source is a member of this class and is destroyed before the base class part, so both
    // tables are detached from it first.
    detail->Close();
    detail->SetMasterSource(nullptr);
    masterSource.SetDataSet(nullptr);
    TableTest::TearDown();
  }

  TKORVELTable* master = nullptr;
  TKORVELTable* detail = nullptr;
  TDataSource masterSource;
};

TEST_P(TableMasterTest, DetailFollowsTheMastersScroll) {
  EXPECT_EQ(Column(*detail, "Name"), (std::vector<std::string>{"ann", "bob"}));
  master->Next();
  EXPECT_EQ(Column(*detail, "Name"), (std::vector<std::string>{"cid"}));
  master->Last();
  EXPECT_EQ(Column(*detail, "Name"), (std::vector<std::string>{"dan", "eve"}));
}

TEST_P(TableMasterTest, NewDetailRecordTakesTheMastersKey) {
  master->Next();
  detail->Append();
  // Unit is filled in by Append from the master, which stands on 2. The test sets only Seq and
  // Name, and the record appears within the range.
  EXPECT_EQ(detail->FieldByName("Unit")->AsInteger(), 2);
  detail->FieldByName("Seq")->SetAsInteger(2);
  detail->FieldByName("Name")->SetAsString("fay");
  detail->Post();
  EXPECT_EQ(Column(*detail, "Name"), (std::vector<std::string>{"cid", "fay"}));
}

TEST_P(TableMasterTest, DisabledMasterCancelsTheRange) {
  masterSource.SetEnabled(false);
  // Without an enabled master the detail shows the people of all units: 2 + 1 + 2 = 5.
  EXPECT_EQ(detail->RecordCount(), 5);
  masterSource.SetEnabled(true);
  EXPECT_EQ(Column(*detail, "Name"), (std::vector<std::string>{"ann", "bob"}));
}

TEST_P(TableMasterTest, DetailLinkFieldsNameBothSides) {
  std::vector<TField*> masterFields, detailFields;
  detail->GetDetailLinkFields(masterFields, detailFields);
  ASSERT_EQ(masterFields.size(), 1u);
  EXPECT_EQ(masterFields[0]->FieldName(), f.number);
  // The detail side lists the whole key, Unit and Seq, while the master side has one field. The
  // lists pair up by position only as far as the shorter one goes.
  ASSERT_EQ(detailFields.size(), 2u);
  EXPECT_EQ(detailFields[0]->FieldName(), "Unit");
}

// Two circles are tried: the master following its own detail, and the detail following itself. In
// both cases the refused call leaves the source that was set before.
TEST_P(TableMasterTest, CircularLinkIsRefused) {
  TDataSource detailSource;
  detailSource.SetDataSet(detail);
  EXPECT_EQ(RaisedMessage([&] { master->SetMasterSource(&detailSource); }), dbtext::kCircularDataLink);
  EXPECT_EQ(master->MasterSource(), nullptr);
  TDataSource ownSource;
  ownSource.SetDataSet(detail);
  EXPECT_EQ(RaisedMessage([&] { detail->SetMasterSource(&ownSource); }), dbtext::kCircularDataLink);
  EXPECT_EQ(detail->MasterSource(), &masterSource);
  // These sources are local, so they let go of the detail before they go out of scope.
  detailSource.SetDataSet(nullptr);
  ownSource.SetDataSet(nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothReleases, TableMasterTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
