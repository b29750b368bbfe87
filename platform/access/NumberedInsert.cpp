#include "platform/access/NumberedInsert.h"

#include <algorithm>

#include "platform/Gbk.h"
#include "platform/access/JetTokens.h"
#include "platform/access/SqlQuoting.h"

namespace platform::access {
namespace {

using Tokens = std::vector<JetToken>;
using Range = std::pair<size_t, size_t>;  // tokens [first, second)

// The parts of "INSERT INTO t [(c, ...)] VALUES (e, ...)" in its tokens.
struct InsertParts {
  std::string table;
  std::vector<Range> names;   // empty when the statement names no columns
  std::vector<Range> values;  // one range per value
  size_t namesEnd = 0;        // the ")" after the names (0: none)
  size_t valuesEnd = 0;       // the ")" after the values
};

// The comma-separated items from `at` (just after "(") to the matching ")"; `end` is
// set to that ")". False when the parentheses do not close.
bool SplitList(const Tokens& tokens, size_t at, std::vector<Range>& items, size_t& end) {
  int depth = 0;
  size_t begin = at;
  for (size_t i = at; i < tokens.size(); ++i) {
    if (tokens[i].IsSymbol("(")) ++depth;
    if (tokens[i].IsSymbol(")") && depth-- == 0) {
      items.emplace_back(begin, i);
      end = i;
      return true;
    }
    if (tokens[i].IsSymbol(",") && depth == 0) {
      items.emplace_back(begin, i);
      begin = i + 1;
    }
  }
  return false;
}

bool ReadParts(const Tokens& tokens, InsertParts& parts) {
  if (tokens.size() < 6 || !tokens[0].IsWord("INSERT") || !tokens[1].IsWord("INTO") || !tokens[2].IsName()) return false;
  parts.table = tokens[2].text;
  size_t at = 3;
  if (tokens[at].IsSymbol("(")) {
    if (!SplitList(tokens, at + 1, parts.names, parts.namesEnd)) return false;
    for (const Range& name : parts.names)
      if (name.second != name.first + 1 || !tokens[name.first].IsName()) return false;
    at = parts.namesEnd + 1;
  }
  if (at + 1 >= tokens.size() || !tokens[at].IsWord("VALUES") || !tokens[at + 1].IsSymbol("(")) return false;
  if (!SplitList(tokens, at + 2, parts.values, parts.valuesEnd)) return false;
  // One row, nothing after it.
  return parts.valuesEnd + 1 == tokens.size();
}

std::string Text(const Tokens& tokens, size_t begin, size_t end) {
  std::string text;
  for (size_t i = begin; i < end; ++i) text += (tokens[i].spaceBefore && !text.empty() ? " " : "") + TokenText(tokens[i]);
  return text;
}

}  // namespace

NumberedInsert NumberInsert(std::string_view sqliteInsert,
                            const std::function<const TableIdentities&(std::string_view table)>& identitiesOf) {
  NumberedInsert kept;
  const Tokens tokens = TokenizeJet(sqliteInsert);
  InsertParts parts;
  if (!ReadParts(tokens, parts)) return kept;
  const TableIdentities& identities = identitiesOf(parts.table);
  if (!identities.layerNumbers || identities.columns.empty()) return kept;
  // The column of each value, upper-cased as the counters name them.
  std::vector<std::string> names;
  if (parts.names.empty()) {
    for (const std::string& name : identities.allColumns) names.push_back(GbkUpperAscii(name));
  } else {
    for (const Range& name : parts.names) names.push_back(GbkUpperAscii(tokens[name.first].text));
  }
  if (names.size() != parts.values.size()) return kept;  // SQLite refuses it as it is

  std::vector<std::string> values;
  NumberedInsert numbered;
  int parameters = 0;
  for (size_t v = 0; v < parts.values.size(); ++v) {
    const auto [begin, end] = parts.values[v];
    const bool identity = std::find(identities.columns.begin(), identities.columns.end(), names[v]) != identities.columns.end();
    const bool one = end == begin + 1;
    if (identity && one && tokens[begin].IsWord("NULL")) {
      values.push_back(NextIdentityExpression(parts.table, names[v]));
    } else if (identity && one && tokens[begin].kind == JetTokenKind::Parameter) {
      numbered.identityParameters.push_back(parameters + 1);
      values.push_back("coalesce(?, " + NextIdentityExpression(parts.table, names[v]) + ")");
    } else if (identity) {
      return kept;
    } else {
      values.push_back(Text(tokens, begin, end));
    }
    for (size_t i = begin; i < end; ++i)
      if (tokens[i].kind == JetTokenKind::Parameter) ++parameters;
  }
  std::string columnList;
  for (const Range& name : parts.names) columnList += (columnList.empty() ? "" : ", ") + TokenText(tokens[name.first]);
  if (parts.names.empty())
    for (const std::string& name : identities.allColumns) columnList += (columnList.empty() ? "" : ", ") + QuoteIdentifier(name);
  // Identity columns the statement leaves out are numbered too.
  for (const std::string& column : identities.columns) {
    if (std::find(names.begin(), names.end(), column) != names.end()) continue;
    columnList += (columnList.empty() ? "" : ", ") + QuoteIdentifier(column);
    values.push_back(NextIdentityExpression(parts.table, column));
  }
  std::string valueList;
  for (const std::string& value : values) valueList += (valueList.empty() ? "" : ", ") + value;
  numbered.table = parts.table;
  numbered.sql = "INSERT INTO " + QuoteIdentifier(parts.table) + " (" + columnList + ") VALUES (" + valueList + ")";
  return numbered;
}

}  // namespace platform::access
