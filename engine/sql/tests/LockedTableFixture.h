#pragma once
// Table-password tests: the component layer started, and an encrypted table "locked"
// (password "Secret") in the folder of the default session's database "Secure", which
// the session does not know the password of. Opening it goes through the session's
// password callback; no session dialog is installed after a case.

#include <cstdint>

#include "engine/sql/tests/SessionFixture.h"

namespace korvel::test {

class LockedTableTest : public SessionTest {
 protected:
  static constexpr const char* kTablePassword = "Secret";

  void SetUp() override {
    SessionTest::SetUp();
    TKORVELDatabase& database = NewDatabase("Secure", folder.Win(""));
    database.Open();
    TTableDefinition definition = PeopleDefinition();
    definition.Encrypted = true;
    definition.Password = kTablePassword;
    TDataTable* table = nullptr;
    DefaultSessionComponent->AddPassword(kTablePassword);
    ASSERT_EQ(database.Handle()->CreateTable("locked", false, false, definition, table), 0);
    ASSERT_EQ(database.Handle()->CloseTable(table, false, true, false), 0);
    DefaultSessionComponent->RemoveAllPasswords();
    directory = database.Handle();
  }
  void TearDown() override {
    TKORVELSession::InstallPasswordDialog(nullptr);
    TKORVELSession::InstallLoginDialog(nullptr);
    SessionTest::TearDown();
  }
  // The engine code of opening the table with the session's password callback.
  uint16_t OpenLocked() {
    TDataCursor cursor(*directory);
    cursor.SetTableName("locked");
    cursor.SetPasswordHandler(DefaultSessionComponent, &TKORVELSession::PasswordCallback);
    return RaisedCode([&] { cursor.Open(); });
  }
  TDataDirectory* directory = nullptr;
};

}  // namespace korvel::test
