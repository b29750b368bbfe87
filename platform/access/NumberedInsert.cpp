#include "platform/access/NumberedInsert.h"

#include <algorithm>

#include "platform/access/JetTokens.h"
#include "platform/access/SqlQuoting.h"
#include "platform/text/Gbk.h"

namespace platform::access {
namespace {

using Tokens = std::vector<JetToken>;

// The one-row "INSERT INTO t [(c, ...)] VALUES (e, ...)": its head (up to VALUES) as
// tokens, its values as pieces of the text. The values are only cut at their commas,
// never read token by token: they may be long texts.
struct InsertParts {
  std::string table;
  std::vector<std::string> names;  // as written (TokenText); empty when none are named
  std::vector<std::string> upperNames;
  std::vector<std::string_view> values;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Where the quote opened at `at` closes (the index after it); npos when it does not.
// No GBK trail byte is a single or double quote, so those are found byte by byte at
// once; a back quote or bracket may be a trail byte and is looked for character by
// character.
size_t QuoteEnd(std::string_view text, size_t at) {
  const char close = text[at] == '[' ? ']' : text[at];
  const bool plain = close == '\'' || close == '"';
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (plain) {
      i = text.find(close, i);
      if (i == std::string_view::npos) break;
    } else if (IsGbkLeadByte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (text[i] != close) continue;
    if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return std::string_view::npos;
}

// Cuts "e, e, ...)" (what follows the opening parenthesis) at its top-level commas;
// false unless the list closes at the end of the text.
bool CutValues(std::string_view text, std::vector<std::string_view>& values) {
  int depth = 0;
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsGbkLeadByte(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const size_t end = QuoteEnd(text, i);
      if (end == std::string_view::npos) return false;
      i = end - 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ',' && depth == 0) {
      values.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    } else if (c == ')' && depth-- == 0) {
      values.push_back(text.substr(begin, i - begin));
      return Trimmed(text.substr(i + 1)).empty();
    }
  }
  return false;
}

// The "?" places in a piece of text, quotes left out.
int Places(std::string_view text) {
  int places = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsGbkLeadByte(static_cast<unsigned char>(c))) ++i;
    else if (c == '\'' || c == '"' || c == '`' || c == '[') i = QuoteEnd(text, i) - 1;
    else if (c == '?') ++places;
  }
  return places;
}

bool IsWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '$' || b >= 0x80;
}

// Where the first word VALUES outside quotes stands; npos when there is none.
size_t FindValuesWord(std::string_view sql) {
  constexpr std::string_view kWord = "VALUES";
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      i = QuoteEnd(sql, i);
      if (i == std::string_view::npos) return i;
      --i;
    } else if (IsWordByte(c)) {
      size_t end = i;
      while (end < sql.size() && IsWordByte(sql[end])) end += IsGbkLeadByte(static_cast<unsigned char>(sql[end])) ? 2 : 1;
      if (GbkSameTextIgnoreAsciiCase(sql.substr(i, end - i), kWord)) return i;
      i = end - 1;
    }
  }
  return std::string_view::npos;
}

bool ReadParts(std::string_view sql, InsertParts& parts) {
  // The head ends at the word VALUES: its tokens are few.
  const size_t values = FindValuesWord(sql);
  if (values == std::string_view::npos) return false;
  const Tokens head = TokenizeJet(sql.substr(0, values));
  if (head.size() < 3 || !head[0].IsWord("INSERT") || !head[1].IsWord("INTO") || !head[2].IsName()) return false;
  parts.table = head[2].text;
  size_t at = 3;
  if (at < head.size() && head[at].IsSymbol("(")) {
    for (++at; at + 1 < head.size() && head[at].IsName(); at += 2) {
      parts.names.push_back(TokenText(head[at]));
      parts.upperNames.push_back(GbkUpperAscii(head[at].text));
      if (head[at + 1].IsSymbol(")")) break;
      if (!head[at + 1].IsSymbol(",")) return false;
    }
    if (at + 1 >= head.size() || !head[at + 1].IsSymbol(")")) return false;
    at += 2;
  }
  // Nothing else before VALUES, then "(".
  if (at != head.size()) return false;
  std::string_view rest = sql.substr(values + 6);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() != '(') return false;
  return CutValues(rest.substr(1), parts.values);
}

}  // namespace

NumberedInsert NumberInsert(std::string_view sqliteInsert,
                            const std::function<const TableIdentities&(std::string_view table)>& identitiesOf) {
  NumberedInsert kept;
  InsertParts parts;
  if (!ReadParts(sqliteInsert, parts)) return kept;
  const TableIdentities& identities = identitiesOf(parts.table);
  if (!identities.layerNumbers || identities.columns.empty()) return kept;
  // The column of each value, upper-cased as the counters name them.
  std::vector<std::string> names = parts.upperNames;
  std::vector<std::string> shownNames = parts.names;
  if (names.empty()) {
    for (const std::string& name : identities.allColumns) {
      names.push_back(GbkUpperAscii(name));
      shownNames.push_back(QuoteIdentifier(name));
    }
  }
  if (names.size() != parts.values.size()) return kept;  // SQLite refuses it as it is

  NumberedInsert numbered;
  std::string columnList, valueList;
  const auto add = [&](const std::string& name, std::string_view value) {
    columnList += (columnList.empty() ? "" : ", ") + name;
    if (!valueList.empty()) valueList += ", ";
    valueList += value;
  };
  int places = 0;
  for (size_t v = 0; v < parts.values.size(); ++v) {
    const std::string_view value = Trimmed(parts.values[v]);
    const bool identity = std::find(identities.columns.begin(), identities.columns.end(), names[v]) != identities.columns.end();
    if (!identity) {
      add(shownNames[v], value);
      places += Places(value);
    } else if (GbkSameTextIgnoreAsciiCase(value, "NULL")) {
      add(shownNames[v], NextIdentityExpression(parts.table, names[v]));
    } else if (value == "?") {
      numbered.identityParameters.push_back(++places);
      add(shownNames[v], "coalesce(?, " + NextIdentityExpression(parts.table, names[v]) + ")");
    } else {
      return kept;
    }
  }
  // Identity columns the statement leaves out are numbered too.
  for (const std::string& column : identities.columns)
    if (std::find(names.begin(), names.end(), column) == names.end())
      add(QuoteIdentifier(column), NextIdentityExpression(parts.table, column));
  numbered.table = parts.table;
  numbered.sql = "INSERT INTO " + QuoteIdentifier(parts.table) + " (" + columnList + ") VALUES (" + valueList + ")";
  return numbered;
}

}  // namespace platform::access
