#pragma once
// What SQLite needs to run translated Jet SQL on GBK texts: the collation JETNOCASE
// (bytes compared after the ASCII letters are upper-cased, trail bytes left alone),
// a GBK-aware LIKE that ignores ASCII case, Mid counted in GBK characters, CInt and
// CLng rounding halves to even, and JETPLUS, Jet's "+" (texts joined, numbers added,
// null when a side is null), and JETFITS, the width check of text columns. None of
// them uses SQLite's UTF-8 text functions.

#include <string_view>

struct sqlite3;

namespace platform::access {

constexpr const char* kJetCollation = "JETNOCASE";

void RegisterJetFunctions(sqlite3* db);

// How two texts compare under JETNOCASE: below, at or above 0 as `first` sorts before,
// with or after `second`.
int CompareJetText(std::string_view first, std::string_view second);

// Jet's LIKE on GBK texts: "%" any run of characters, "_" one character (a lead byte
// and the byte after it, or a lone byte), ASCII letters compared without case.
// `escape` (0: none) makes the next pattern character literal.
bool GbkLikeMatch(std::string_view pattern, std::string_view text, char escape = 0);

// Jet's CInt/CLng rounding: to the nearest whole number, halves to the even one.
double RoundHalfEven(double value);

}  // namespace platform::access
