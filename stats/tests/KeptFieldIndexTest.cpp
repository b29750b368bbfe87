// A field kept by its position is found by name again once the table's fields moved.
#include "stats/KeptFieldIndex.h"

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"

namespace {

// Both tests' tables and the engine they run on live here; a KeptFieldIndex is made in the test
// itself, so it outlives each remaking of the table.
class KeptFieldIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeKORVELTb();
    table.SetDatabaseName(platform::IncludeTrailingBackslash(folder.Win("")));
    table.SetTableName("kept");
  }
  void TearDown() override {
    // The table closes while the engine is still up, and the release goes back to R312 last, since
    // it is set outside this object and would carry over to later tests.
    table.Close();
    korvel::FinalizeKORVELTb();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
  }
  // The table made afresh with these integer fields, in this order.
  void Make(const std::vector<std::string>& names) {
    table.Close();
    if (table.Exists()) table.DeleteTable();
    // One table object serves every call, so without this the second call would define A, B, C, C,
    // A.
    table.FieldDefs().Clear();
    for (const std::string& name : names) table.FieldDefs().Add(name, platform::ftInteger);
    table.CreateTable();
    table.Open();
  }

  // Declared before the table, so destroyed after it: the table's database is this folder.
  platform::TempTestFolder folder;
  korvel::TKORVELTable table;
};

TEST_F(KeptFieldIndexTest, AFieldIsFoundByNameAfterTheTableIsMadeWithAnotherOrder) {
  stats::KeptFieldIndex kept;
  Make({"A", "B", "C"});
  EXPECT_EQ(kept.Field(table, "C"), table.Fields(2));
  EXPECT_EQ(kept.Field(table, "C"), table.Fields(2));
  EXPECT_EQ(kept.Field(table, "B"), table.Fields(1));
  Make({"C", "A"});
  // C stood at 2, a position the two-field table no longer has, and position 1, once B's, now
  // holds A.
  EXPECT_EQ(kept.Field(table, "C"), table.Fields(0));
  EXPECT_EQ(kept.Field(table, "A"), table.Fields(1));
  EXPECT_THROW(kept.Field(table, "B"), std::exception);  // as FieldByName raises
  Make({"X", "Y", "A", "C"});
  // C and A were last found at 0 and 1. Both positions still exist but hold X and Y, so checking
  // the range alone would return the wrong field.
  EXPECT_EQ(kept.Field(table, "C"), table.Fields(3));
  EXPECT_EQ(kept.Field(table, "A"), table.Fields(2));
}

}  // namespace
