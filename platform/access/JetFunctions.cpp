#include "platform/access/JetFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/access/AccessColumns.h"
#include "platform/access/AccessError.h"
#include "platform/access/JetIdentity.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace platform::access {
namespace {

// The characters of a GBK text as byte ranges: a lead byte takes the byte after it.
std::vector<std::string_view> GbkCharacters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    const size_t width = IsGbkLeadPairAt(text, i) ? 2 : 1;
    out.push_back(text.substr(i, width));
    i += width;
  }
  return out;
}

bool SameCharacter(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 2) return a == b;
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  return upper(static_cast<unsigned char>(a[0])) == upper(static_cast<unsigned char>(b[0]));
}

int CompareJetNoCase(void*, int sizeA, const void* a, int sizeB, const void* b) {
  return CompareJetText(std::string_view(static_cast<const char*>(a), static_cast<size_t>(sizeA)),
                        std::string_view(static_cast<const char*>(b), static_cast<size_t>(sizeB)));
}

// A value's bytes as a text: a text's or a blob's own bytes, a number's text form. A
// text is taken as it is held: asked for as a text, SQLite would first copy one that
// does not end in a zero byte (every text a statement has bound without a copy), only
// to add that byte.
std::string_view TextOf(sqlite3_value* value) {
  const int type = sqlite3_value_type(value);
  const void* bytes =
      type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
  return bytes ? std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_value_bytes(value)))
               : std::string_view();
}

void ResultText(sqlite3_context* context, std::string_view text) {
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// like(pattern, text [, escape]): SQLite calls it for "text LIKE pattern".
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(context);
  char escape = 0;
  if (argc == 3) {
    const std::string_view e = TextOf(argv[2]);
    if (e.size() != 1) return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
    escape = e[0];
  }
  sqlite3_result_int(context, GbkLikeMatch(TextOf(argv[0]), TextOf(argv[1]), escape) ? 1 : 0);
}

// A value as Jet's arithmetic sees it: numbers as they are, texts when they read as
// a number; false for a text that is none.
bool NumberOf(sqlite3_value* value, double& number, bool& whole, int64_t& integer) {
  const int type = sqlite3_value_numeric_type(value);
  if (type == SQLITE_INTEGER) {
    integer = sqlite3_value_int64(value);
    number = static_cast<double>(integer);
    whole = true;
    return true;
  }
  if (type == SQLITE_FLOAT) {
    number = sqlite3_value_double(value);
    whole = false;
    return true;
  }
  const std::string trimmed(TrimText(TextOf(value)));
  if (auto parsed = TextToFloat(trimmed)) {
    number = *parsed;
    whole = false;
    return true;
  }
  return false;
}

void PlusFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(context);
  const int left = sqlite3_value_type(argv[0]), right = sqlite3_value_type(argv[1]);
  if (left == SQLITE_TEXT && right == SQLITE_TEXT) {
    std::string joined(TextOf(argv[0]));
    joined.append(TextOf(argv[1]));
    return ResultText(context, joined);
  }
  double a, b;
  bool wholeA, wholeB;
  int64_t ia = 0, ib = 0;
  if (!NumberOf(argv[0], a, wholeA, ia) || !NumberOf(argv[1], b, wholeB, ib))
    return sqlite3_result_error(context, "Data type mismatch in criteria expression.", -1);
  if (wholeA && wholeB) return sqlite3_result_int64(context, ia + ib);
  sqlite3_result_double(context, a + b);
}

void MidFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const int64_t start = sqlite3_value_int64(argv[1]);
  const int64_t length = argc == 3 ? sqlite3_value_int64(argv[2]) : INT64_MAX;
  if (start < 1 || length < 0) return sqlite3_result_error(context, "Invalid procedure call or argument (Mid)", -1);
  const std::vector<std::string_view> characters = GbkCharacters(TextOf(argv[0]));
  std::string out;
  for (int64_t i = start - 1; i < static_cast<int64_t>(characters.size()) && i - (start - 1) < length; ++i)
    out.append(characters[static_cast<size_t>(i)]);
  ResultText(context, out);
}

