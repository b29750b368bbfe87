#pragma once
// Passwords of the programs' own users are never stored: the store keeps a one-way
// hash string (libsodium's crypto_pwhash_str, Argon2id with a random salt and the
// interactive cost), and a typed password is checked against it. Whether a password
// is compared without case is the caller's choice: it upper-cases the text (ASCII
// letters only) before hashing and before checking.

#include <string>
#include <string_view>

namespace platform {

// The hash string of the password (printable ASCII, under 128 bytes). Throws
// std::runtime_error when the hashing library cannot work (out of memory).
std::string HashPassword(std::string_view password);

// Whether the password is the one the hash string was made from. False for a text
// that is not a hash string.
bool VerifyPassword(std::string_view hash, std::string_view password);

// Whether a stored text is a hash string of HashPassword rather than a password kept
// in clear by an older store.
bool IsPasswordHash(std::string_view stored);

}  // namespace platform
