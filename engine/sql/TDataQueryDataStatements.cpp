// TDataQuery: the INSERT, UPDATE and DELETE grammars and their COMMIT option.

#include <array>

#include "engine/base/EnginePaths.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/SqlTokens.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TableFileNames.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Reads the INSERT, UPDATE and DELETE grammars from the statement's parser into the query's
// Sources, UpdateFields, UpdateValues and option members; nothing is run here. The methods share
// one token stream, so each must leave the parser on the first token it does not use. Trailing
// options are read in a fixed order, and one written out of order is left over for
// ParseEndOfStatement. The lists of stop words keep a keyword that follows a table name from being
// taken as its correlation name.
constexpr std::string_view kAfterFrom = "Table name expected after FROM keyword, instead found '";
constexpr std::array<std::string_view, 1> kUpdateTargetCorrelationStops = {"SET"};
// FULL ends the FROM item here as in SELECT.
constexpr std::array<std::string_view, 9> kUpdateFromCorrelationStops = {
    "LEFT", "RIGHT", "INNER", "JOIN", "WHERE", "NOAUTOINC", "COMMIT", "NOJOINOPTIMIZE", "FULL"};
// ParseDelete reads no NOAUTOINC option, so that word is not a stop here.
constexpr std::array<std::string_view, 8> kDeleteCorrelationStops = {"LEFT",   "RIGHT",          "INNER", "JOIN",
                                                                     "WHERE",  "COMMIT", "NOJOINOPTIMIZE", "FULL"};

// An INSERT without a column list still gets one target entry, named '*'. UpdateFields then holds
// one entry however many values follow, so its size says nothing about the number of columns.
void AddAllColumnsTarget(TDataQuery& query) {
  auto all = std::make_unique<TUpdateField>(&query);
  // Filled rather than copied from a literal: the compiler's overlap check misreads that copy here.
  all->ColumnName.assign(1, '*');
  query.UpdateFields.push_back(std::move(all));
}

}  // namespace

void TDataQuery::ParseInsert() {
  TExpressionParser& parser = Parser();
  LiveResult = 1;
  parser.NextToken();
  ExpectKeyword(parser, "INTO", "INTO keyword expected, instead found '");
  if (!IsNameToken(parser)) RaiseFound(parser, "Table name expected after INTO clause, instead found '");
  int16_t tableCounter = 1;
  Sources.push_back(NewSourceTable(tableCounter, "Table name expected after INTO keyword, instead found '"));
  // A name here is the table's alias unless it is one of the two words that can start the source
  // of the rows.
  if (IsNameToken(parser) && !IsAnyKeyword(parser, {"VALUES", "SELECT"})) {
    Sources.back()->SetAlias(parser.TokenText());
    parser.NextToken();
  }
  bool sourceRead = false;
  // A parenthesis opens either a column list or a parenthesized SELECT, and the next token
  // decides. In INSERT INTO T (SELECT ...) there is no column list, and sourceRead keeps the part
  // below from asking for a second source.
  if (IsSymbolToken(parser, '(')) {
    parser.NextToken();
    if (parser.IsKeyword("SELECT")) {
      AddAllColumnsTarget(*this);
      ParseInsertSource(true);
      sourceRead = true;
    } else {
      for (;;) {
        UpdateFields.push_back(std::make_unique<TUpdateField>(this));
        ParseColumn(*UpdateFields.back(), false);
        if (!IsSymbolToken(parser, ',')) break;
        parser.NextToken();
      }
      ExpectSymbol(parser, ')', "Right parentheses expected after list of table columns, instead found '");
    }
  } else {
    AddAllColumnsTarget(*this);
  }
  if (!sourceRead) {
    if (parser.IsKeyword("VALUES")) {
      parser.NextToken();
      ExpectSymbol(parser, '(', "Left parentheses expected after VALUES keyword, instead found '");
      for (;;) {
        UpdateValues.push_back(std::make_unique<TUpdateValue>(this));
        ParseValue(*UpdateValues.back());
        if (!IsSymbolToken(parser, ',')) break;
        parser.NextToken();
      }
      ExpectSymbol(parser, ')', "Right parentheses expected after list of values, instead found '");
    } else if (parser.IsKeyword("SELECT")) {
      ParseInsertSource(false);
    } else {
      RaiseFound(parser, "VALUES or SELECT  keyword expected, instead found '");
    }
  }
  TakeFlagKeyword(parser, "NOAUTOINC", NoAutoInc);
  ParseCommitOptions();
  ParseEndOfStatement();
}

// The SELECT of INSERT ... SELECT; written as "( SELECT ... )" it must be closed.
void TDataQuery::ParseInsertSource(bool parenthesized) {
  InsertFromSelect = 1;
  // The SELECT becomes a query of its own, handed over to the statement; InsertSource just points
  // to it.
  TDataQuery* source = Statement->AddQuery(std::make_unique<TDataQuery>(Statement));
  InsertSource = source;
  source->Parse(true, parenthesized, nullptr, false);
  // Set after Parse, so it holds whatever Parse did with the flag.
  source->LiveResult = 1;
}

