#pragma once
// Dataset tests: a started engine in one release, a fresh folder opened as a database,
// tables made there, and datasets whose cursor opens a table of that folder.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/tests/ReleaseName.h"

#include "engine/base/EngineRelease.h"
#include "engine/sql/TKORVELDataSet.h"
#include "engine/storage/tests/CursorFixture.h"
#include "platform/dataset/TField.h"
#include "platform/errors/EDatabaseError.h"

namespace korvel::test {

// A dataset over one table of the test folder, in the order of `indexName` (empty:
// the primary index).
class TestDataSet : public TKORVELDataSet {
 public:
  TestDataSet(TDataDirectory& directory, std::string table) : directory_(directory), table_(std::move(table)) {}
  ~TestDataSet() override {
    MarkDestroying();
    Close();
  }

  std::string indexName;
  bool readOnly = false;
  // Runs on the opened cursor before the dataset reads it.
  std::function<void(TDataCursor&)> prepare;
  // How often a search asked for a second cursor: its fields start no active index.
  int lookupCursorAsks = 0;

  using TKORVELDataSet::GetActiveRecBuf;
  using TKORVELDataSet::IsSequenced;

 protected:
  TDataCursor* CreateCursor() override {
    auto cursor = std::make_unique<TDataCursor>(directory_);
    cursor->SetTableName(table_);
    cursor->SetReadOnly(readOnly);
    cursor->Open();
    if (!indexName.empty()) cursor->SetIndexName(indexName);
    if (prepare) prepare(*cursor);
    return cursor.release();
  }
  TDataCursor* GetLookupCursor(std::string_view, bool) override {
    ++lookupCursorAsks;
    return nullptr;
  }

 private:
  TDataDirectory& directory_;
  std::string table_;
};

// The values of one field over the dataset, first to last.
inline std::vector<std::string> Column(TKORVELDataSet& dataSet, const std::string& field) {
  std::vector<std::string> values;
  dataSet.First();
  while (!dataSet.Eof()) {
    values.push_back(dataSet.FieldByName(field)->AsString());
    dataSet.Next();
  }
  return values;
}

// The message of the framework error an action raises; "" when it raises none.
template <typename F>
std::string RaisedMessage(F action) {
  try {
    action();
  } catch (const platform::EDatabaseError& e) {
    return e.what();
  }
  return std::string();
}

class DataSetTest : public ::testing::TestWithParam<EngineRelease> {
 protected:
  void SetUp() override {
    SetEngineRelease(GetParam());
    InitializeEngine();
    session = CreateSession();
    directory = session->OpenDirectory("Test", folder.Win(""), false);
  }
  void TearDown() override {
    datasets.clear();
    FreeSession(session);
    FinalizeEngine();
    SetEngineRelease(EngineRelease::R312);
  }

  void MakeTable(const std::string& name, const TTableDefinition& definition) {
    TDataTable* table = nullptr;
    ASSERT_EQ(directory->CreateTable(name, false, false, definition, table), 0);
    ASSERT_EQ(directory->CloseTable(table, false, true, false), 0);
  }

  TestDataSet& NewDataSet(const std::string& table, const std::string& indexName = std::string()) {
    datasets.push_back(std::make_unique<TestDataSet>(*directory, table));
    datasets.back()->indexName = indexName;
    return *datasets.back();
  }
  TestDataSet& OpenDataSet(const std::string& table, const std::string& indexName = std::string()) {
    TestDataSet& dataSet = NewDataSet(table, indexName);
    dataSet.Open();
    return dataSet;
  }

  // The People table (Name string(10), Num integer, primary index on Num) with the
  // given numbers, each named "n<number>".
  void MakePeople(const std::string& name, const std::vector<int32_t>& numbers) {
    MakeTable(name, PeopleDefinition());
    TDataCursor cursor(*directory);
    cursor.SetTableName(name);
    cursor.Open();
    for (int32_t number : numbers) AppendNumbered(cursor, number);
    cursor.Close();
  }

  // The People table's fields in record order (no key fields).
  static TTableDefinition RecordOrderPeople() {
    TTableDefinition definition = PeopleDefinition();
    definition.PrimaryIndex = TIndexDescriptor();
    return definition;
  }

  platform::TempTestFolder folder;
  TDataSession* session = nullptr;
  TDataDirectory* directory = nullptr;
  std::vector<std::unique_ptr<TestDataSet>> datasets;
};

}  // namespace korvel::test
