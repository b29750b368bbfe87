#pragma once
// The login's checks against the user table `user` (用户名, 密码, 级别). The table
// keeps each password as a hash of its ASCII upper-cased text, so name and password
// are both compared without case. A password an older table still holds in clear is
// accepted once and then replaced by its hash.
//
// Every try counts, an empty name too; a wrong name or password on the third try or
// later ends the login.

#include <cstdint>
#include <string>

namespace platform {
class TDataSet;
}

namespace stats {

// The filter that finds the typed name stored in upper or in lower case:
// (用户名="NAME") or (用户名="name"), a quote of the name written twice.
std::string UserNameFilter(const std::string& typedName);

enum class PasswordCheck { Wrong, Matches, MatchesClearText };
// Checks a typed password against the stored 密码 (a hash, or a clear text).
PasswordCheck CheckPassword(const std::string& stored, const std::string& typed);

// The stored form of a password: the hash of its upper-cased text.
std::string StoredPassword(const std::string& password);

class UserLogin {
 public:
  enum class Outcome {
    EmptyName,  // nothing typed as the name: back to the name box
    Failed,     // wrong name or password: the password box is emptied
    Exhausted,  // the third wrong try: the program ends
    LoggedIn,
  };

  // `users`: the open user table.
  explicit UserLogin(platform::TDataSet& users) : users_(users) {}

  Outcome Try(const std::string& name, const std::string& password);

  // The number of tries so far; after a login, the user's 级别 (kept in 16 bits).
  uint16_t Level() const { return level_; }
  bool Waiting() const { return waiting_; }

 private:
  // The row of the typed name and its password check.
  PasswordCheck CheckUser(const std::string& name, const std::string& password);

  platform::TDataSet& users_;
  uint16_t level_ = 0;
  bool waiting_ = true;
};

}  // namespace stats
