#pragma once
// The user table public\user as the login and the settings dialog open it: the
// default session answers the engine's question for the table password with the
// installation's password (config\Winzur20.ini), and a password typed into a row is
// stored as the hash of its upper-cased text, never in clear.

#include <string>

namespace korvel {
class TKORVELTable;
}

namespace stats {

// Makes the default session hand the installation's table password to the engine
// whenever a protected table asks for it. Throws what LoadInstallationSettings throws.
void InstallUserTablePassword(const std::string& exeDir);

// Closes `table`, points it at <exeDir>public\user and opens it; a password typed
// into a row is hashed when the row is posted.
void OpenUserTable(korvel::TKORVELTable& table, const std::string& exeDir);

}  // namespace stats