// CInt (argument "i") and CLng ("l"): whole numbers within 16 or 32 bits.
void ConvertWholeFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  const bool isLong = *static_cast<const char*>(sqlite3_user_data(context)) == 'l';
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_error(context, "Invalid use of Null", -1);
  double number;
  bool whole;
  int64_t integer;
  if (!NumberOf(argv[0], number, whole, integer))
    return sqlite3_result_error(context, "Data type mismatch in criteria expression.", -1);
  const double rounded = RoundHalfEven(number);
  const double limit = isLong ? 2147483648.0 : 32768.0;
  if (rounded < -limit || rounded > limit - 1) return sqlite3_result_error(context, "Overflow", -1);
  sqlite3_result_int64(context, static_cast<int64_t>(rounded));
}

// jetfits(text, width, 'Table.Column'): 1 when the text has at most `width` GBK
// characters (or is null); Jet's refusal otherwise.
void FitsFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_int(context, 1);
  if (GbkCharacterCount(TextOf(argv[0])) <= static_cast<size_t>(sqlite3_value_int64(argv[1])))
    return sqlite3_result_int(context, 1);
  const std::string message = TooSmallText(TextOf(argv[2]));
  NoteFunctionFault(TooLongFault(TextOf(argv[2]), static_cast<int>(sqlite3_value_int64(argv[1]))), message);
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

bool LikeFrom(const std::vector<std::string_view>& pattern, size_t p, const std::vector<std::string_view>& text,
              size_t t, char escape) {
  while (p < pattern.size()) {
    const std::string_view c = pattern[p];
    if (c.size() == 1 && c[0] == '%' ) {
      while (p < pattern.size() && pattern[p] == "%") ++p;
      if (p == pattern.size()) return true;
      for (size_t from = t; from <= text.size(); ++from)
        if (LikeFrom(pattern, p, text, from, escape)) return true;
      return false;
    }
    if (t == text.size()) return false;
    if (c.size() == 1 && c[0] == '_') {
      ++p, ++t;
      continue;
    }
    std::string_view literal = c;
    if (escape && c.size() == 1 && c[0] == escape && p + 1 < pattern.size()) literal = pattern[++p];
    if (!SameCharacter(literal, text[t])) return false;
    ++p, ++t;
  }
  return t == text.size();
}

}  // namespace

int CompareJetText(std::string_view first, std::string_view second) {
  // Up to the first byte of a GBK character in either text no byte is a trail byte:
  // the letters are upper-cased and the bytes compared unsigned. From that byte on,
  // where both texts stand at a character's start, the GBK walk compares the rest.
  const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; };
  const size_t common = std::min(first.size(), second.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(first[i]), y = static_cast<unsigned char>(second[i]);
    if ((x | y) >= 0x80) return GbkCompareTextIgnoreAsciiCase(first.substr(i), second.substr(i));
    if (upper(x) != upper(y)) return upper(x) < upper(y) ? -1 : 1;
  }
  // The shorter first when one starts the other.
  return first.size() == second.size() ? 0 : first.size() < second.size() ? -1 : 1;
}

bool GbkLikeMatch(std::string_view pattern, std::string_view text, char escape) {
  return LikeFrom(GbkCharacters(pattern), 0, GbkCharacters(text), 0, escape);
}

double RoundHalfEven(double value) { return std::nearbyint(value); }

void RegisterJetFunctions(sqlite3* db) {
  static const char kInt = 'i', kLong = 'l';
  constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_collation(db, kJetCollation, SQLITE_UTF8, nullptr, CompareJetNoCase);
  sqlite3_create_function(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "mid", 2, flags, nullptr, MidFunction, nullptr, nullptr);
  sqlite3_create_function(db, "mid", 3, flags, nullptr, MidFunction, nullptr, nullptr);
  sqlite3_create_function(db, "cint", 1, flags, const_cast<char*>(&kInt), ConvertWholeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "clng", 1, flags, const_cast<char*>(&kLong), ConvertWholeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "jetplus", 2, flags, nullptr, PlusFunction, nullptr, nullptr);
  sqlite3_create_function(db, "jetfits", 3, flags, nullptr, FitsFunction, nullptr, nullptr);
  // The identity guards ask it; a connection of the layer answers for itself.
  RegisterIdentityGrant(db, nullptr);
}

}  // namespace platform::access
