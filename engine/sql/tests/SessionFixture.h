#pragma once
// Session and database tests: the component layer started around each case (its end
// deactivates "Default" and so finishes the engine), a fresh folder, and helpers that
// make tables there and read their record counts through raw engine cursors.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataTable.h"
#include "engine/sql/tests/DataSetFixture.h"
#include "engine/storage/tests/CursorFixture.h"
#include "engine/storage/tests/RaisedCode.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/MessageFormat.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

using korvel::testing::RaisedCode;

inline std::string Formatted(const char* format, const std::string& argument) {
  return platform::FormatMessage(format, {argument});
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeKORVELTb(); }
  void TearDown() override {
    owned.clear();
    FinalizeKORVELTb();
  }

  // A persistent database of the default session on the test folder.
  TKORVELDatabase& NewDatabase(const std::string& name, const std::string& directory) {
    owned.push_back(std::make_unique<TKORVELDatabase>(nullptr));
    auto& database = static_cast<TKORVELDatabase&>(*owned.back());
    database.SetDatabaseName(name);
    database.SetDirectory(directory);
    return database;
  }

  // Makes a People table with the given numbers through the database's directory.
  static void MakePeople(TKORVELDatabase& database, const std::string& name, const std::vector<int32_t>& numbers) {
    TDataTable* table = nullptr;
    ASSERT_EQ(database.Handle()->CreateTable(name, false, false, PeopleDefinition(), table), 0);
    ASSERT_EQ(database.Handle()->CloseTable(table, false, true, false), 0);
    TDataCursor cursor(*database.Handle());
    cursor.SetTableName(name);
    cursor.Open();
    for (int32_t number : numbers) AppendNumbered(cursor, number);
    cursor.Close();
  }

  static int32_t RecordCount(TKORVELDatabase& database, const std::string& name) {
    TDataCursor cursor(*database.Handle());
    cursor.SetTableName(name);
    cursor.Open();
    const int32_t count = cursor.GetRecordCount();
    cursor.Close();
    return count;
  }

  platform::TempTestFolder folder;
  std::vector<std::unique_ptr<platform::TComponent>> owned;
};

}  // namespace korvel::test
