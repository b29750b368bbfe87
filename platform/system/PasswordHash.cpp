/*
 * Turns a password into a hash string with libsodium and checks typed passwords against such
 * strings. Hashing and checking both start the library first, and a check turns away text that
 * does not have the form of a hash before the library sees it.
 */
#include "platform/system/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace platform {
namespace {

void StartSodium() {
  // sodium_init gives 1 when the library was already started, so just a negative result is a
  // failure.
  static const bool started = sodium_init() >= 0;
  if (!started) throw std::runtime_error("the password hashing library cannot start");
}

}  // namespace

std::string HashPassword(std::string_view password) {
  StartSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return hash;
}

bool VerifyPassword(std::string_view hash, std::string_view password) {
  StartSodium();
  if (!IsPasswordHash(hash)) return false;
  const std::string terminated(hash);  // the library reads a NUL-terminated text
  return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

bool IsPasswordHash(std::string_view stored) {
  static constexpr std::string_view kPrefix = crypto_pwhash_STRPREFIX;
  // The size limit counts the terminating NUL, hence the strict comparison. An embedded NUL would
  // cut the text short once it is passed on as a C string.
  return stored.size() < crypto_pwhash_STRBYTES && stored.substr(0, kPrefix.size()) == kPrefix &&
         stored.find('\0') == std::string_view::npos;
}

}  // namespace platform