void TDataQuery::ParseUpdate() {
  TExpressionParser& parser = Parser();
  LiveResult = 1;
  int16_t tableCounter = 1;
  parser.NextToken();
  constexpr std::string_view kTableExpected = "Table name expected, instead found '";
  if (!IsNameToken(parser)) RaiseFound(parser, kTableExpected);
  Sources.push_back(NewSourceTable(tableCounter, kTableExpected));
  ParseCorrelationName(*Sources.back(), kUpdateTargetCorrelationStops);
  ExpectKeyword(parser, "SET", "SET keyword expected, instead found '");
  for (;;) {
    UpdateFields.push_back(std::make_unique<TUpdateField>(this));
    // A single operand is read because a full expression would swallow the assignment as a
    // comparison: in SET Price = 5 the parser has to stop after Price and leave the = for
    // ExpectSymbol. Each pass adds one field and one value, which keeps the two lists paired by
    // index.
    ParseColumn(*UpdateFields.back(), true);
    ExpectSymbol(parser, '=', "Assignment (=) operator expected after column name, instead found '");
    UpdateValues.push_back(std::make_unique<TUpdateValue>(this));
    ParseValue(*UpdateValues.back());
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
  if (parser.IsKeyword("FROM")) {
    parser.NextToken();
    ParseFirstUpdateFromItem(tableCounter);
    while (IsSymbolToken(parser, ',')) {
      HasMultipleSources = 1;
      parser.NextToken();
      Sources.push_back(NewSourceTable(tableCounter, kAfterFrom));
      TSourceTable& table = *Sources.back();
      ParseCorrelationName(table, kUpdateFromCorrelationStops);
      // The alias can be compared with those of the other sources only once the correlation name
      // has been read.
      CheckDuplicateAlias(table.Alias, &table);
      ParseJoins(tableCounter);
    }
  }
  ParseWhere();
  TakeFlagKeyword(parser, "NOAUTOINC", NoAutoInc);
  ParseCommitOptions();
  TakeFlagKeyword(parser, "NOJOINOPTIMIZE", NoJoinOptimize);
  ParseEndOfStatement();
}

// The first FROM item of UPDATE names the updated table again, adding no source.
void TDataQuery::ParseFirstUpdateFromItem(int16_t& tableCounter) {
  TExpressionParser& parser = Parser();
  // ParseUpdate adds the updated table before it reads anything else, so it is at the front.
  TSourceTable& updated = *Sources.front();
  bool inMemory = false;
  std::string name = ReadTableReference(parser, kAfterFrom, inMemory);
  if (IsRelease324()) name = ForwardSlashesToBackslashes(name);
  std::optional<std::string> alias = ReadCorrelationName(kUpdateFromCorrelationStops);
  // After UPDATE Orders o, both FROM orders and FROM Orders O match, while FROM Orders x is
  // refused. Names compare without regard to ASCII case, and an alias is compared only if one is
  // written. The in-memory mark is tested one way: it may be left out here, but not added for a
  // table that was not updated in memory.
  if ((inMemory && !updated.InMemory) ||
      !platform::GbkSameTextIgnoreAsciiCase(ExtractTableName(name, kDataFileExt), updated.TableName) ||
      (alias && !platform::GbkSameTextIgnoreAsciiCase(*alias, updated.Alias))) {
    parser.RaiseParseError(
        "The first source table specified in FROM clause must match the table being updated in the UPDATE statement");
  }
  CheckDuplicateAlias(updated.Alias, &updated);
  // Joins written after the repeated name are read here, before ParseUpdate looks for a comma and
  // further tables.
  ParseJoins(tableCounter);
}

void TDataQuery::ParseDelete() {
  TExpressionParser& parser = Parser();
  LiveResult = 1;
  parser.NextToken();
  ExpectKeyword(parser, "FROM", "FROM keyword expected, instead found '");
  int16_t tableCounter = 1;
  // The table goes through the general FROM reader, so a DELETE can name joined tables as well.
  ParseFromItems(tableCounter, kDeleteCorrelationStops);
  ParseWhere();
  ParseCommitOptions();
  TakeFlagKeyword(parser, "NOJOINOPTIMIZE", NoJoinOptimize);
  ParseEndOfStatement();
}

// Accepts COMMIT INTERVAL 100, COMMIT FLUSH and COMMIT INTERVAL 100 FLUSH. COMMIT alone is an
// error, and in COMMIT FLUSH INTERVAL 100 the INTERVAL stays unread.
void TDataQuery::ParseCommitOptions() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("COMMIT")) return;
  parser.NextToken();
  if (parser.IsKeyword("INTERVAL")) {
    parser.NextToken();
    // The limits passed to ReadInteger keep the value within int32_t, so the cast loses nothing.
    CommitInterval = static_cast<int32_t>(
        ReadInteger(parser, "Integer value expected after INTERVAL keyword, instead found '", 0, INT32_MAX));
    // Tells an explicit COMMIT INTERVAL 0 from a statement that gives no interval.
    CommitIntervalGiven = 1;
  } else if (!parser.IsKeyword("FLUSH")) {
    RaiseFound(parser, "INTERVAL and/or FLUSH keywords expected after COMMIT keyword, instead found '");
  }
  // The test above looked at FLUSH without consuming it, so this one call serves both the form
  // with an interval and the form without.
  TakeFlagKeyword(parser, "FLUSH", CommitFlush);
}

}  // namespace korvel
