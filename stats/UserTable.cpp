/*
 * Sets up how the user table is opened and written. InstallUserTablePassword has to run before
 * OpenUserTable opens a table that asks for a password, since its handler on the default session
 * gives the answer.
 */
#include "stats/UserTable.h"

#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/system/PasswordHash.h"
#include "stats/InstallationSettings.h"
#include "stats/PublicTables.h"
#include "stats/UserLogin.h"

namespace stats {

void InstallUserTablePassword(const std::string& exeDir) {
  const std::string password = LoadInstallationSettings(exeDir).userTablePassword;
  // The password is copied into the handler, so a later change of the settings needs another call.
  korvel::DefaultSessionComponent->OnPassword = [password](korvel::TKORVELSession& session, bool& continueOpen) {
    session.AddPassword(password);
    continueOpen = true;
  };
}

void OpenUserTable(korvel::TKORVELTable& table, const std::string& exeDir) {
  table.Close();
  table.SetDatabaseName(exeDir + "public\\");
  table.SetTableName("user");
  table.BeforePost = [](platform::TDataSet& users) {
    platform::TField* password = users.Fields(kUserPasswordField - 1);
    const std::string typed = password->AsString();
    // A hash passes unchanged, such as the one UserLogin::Try stores; hashing it again would make
    // the next login fail.
    if (!platform::IsPasswordHash(typed)) password->SetAsString(StoredPassword(typed));
  };
  table.Open();
}

}  // namespace stats
