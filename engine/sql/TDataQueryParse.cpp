// TDataQuery: which statement a text starts with, the transaction statements and the
// end of a statement.

#include "engine/sql/SqlTokens.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"

namespace korvel {

// Turns the start of a statement's text into Kind and hands the rest to the grammar for that kind.
// The order matters: Reset comes first, then the caller's flags, then DispatchStatement, which may
// still set Parenthesized itself, and last the grammar, which relies on Kind and on the token left
// current. A query already executed is left untouched. Transaction statements are short enough to
// be parsed here, and ParseEndOfStatement checks that nothing unexpected follows them.
void TDataQuery::Parse(bool mustBeSelect, bool parenthesized, TDataQuery* parent, bool unionMember) {
  if (Executed) return;
  Reset();
  SubSelect = mustBeSelect;
  Parenthesized = parenthesized;
  UnionMember = unionMember;
  UnionParent = parent;
  DispatchStatement(mustBeSelect);
  switch (Kind) {
    case skSelect: ParseSelect(); break;
    case skInsert: ParseInsert(); break;
    case skUpdate: ParseUpdate(); break;
    case skDelete: ParseDelete(); break;
    case skCreateTable: ParseCreateTable(); break;
    case skAlterTable: ParseAlterTable(); break;
    case skDropTable: ParseDropTable(); break;
    case skCreateIndex: ParseCreateIndex(); break;
    case skDropIndex: ParseDropIndex(); break;
    // ROLLBACK, COMMIT and START TRANSACTION are what is left here, since a text starting with any
    // other word has already raised an error.
    default: ParseTransactionStatement(); break;
  }
}

// Sets Kind from the leading keywords. The keyword after CREATE, ALTER or DROP stays
// current for the definition grammars.
void TDataQuery::DispatchStatement(bool mustBeSelect) {
  TExpressionParser& parser = Parser();
  static constexpr std::string_view kSelectExpected = "SELECT keyword expected, instead found '";
  if (mustBeSelect) {
    // An opening parenthesis is not accepted on this path; the caller reports one through the
    // parenthesized argument.
    if (!parser.IsKeyword("SELECT")) RaiseFound(parser, kSelectExpected);
    Kind = skSelect;
    return;
  }
  if (IsSymbolToken(parser, '(')) {
    parser.NextToken();
    // Overrides the flag Parse took from its caller, as the parenthesis was found in the text
    // itself.
    Parenthesized = 1;
    if (!parser.IsKeyword("SELECT")) RaiseFound(parser, kSelectExpected);
    Kind = skSelect;
    return;
  }
  struct Leading {
    std::string_view word;
    uint8_t kind;
  };
  static constexpr Leading kSingleWords[] = {{"SELECT", skSelect},   {"INSERT", skInsert},     {"UPDATE", skUpdate},
                                             {"DELETE", skDelete},   {"ROLLBACK", skRollback}, {"COMMIT", skCommit}};
  // A match leaves the keyword itself current, so the grammar that follows has to step over it.
  for (const Leading& leading : kSingleWords) {
    if (parser.IsKeyword(leading.word)) {
      Kind = leading.kind;
      return;
    }
  }
  if (parser.IsKeyword("CREATE")) {
    parser.NextToken();
    if (parser.IsKeyword("TABLE")) {
      Kind = skCreateTable;
    } else if (IsAnyKeyword(parser, {"INDEX", "UNIQUE", "ASC", "ASCENDING", "DESC", "DESCENDING", "NOCASE"})) {
      // The word found stays current: for CREATE UNIQUE INDEX the index grammar starts at UNIQUE,
      // not at INDEX.
      Kind = skCreateIndex;
    } else {
      RaiseFound(parser,
                 "TABLE, INDEX, UNIQUE, ASC, ASCENDING, DESC, DESCENDING, or NOCASE keyword expected, instead found '");
    }
  } else if (parser.IsKeyword("ALTER")) {
    parser.NextToken();
    if (!parser.IsKeyword("TABLE")) RaiseFound(parser, "TABLE keyword expected, instead found '");
    Kind = skAlterTable;
  } else if (parser.IsKeyword("DROP")) {
    parser.NextToken();
    if (parser.IsKeyword("TABLE")) {
      Kind = skDropTable;
    } else if (parser.IsKeyword("INDEX")) {
      Kind = skDropIndex;
    } else {
      RaiseFound(parser, "TABLE or INDEX keyword expected, instead found '");
    }
  } else if (parser.IsKeyword("START")) {
    parser.NextToken();
    if (!parser.IsKeyword("TRANSACTION")) RaiseFound(parser, "TRANSACTION keyword expected, instead found '");
    Kind = skStartTransaction;
  } else {
    RaiseFound(parser, "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found '");
  }
}

// START TRANSACTION; ROLLBACK [WORK]; COMMIT [WORK] [FLUSH].
void TDataQuery::ParseTransactionStatement() {
  TExpressionParser& parser = Parser();
  // One step is right for all three kinds: the current token is ROLLBACK, COMMIT or, as START was
  // already passed, TRANSACTION.
  parser.NextToken();
  if (Kind != skStartTransaction && parser.IsKeyword("WORK")) parser.NextToken();
  // FLUSH is looked for only after COMMIT, so ROLLBACK FLUSH fails in the end-of-statement check
  // below.
  if (Kind == skCommit) TakeFlagKeyword(parser, "FLUSH", CommitFlush);
  ParseEndOfStatement();
}

void TDataQuery::ParseEndOfStatement() {
  TExpressionParser& parser = Parser();
  if (IsSymbolToken(parser, ';')) {
    // Takes one semicolon and leaves the text after it unread, current for whoever parses the next
    // statement.
    parser.NextToken();
    return;
  }
  if (IsEndOfText(parser)) return;
  parser.RaiseParseError("End of " + StatementKindName(Kind) + " statement expected, " + "instead found " + "'" +
                         parser.TokenText() + "'");
}

}  // namespace korvel
