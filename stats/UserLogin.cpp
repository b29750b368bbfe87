/*
 * Checks a typed name and password against the user table and counts the tries. Try calls
 * CheckUser, which filters the table down to the name and leaves it on the row found; Try then
 * relies on that position to replace a clear password and to read the level. level_ counts tries
 * until a login succeeds and holds the user's level from then on.
 */
#include "stats/UserLogin.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"
#include "stats/PublicTables.h"

namespace stats {
namespace {

constexpr int kMaxTries = 3;

// Keeps a quote inside the filter's quoted text: a"b becomes a""b.
std::string DoubledQuotes(const std::string& text) {
  std::string doubled;
  for (char c : text) {
    doubled += c;
    if (c == '"') doubled += '"';
  }
  return doubled;
}

}  // namespace

std::string UserNameFilter(const std::string& typedName) {
  static const std::string kField = platform::Gbk("用户名");
  const auto compare = [&](const std::string& name) { return "(" + kField + "=\"" + DoubledQuotes(name) + "\")"; };
  return compare(platform::GbkUpperAscii(typedName)) + " or " + compare(platform::GbkLowerAscii(typedName));
}

PasswordCheck CheckPassword(const std::string& stored, const std::string& typed) {
  // Must be the same upper-casing that StoredPassword applies before hashing, or typed lower-case
  // letters would no longer verify.
  const std::string upperTyped = platform::GbkUpperAscii(typed);
  if (platform::IsPasswordHash(stored))
    return platform::VerifyPassword(stored, upperTyped) ? PasswordCheck::Matches : PasswordCheck::Wrong;
  return platform::GbkUpperAscii(stored) == upperTyped ? PasswordCheck::MatchesClearText : PasswordCheck::Wrong;
}

std::string StoredPassword(const std::string& password) {
  return platform::HashPassword(platform::GbkUpperAscii(password));
}

PasswordCheck UserLogin::CheckUser(const std::string& name, const std::string& password) {
  users_.SetFiltered(false);
  users_.SetFilterText(UserNameFilter(name));
  users_.SetFiltered(true);
  users_.First();
  if (users_.IsEmpty()) return PasswordCheck::Wrong;
  const std::string rowName = users_.Fields(kUserNameField - 1)->AsString();
  // The name is compared again in full, so the row is not accepted on the filter's result alone.
  if (platform::GbkUpperAscii(rowName) != platform::GbkUpperAscii(name)) return PasswordCheck::Wrong;
  return CheckPassword(users_.Fields(kUserPasswordField - 1)->AsString(), password);
}

UserLogin::Outcome UserLogin::Try(const std::string& name, const std::string& password) {
  ++level_;
  // An empty name only sends the user back to the name box; the try still counts.
  if (name.empty()) return Outcome::EmptyName;
  const PasswordCheck check = CheckUser(name, password);
  // Empty names count too, so level_ can already be past 3 when a wrong password is typed; hence
  // the test for 3 or more.
  if (check == PasswordCheck::Wrong) return level_ >= kMaxTries ? Outcome::Exhausted : Outcome::Failed;
  if (check == PasswordCheck::MatchesClearText) {
    users_.Edit();
    users_.Fields(kUserPasswordField - 1)->SetAsString(StoredPassword(password));
    users_.Post();
  }
  level_ = static_cast<uint16_t>(users_.Fields(kUserLevelField - 1)->AsInteger());
  waiting_ = false;
  return Outcome::LoggedIn;
}

}  // namespace stats
