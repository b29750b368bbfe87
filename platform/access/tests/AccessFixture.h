#pragma once
// Test helper: a scratch Access database in a fresh folder and a connection to it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/tests/TempTestFolder.h"

namespace platform::access::testing {

// The message of what `action` raises ("<no error>" when it raises nothing).
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

inline std::string ConnectionStringFor(const std::string& winPath) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Data Source=" + winPath + ";";
}

class AccessFixture : public ::testing::Test {
 protected:
  AccessFixture() {
    CreateAccessDatabase(DatabaseWin());
    connection.SetConnectionString(ConnectionStringFor(DatabaseWin()));
    connection.SetLoginPrompt(false);
  }

  std::string DatabaseWin() const { return folder.Win("scratch.mdb"); }
  std::string DatabaseLinux() const { return folder.Linux("scratch.mdb"); }

  // A query on the fixture's connection with one line of SQL.
  std::unique_ptr<TADOQuery> Query(const std::string& sql) {
    auto query = std::make_unique<TADOQuery>();
    query->SetConnection(&connection);
    query->SQL().Add(sql);
    return query;
  }
  // The first column of the first row of a SELECT, as text.
  std::string Scalar(const std::string& sql) {
    auto query = Query(sql);
    query->Open();
    return query->IsEmpty() ? std::string("<none>") : query->Fields(0)->AsString();
  }

  TempTestFolder folder;
  TADOConnection connection;
};

}  // namespace platform::access::testing
