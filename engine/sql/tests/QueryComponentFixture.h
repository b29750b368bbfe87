#pragma once
// Query component tests: the table tests' started component layer and folder, a
// persistent database component on that folder (as the tools open one), the tables
// "tb" and "data" made there, and queries on that database.

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELQuery.h"
#include "engine/sql/tests/TableFixture.h"

namespace korvel::test {

class QueryComponentTest : public TableTest {
 protected:
  static constexpr const char* kDatabaseName = "KORVELtest";

  void SetUp() override {
    TableTest::SetUp();
    database = std::make_unique<TKORVELDatabase>(nullptr);
    database->SetDatabaseName(kDatabaseName);
    database->SetDirectory(folder.Win(""));
    database->SetConnected(true);
    MakeTbTable({{3, 1}, {1, 0}, {4, 0}, {2, 5}});
    MakeDataTable("data", {{2, "b"}, {1, "a"}, {3, "c"}});
  }
  void TearDown() override {
    queries.clear();
    database.reset();
    TableTest::TearDown();
  }

  // The units table: 编号 word with its primary index, 单位 string(32), 归口 word.
  void MakeTbTable(const std::vector<std::pair<int, int>>& numbersAndParents) {
    using namespace platform;
    TKORVELTable& table = NewTable("tb");
    table.FieldDefs().Add(f.number, ftWord, 0, true);
    table.FieldDefs().Add(f.unit, ftString, 32);
    table.FieldDefs().Add(parent, ftWord);
    table.IndexDefs().Add(f.number, f.number, ixPrimary | ixUnique);
    table.CreateTable();
    table.Open();
    for (const auto& [number, parentNumber] : numbersAndParents) {
      table.Append();
      table.FieldByName(f.number)->SetAsInteger(number);
      table.FieldByName(f.unit)->SetAsString(std::string("u").append(std::to_string(number)));
      table.FieldByName(parent)->SetAsInteger(parentNumber);
      table.Post();
    }
    table.Close();
  }

  // A closed query on the test database, live as the tools ask, with `sql` as its text.
  TKORVELQuery& NewQuery(const std::string& sql) {
    queries.push_back(std::make_unique<TKORVELQuery>());
    TKORVELQuery& query = *queries.back();
    query.SetDatabaseName(kDatabaseName);
    query.SetRequestLive(true);
    query.SetSQL(sql);
    return query;
  }

  // The values of `field` over the query's result (opened for it when closed).
  std::vector<std::string> Values(TKORVELQuery& query, const std::string& field) {
    if (!query.Active()) query.Open();
    return Column(query, field);
  }

  // The data table's units read back through a table component, in 编号 order.
  std::vector<std::string> DataUnits() {
    TKORVELTable& table = NewTable("data");
    table.Open();
    std::vector<std::string> units = Column(table, f.unit);
    table.Close();
    return units;
  }

  const std::string parent = platform::Gbk("归口");
  std::unique_ptr<TKORVELDatabase> database;
  std::vector<std::unique_ptr<TKORVELQuery>> queries;
};

}  // namespace korvel::test
