// Broken texts to the exact message of the place where each breaks: the statement
// grammars' own messages and the expression parser's in each clause context.

#include "engine/sql/tests/SqlTestSupport.h"

namespace korvel {
namespace {

// Fixture for tables of broken statements: a test hands its rows to ExpectMessages, which prepares
// each text and compares the outcome with the row's message. An empty message marks a text that
// must prepare without error; such rows sit beside broken ones to show where a check ends. Tests
// whose expected text differs between the two releases ask GetParam() which one is running.
class StatementErrorMessagesTest : public test::BothReleasesFixture {
 protected:
  // One row of a table. The message is compared whole, so spacing, quotes and punctuation count:
  // the row for "INSERT INTO t x y" needs the two spaces between SELECT and keyword.
  struct Case {
    std::string text;
    std::string message;
  };
  // The list is only walked during the call. An initializer_list does not own its elements, so it
  // must not be stored for later use.
  void ExpectMessages(std::initializer_list<Case> cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all the wrong rows. The
    // failure is reported at this line whichever row caused it, which is why the text is printed
    // with it.
    for (const Case& c : cases) EXPECT_EQ(PrepareOutcome(c.text), c.message) << c.text;
  }
};
// Tests written with TEST_P run only through an instantiation. This one gives every test of the
// suite two runs, one per release, so a row without a release switch states that both releases
// give the same message.
INSTANTIATE_TEST_SUITE_P(Releases, StatementErrorMessagesTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), test::ReleaseName);

// Covers the choice of statement by its leading keywords. START, ROLLBACK and COMMIT are
// recognised as well, as the later rows show, but the message for an unknown first word does not
// list them. Once an opening parenthesis has been read, only SELECT may follow, so "( UPDATE t"
// gets the shorter message.
TEST_P(StatementErrorMessagesTest, Dispatch) {
  // The word after "instead found" is the token at which reading stopped, and it is empty at the
  // end of the text. In "COMMIT WORK WORK" the first WORK belongs to the statement and the second
  // is left over, so the end of the statement is what was expected. CREATE names the words that
  // may come before INDEX too, since they can follow it directly.
  ExpectMessages({
      {"FOO", "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found 'FOO'"},
      {"", "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found ''"},
      {"( UPDATE t", "SELECT keyword expected, instead found 'UPDATE'"},
      {"CREATE VIEW v",
       "TABLE, INDEX, UNIQUE, ASC, ASCENDING, DESC, DESCENDING, or NOCASE keyword expected, instead found 'VIEW'"},
      {"ALTER INDEX i", "TABLE keyword expected, instead found 'INDEX'"},
      {"DROP t", "TABLE or INDEX keyword expected, instead found 't'"},
      {"START WORK", "TRANSACTION keyword expected, instead found 'WORK'"},
      {"START TRANSACTION x", "End of START TRANSACTION statement expected, instead found 'x'"},
      {"ROLLBACK FLUSH", "End of ROLLBACK statement expected, instead found 'FLUSH'"},
      {"COMMIT WORK WORK", "End of COMMIT statement expected, instead found 'WORK'"},
  });
}

// Walks the SELECT grammar roughly in clause order, breaking one clause per row. A missing operand
// has two kinds of message: where an expression is read, the clause is called empty, as after
// WHERE or HAVING; where a name, number or keyword is read, the message says what was expected and
// which token stood there.
TEST_P(StatementErrorMessagesTest, Select) {
  // A bare word after a table or column is taken as its name, so the error falls on the word after
  // it: in "FROM t x y" x is the correlation name and y is left over. A table without a
  // correlation name goes by its own name, so "FROM t, u t" clashes on t, and x clashes with X
  // because case is ignored. TOP 99999999999 is all digits but does not fit in 32 bits, and gets
  // the same message as a word. A quoted token is shown without its quotes, as with 'pw'.
  ExpectMessages({
      {"SELECT a FROM t x y", "End of SELECT statement expected, instead found 'y'"},
      {"SELECT", "Source column expression is empty"},
      {"SELECT a AS , FROM t", "Symbol or string expected after AS keyword, instead found ','"},
      {"SELECT a AS t . , FROM u", "Symbol or string expected after table correlation name, instead found ','"},
      {"SELECT a b . ( FROM u", "Symbol or string expected after table correlation name, instead found '('"},
      {"SELECT a x y", "FROM keyword expected, instead found 'y'"},
      {"SELECT a FROM ,", "Table name expected after FROM keyword, instead found ','"},
      {"SELECT a FROM d\\,", "Table name expected after FROM keyword, instead found ','"},
      {"SELECT a FROM t AS ,", "Symbol or string expected after AS keyword, instead found ','"},
      {"SELECT a FROM t UNION SELECT b INTO r FROM u", "The INTO clause can only be used with the master query"},
      {"SELECT a INTO , FROM t", "Result table name expected in INTO clause, instead found ','"},
      {"SELECT a INTO d\\( FROM t", "Result table name expected in INTO clause, instead found '('"},
      {"SELECT a FROM t, u t", "Duplicate table correlation name 't' found in source tables"},
      {"SELECT a FROM t x JOIN u X ON x.a = X.a", "Duplicate table correlation name 'X' found in source tables"},
      {"SELECT a FROM t WHERE", "WHERE or JOIN clause is empty"},
      {"SELECT a FROM t GROUP a", "BY keyword expected after GROUP keyword, instead found 'a'"},
      {"SELECT a FROM t GROUP BY ,", "Column name or column number expected in GROUP BY clause, instead found ','"},
      {"SELECT a FROM t GROUP BY a HAVING", "HAVING clause is empty"},
      {"SELECT a FROM t ORDER a", "BY keyword expected after ORDER keyword, instead found 'a'"},
      {"SELECT a FROM t ORDER BY 1.5", "Column name or column number expected in ORDER BY clause, instead found '1.5'"},
      {"SELECT a FROM t TOP x", "Integer value expected after TOP keyword, instead found 'x'"},
      {"SELECT a FROM t TOP 99999999999", "Integer value expected after TOP keyword, instead found '99999999999'"},
      {"SELECT a FROM t WITH x", "LOCKS keyword expected after WITH keyword, instead found 'x'"},
      {"SELECT a FROM t LANGUAGE 'Klingon'", "Invalid language constant 'Klingon' specified after LANGUAGE keyword"},
      {"SELECT a FROM t LANGUAGE 'ANSI Standard' SORT 'Sideways'",
       "Invalid sort constant 'Sideways' specified after SORT keyword"},
      {"SELECT a FROM t ENCRYPTED 'pw'", "WITH keyword expected after ENCRYPTED keyword, instead found 'pw'"},
      {"(SELECT a FROM t", "Right parentheses expected after SELECT statement, instead found ''"},
      {"SELECT a FROM t ORDER BY a UNION SELECT b FROM u", "You cannot use an ORDER BY clause within a UNIONed query"},
      {"SELECT a FROM t UNION SELECT b FROM u x y", "End of SELECT statement expected, instead found 'y'"},
      {"SELECT SUM(MAX(a)) FROM t", "Aggregate functions cannot be nested"},
      {"SELECT SUM(a) + 1 FROM t", "Aggregate functions cannot be used within expressions"},
      {"SELECT UPPER(MIN(a)) FROM t", "Aggregate functions cannot be used within expressions"},
  });
}

// FULL is no correlation name without AS, so a FULL JOIN never runs as an inner join.
TEST_P(StatementErrorMessagesTest, FullJoinsAreRefused) {
  // Shared by the rows below. The DELETE and UPDATE rows expect the same wording, with SELECT in
  // it, so a change to this text affects all three statements.
  const std::string full = "Full outer joins are currently not supported in KORVEL SQL SELECT statements";
  // The refusal comes when FULL is met where a further join could start. In "a JOIN b FULL JOIN c"
  // the join to b still lacks its ON, so that is reported first, and the message shows that FULL
  // was not taken as a name for b. The rows with "a, b" check that a comma list before the join
  // makes no difference.
  ExpectMessages({
      {"SELECT * FROM a FULL JOIN b ON a.x = b.x", full},
      {"SELECT * FROM a FULL OUTER JOIN b ON a.x = b.x", full},
      {"SELECT * FROM a JOIN b ON a.x = b.x FULL JOIN c ON b.x = c.x", full},
      {"SELECT * FROM a JOIN b FULL JOIN c ON b.x = c.x", "ON keyword expected in JOIN clause, instead found 'FULL'"},
      {"SELECT * FROM a, b FULL JOIN c ON b.x = c.x", full},
      {"DELETE FROM a FULL JOIN b ON a.x = b.x", full},
      {"UPDATE a SET x = 1 FROM a FULL JOIN b ON a.x = b.x", full},
      {"UPDATE a SET x = 1 FROM a, b FULL JOIN c ON b.x = c.x", full},
  });
}

// Join errors fall into three stages: the keyword JOIN after its qualifiers, the table with its
// optional correlation name, and the ON condition. OUTER may be left out, so LEFT OUTER and plain
// RIGHT fail in the same way when JOIN does not follow.
TEST_P(StatementErrorMessagesTest, Joins) {
  // In "JOIN b x WHERE" the x is read as b's correlation name, and ON is then required before any
  // WHERE. An ON with nothing after it gives the message of an empty WHERE, because both
  // conditions share one context name. A sub-select after IN is refused in an ON condition,
  // although the same form is accepted in WHERE, as the last row of UnclosedInSubSelect shows.
  ExpectMessages({
      {"SELECT * FROM a INNER b", "JOIN keyword expected after INNER keyword, instead found 'b'"},
      {"SELECT * FROM a LEFT OUTER b", "JOIN keyword expected after LEFT or OUTER keyword, instead found 'b'"},
      {"SELECT * FROM a RIGHT b", "JOIN keyword expected after RIGHT or OUTER keyword, instead found 'b'"},
      {"SELECT * FROM a JOIN (", "Table name expected after JOIN keyword, instead found '('"},
      {"SELECT * FROM a JOIN b AS ,", "Symbol or string expected after AS keyword, instead found ','"},
      {"SELECT * FROM a JOIN b x WHERE a.x = b.x", "ON keyword expected in JOIN clause, instead found 'WHERE'"},
      {"SELECT * FROM a JOIN b ON", "WHERE or JOIN clause is empty"},
      {"SELECT * FROM a JOIN b ON a.x IN (SELECT c FROM d)", "Sub-select queries are not allowed in WHERE or JOIN clause"},
  });
}

// INSERT, UPDATE and DELETE share pieces of grammar, such as table names, the COMMIT options and
// value expressions, but each has its own wording. The rows therefore repeat similar breaks for
// each statement, and a change to a shared piece has to keep all of them.
TEST_P(StatementErrorMessagesTest, DataStatements) {
  ExpectMessages({
      {"INSERT t VALUES (1)", "INTO keyword expected, instead found 't'"},
      {"INSERT INTO (a) VALUES (1)", "Table name expected after INTO clause, instead found '('"},
      {"INSERT INTO MEMORY (a) VALUES (1)", "Table name expected after INTO keyword, instead found '('"},
      {"INSERT INTO d\\(a) VALUES (1)", "Table name expected after INTO keyword, instead found '('"},
      {"INSERT INTO t (a b) VALUES (1)", "Right parentheses expected after list of table columns, instead found 'b'"},
      {"INSERT INTO t (", "Table column name is empty"},
      {"INSERT INTO t VALUES 1", "Left parentheses expected after VALUES keyword, instead found '1'"},
      {"INSERT INTO t VALUES (1 2)", "Right parentheses expected after list of values, instead found '2'"},
      {"INSERT INTO t VALUES (", "Value expression is empty"},
      {"INSERT INTO t x y", "VALUES or SELECT  keyword expected, instead found 'y'"},
      {"INSERT INTO t (SELECT a FROM u", "Right parentheses expected after SELECT statement, instead found ''"},
      {"INSERT INTO t VALUES (1) COMMIT INTERVAL x", "Integer value expected after INTERVAL keyword, instead found 'x'"},
      {"INSERT INTO t VALUES (1) COMMIT NOW",
       "INTERVAL and/or FLUSH keywords expected after COMMIT keyword, instead found 'NOW'"},
      {"INSERT INTO t VALUES (1) x", "End of INSERT statement expected, instead found 'x'"},
      {"UPDATE (", "Table name expected, instead found '('"},
      {"UPDATE d\\( SET a = 1", "Table name expected, instead found '('"},
      {"UPDATE t x a = 1", "SET keyword expected, instead found 'a'"},
      {"UPDATE t SET a 1", "Assignment (=) operator expected after column name, instead found '1'"},
      {"UPDATE t SET a + 1 = 1", "Assignment (=) operator expected after column name, instead found '+'"},
      {"UPDATE t SET", "Table column name is empty"},
      {"UPDATE t SET a =", "Value expression is empty"},
      {"UPDATE t SET a = 1 FROM ,", "Table name expected after FROM keyword, instead found ','"},
      {"UPDATE t SET a = 1 FROM t, ,", "Table name expected after FROM keyword, instead found ','"},
      {"UPDATE t SET a = 1 x", "End of UPDATE statement expected, instead found 'x'"},
      {"DELETE t", "FROM keyword expected, instead found 't'"},
      {"DELETE FROM (", "Table name expected after FROM keyword, instead found '('"},
      {"DELETE FROM t COMMIT", "INTERVAL and/or FLUSH keywords expected after COMMIT keyword, instead found ''"},
      {"DELETE FROM t x y", "End of DELETE statement expected, instead found 'y'"},
  });
}

// An UPDATE with a FROM clause names its table twice, and both mentions must mean the same table.
// The accepted rows matter as much as the refused ones, since they show which differences are
// ignored.
TEST_P(StatementErrorMessagesTest, UpdateFromMustNameTheUpdatedTable) {
  // Holds the wording for all three ways to fail: another table name, an in-memory table against
  // one that is not, and another correlation name.
  const std::string mismatch =
      "The first source table specified in FROM clause must match the table being updated in the UPDATE statement";
  // Names and correlation names are compared without regard to case, so "t x" agrees with "T AS
  // X". The folder and the .dat extension are left out of the comparison: 'c:\d\T.dat' comes down
  // to T, which matches t.
  ExpectMessages({
      {"UPDATE t SET a = 1 FROM u", mismatch},
      {"UPDATE t SET a = 1 FROM MEMORY t", mismatch},
      {"UPDATE t x SET a = 1 FROM t y", mismatch},
      {"UPDATE t x SET a = 1 FROM T AS X", ""},
      {"UPDATE t SET a = 1 FROM 'c:\\d\\T.dat'", ""},
  });
}

// The expression parser's messages end with the context of the clause being read.
TEST_P(StatementErrorMessagesTest, ExpressionMessagesInClauseContexts) {
  // What is allowed depends on the clause. HAVING takes aggregates, so "SUM(a) > ?" gets as far as
  // the parameter before it fails, while COUNT(*) fails on its star. WHERE is the reverse: SUM is
  // refused there, but IN and parameters are accepted. In "VALUES ())" the first closing
  // parenthesis comes where a value should start, so it is reported as an unexpected symbol in the
  // value expression. The "a." row shows the clause name added as an ending to a message that is
  // complete without it.
  ExpectMessages({
      {"SELECT ) FROM t", "Unknown or unexpected symbol ')' found in source column expression"},
      {"SELECT ? FROM t", "Parameters are not allowed in source column expression"},
      {"SELECT a FROM t WHERE )", "Unknown or unexpected symbol ')' found in WHERE or JOIN clause"},
      {"SELECT a FROM t WHERE SUM(a) > 1", "Aggregate functions are not allowed in WHERE or JOIN clause"},
      {"SELECT a FROM t WHERE a = *", "* (all columns) symbol is not allowed in WHERE or JOIN clause"},
      {"SELECT a FROM t GROUP BY a HAVING a LIKE 'x'",
       "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in HAVING clause"},
      {"SELECT a FROM t GROUP BY a HAVING COUNT(*) > 1", "* (all columns) symbol is not allowed in HAVING clause"},
      {"SELECT a FROM t GROUP BY a HAVING SUM(a) > ?", "Parameters are not allowed in HAVING clause"},
      {"INSERT INTO t VALUES (SUM(a))", "Aggregate functions are not allowed in value expression"},
      {"INSERT INTO t VALUES (a IS NULL)",
       "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in value expression"},
      {"INSERT INTO t VALUES ())", "Unknown or unexpected symbol ')' found in value expression"},
      {"INSERT INTO t (?) VALUES (1)", "Parameters are not allowed in table column"},
      {"UPDATE t SET ? = 1", "Parameters are not allowed in table column"},
      {"UPDATE t SET a. = 1",
       "Symbol or string expression expected after table correlation name separator '.', instead found '=' in table "
       "column"},
      {"SELECT a FROM t WHERE b IN (1, 2", "Expected right parentheses after IN operator, instead found '' in WHERE or JOIN clause"},
  });
}

// Release 3.24's expression parser closes an IN sub-select itself; release 3.12's
// sub-select reads its ")" as a parenthesized SELECT does.
TEST_P(StatementErrorMessagesTest, UnclosedInSubSelect) {
  // Selects the expected wording only; the texts are the same for both releases, and the last row
  // must be accepted by both.
  const bool r324 = GetParam() == EngineRelease::R324;
  // Release 3.24 names the operator, IN or NOT IN, and ends with "in SQL statement" and not with
  // the WHERE context. In "FROM u x y" the x becomes u's correlation name, so y is the token found
  // where the parenthesis should be. The last row has two closed sub-selects joined by AND, which
  // shows that closing the first one leaves the outer condition readable.
  ExpectMessages({
      {"SELECT a FROM t WHERE a IN (SELECT b FROM u",
       r324 ? "Expected right parentheses for IN operator, instead found '' in SQL statement"
            : "Right parentheses expected after SELECT statement, instead found ''"},
      {"SELECT a FROM t WHERE a NOT IN (SELECT b FROM u x y",
       r324 ? "Expected right parentheses for NOT IN operator, instead found 'y' in SQL statement"
            : "Right parentheses expected after SELECT statement, instead found 'y'"},
      {"SELECT a FROM t WHERE a IN (SELECT b FROM u) AND c NOT IN (SELECT d FROM v)", ""},
  });
}

// Follows CREATE TABLE from the name through columns, primary key and table options, then ALTER
// TABLE and DROP TABLE. The options stand after the last column or key inside the same
// parentheses, without a comma: that is why "PRIMARY KEY (a), DESCRIPTION 'x'" is refused at the
// comma.
TEST_P(StatementErrorMessagesTest, TableDefinitions) {
  // Lengths run from 1 to 250, so CHAR(251) and BYTES(0) fall just outside, while a length that is
  // no integer has a shorter message without the range. A DECIMAL scale ends at 4, so (10, 5)
  // fails. BLOCK SIZE 40000 is refused with the same words as a non-number. In "UNIQUE KEY" and
  // "CONSTRAINT pk KEY" the words before KEY already lead to a primary key, so PRIMARY is the word
  // missed. A table option such as NOBACKUP is read once, and its repetition is left over at the
  // end.
  ExpectMessages({
      {"CREATE TABLE (a INTEGER)", "Table name expected after CREATE TABLE keywords, instead found '('"},
      {"CREATE TABLE IF EXISTS t (a INTEGER)", "NOT keyword expected after IF keyword, instead found 'EXISTS'"},
      {"CREATE TABLE IF NOT t (a INTEGER)", "EXISTS keyword expected after NOT keyword, instead found 't'"},
      {"CREATE TABLE t a INTEGER", "Left parentheses expected before list of table columns, instead found 'a'"},
      {"CREATE TABLE t (a INTEGER,", "Table column name is empty"},
      {"CREATE TABLE t (a)", "SQL data type keyword expected, instead found ')' in table column"},
      {"CREATE TABLE t (a NUMBER)", "SQL data type keyword expected, instead found 'NUMBER' in table column"},
      {"CREATE TABLE t (a CHAR)", "Left parentheses expected after CHAR data type, instead found ')' in table column"},
      {"CREATE TABLE t (a CHAR(251))",
       "Length argument must be an integer greater than 0 and less than or equal to 250 in table column"},
      {"CREATE TABLE t (a CHAR('x'))", "Length argument must be an integer in table column"},
      {"CREATE TABLE t (a BYTES(0))",
       "Length argument must be an integer greater than 0 and less than or equal to 250 in table column"},
      {"CREATE TABLE t (a DECIMAL(10, 5))",
       "Scale argument must be an integer less than or equal to 4 but greater than or equal to 0 for the BCD data "
       "type table column"},
      {"CREATE TABLE t (a BLOB(1, 4))", "BLOB type argument must be an integer with a value of 1,2,3,5, or 7 in table column"},
      {"CREATE TABLE t (a INTEGER NOT x)", "NULL keyword expected after NOT keyword, instead found 'x'"},
      {"CREATE TABLE t (a CHAR(2) CHARCASE MIXED)",
       "UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found 'MIXED'"},
      {"CREATE TABLE t (? INTEGER)", "Parameters are not allowed in table column"},
      {"CREATE TABLE t (a INTEGER, UNIQUE KEY (a))", "PRIMARY keyword expected, instead found 'KEY'"},
      {"CREATE TABLE t (a INTEGER, PRIMARY (a))", "KEY keyword expected after PRIMARY keyword, instead found '('"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY a)", "Left parentheses expected, instead found 'a'"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY (", "Index column name is empty"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY (a b))", "Right parentheses expected, instead found 'b'"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY (a) COMPRESS ALL)",
       "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found 'ALL'"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY (a), DESCRIPTION 'x')",
       "Right parentheses expected after CREATE TABLE statement, instead found ','"},
      {"CREATE TABLE t (a INTEGER) x", "End of CREATE TABLE statement expected, instead found 'x'"},
      {"CREATE TABLE t (a INTEGER TEXT (a))", "INDEX keyword expected after TEXT keyword, instead found '('"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX a)", "Left parentheses expected after TEXTINDEX keyword, instead found 'a'"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a b))",
       "Right parentheses expected after TEXT INDEX clause, instead found 'b'"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) STOP 'x')",
       "WORDS keyword expected after STOP keyword, instead found 'x'"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) STOP WORDS", "Stop words are empty"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) STOP WORDS ?)", "Parameters are not allowed in stop words"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) STOP WORDS x)",
       "Invalid column name 'x' or table correlation name '' specified in stop words"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) SPACE ' ')",
       "CHARS keyword expected after SPACE keyword, instead found ' '"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) SPACE CHARS", "Character set is empty"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) SPACE CHARS ))",
       "Unknown or unexpected symbol ')' found in character set"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (a) INCLUDE '_')",
       "CHARS keyword expected after INCLUDE keyword, instead found '_'"},
      {"CREATE TABLE t (a INTEGER TEXT INDEX (?))", "Parameters are not allowed in index column"},
      {"CREATE TABLE t (a INTEGER BLOB SIZE 10)", "BLOCK keyword expected after BLOB keyword, instead found 'SIZE'"},
      {"CREATE TABLE t (a INTEGER BLOB BLOCK 10)", "SIZE keyword expected after BLOCK keyword, instead found '10'"},
      {"CREATE TABLE t (a INTEGER BLOB BLOCK SIZE x)", "Integer value expected after SIZE keyword, instead found 'x'"},
      {"CREATE TABLE t (a INTEGER BLOB BLOCK SIZE 40000)",
       "Integer value expected after SIZE keyword, instead found '40000'"},
      {"CREATE TABLE t (a INTEGER USER VERSION 1)",
       "MAJOR or MINOR keyword expected after USER keyword, instead found 'VERSION'"},
      {"CREATE TABLE t (a INTEGER USER MAJOR 1)", "VERSION keyword expected after MAJOR keyword, instead found '1'"},
      {"CREATE TABLE t (a INTEGER USER MINOR 1)", "VERSION keyword expected after MINOR keyword, instead found '1'"},
      {"CREATE TABLE t (a INTEGER USER MINOR VERSION x)",
       "Integer value expected after VERSION keyword, instead found 'x'"},
      {"CREATE TABLE t (a INTEGER LAST 5)", "AUTOINC keyword expected after LAST keyword, instead found '5'"},
      {"CREATE TABLE t (a INTEGER LAST AUTOINC", "Next auto-increment number is empty"},
      {"CREATE TABLE t (a INTEGER LAST AUTOINC ))",
       "Unknown or unexpected symbol ')' found in next auto-increment number"},
      {"CREATE TABLE t (a INTEGER LANGUAGE 'Klingon')",
       "Invalid language constant 'Klingon' specified after LANGUAGE keyword"},
      {"CREATE TABLE t (a INTEGER ENCRYPTED 'x')", "WITH keyword expected after ENCRYPTED keyword, instead found 'x'"},
      {"ALTER TABLE (", "Table name expected after ALTER TABLE keywords, instead found '('"},
      {"ALTER TABLE t ADD a", "SQL data type keyword expected, instead found '' in table column"},
      {"ALTER TABLE t ADD a INTEGER AT x", "Integer value expected after AT keyword, instead found 'x'"},
      {"ALTER TABLE t ADD a INTEGER x", "End of ALTER TABLE statement expected, instead found 'x'"},
      {"ALTER TABLE t DROP CONSTRAINT pk KEY", "PRIMARY keyword expected, instead found 'KEY'"},
      {"ALTER TABLE t DROP PRIMARY (a)", "KEY keyword expected after PRIMARY keyword, instead found '('"},
      {"ALTER TABLE t DROP", "Table column name is empty"},
      {"ALTER TABLE t NOBACKUP NOBACKUP", "End of ALTER TABLE statement expected, instead found 'NOBACKUP'"},
      {"DROP TABLE IF t", "EXISTS keyword expected after IF keyword, instead found 't'"},
      {"DROP TABLE (", "Table name expected after DROP TABLE keywords, instead found '('"},
      {"DROP TABLE t x", "End of DROP TABLE statement expected, instead found 'x'"},
  });
}

// LAST AUTOINC takes an integer constant only, in both releases: 0 taken for
// anything else would restart the numbering below the existing records.
TEST_P(StatementErrorMessagesTest, LastAutoIncNeedsAnIntegerConstant) {
  // The found part is the text of the whole expression, not one token: -a appears complete and 'x'
  // keeps its own quotes, giving two quotes on each side. 5000000000 is an integer but lies above
  // 4294967295, the largest unsigned 32-bit value, so it is refused like the others.
  ExpectMessages({
      {"ALTER TABLE t LAST AUTOINC 1.5", "Integer constant expected after AUTOINC keyword, instead found '1.5'"},
      {"ALTER TABLE t LAST AUTOINC 'x'", "Integer constant expected after AUTOINC keyword, instead found ''x''"},
      {"ALTER TABLE t LAST AUTOINC -a", "Integer constant expected after AUTOINC keyword, instead found '-a'"},
      {"ALTER TABLE t LAST AUTOINC (5)", ""},  // the parentheses make no node of their own
      {"ALTER TABLE t LAST AUTOINC 5000000000",
       "Integer constant expected after AUTOINC keyword, instead found '5000000000'"},
      {"CREATE TABLE t (a INTEGER LAST AUTOINC NULL)",
       "Integer constant expected after AUTOINC keyword, instead found 'NULL'"},
  });
}

// Index statements reuse the column list, COMPRESS and IF clauses of the table statements but name
// the index as well. CREATE INDEX gives the index and its table apart, joined by ON, while DROP
// INDEX takes them as one name of the form t.i.
TEST_P(StatementErrorMessagesTest, IndexDefinitions) {
  // Every column in the list is checked for a correlation name, not just the first, so "(a, y.b)"
  // reports y. An index takes plain columns, so "(a + b)" stops at the plus sign, where the
  // closing parenthesis should be. DROP INDEX reads its t.i through the expression parser, and a
  // bad second part therefore gives that parser's message with an index name context.
  ExpectMessages({
      {"CREATE UNIQUE i ON t (a)", "INDEX keyword expected, instead found 'i'"},
      {"CREATE INDEX IF EXISTS i ON t (a)", "NOT keyword expected after IF keyword, instead found 'EXISTS'"},
      {"CREATE INDEX (a)", "Index name expected after INDEX keyword, instead found '('"},
      {"CREATE INDEX i t (a)", "ON keyword expected after index name, instead found 't'"},
      {"CREATE INDEX i ON (a)", "Table name expected after ON keyword, instead found '('"},
      {"CREATE INDEX i ON t a", "Left parentheses expected, instead found 'a'"},
      {"CREATE INDEX i ON t (x.a)", "Invalid use of table correlation name 'x' specified in indexed columns"},
      {"CREATE INDEX i ON t (a, y.b)", "Invalid use of table correlation name 'y' specified in indexed columns"},
      {"CREATE INDEX i ON t (a + b)", "Right parentheses expected, instead found '+'"},
      {"CREATE INDEX i ON t (a) COMPRESS x", "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found 'x'"},
      {"CREATE INDEX i ON t (a) x", "End of CREATE INDEX statement expected, instead found 'x'"},
      {"DROP INDEX IF t.i", "EXISTS keyword expected after IF keyword, instead found 't'"},
      {"DROP INDEX (", "Table name expected after DROP INDEX keywords, instead found '('"},
      {"DROP INDEX MEMORY (", "Table name expected after DROP INDEX keywords, instead found '('"},
      {"DROP INDEX d\\(", "Table name expected after DROP INDEX keywords, instead found '('"},
      {"DROP INDEX t.?",
       "Symbol or string expression expected after table correlation name separator '.', instead found '?' in index "
       "name expression"},
      {"DROP INDEX t.i x", "End of DROP INDEX statement expected, instead found 'x'"},
  });
}

// A message longer than 255 bytes is cut there.
TEST_P(StatementErrorMessagesTest, MessagesAreCutAt255Bytes) {
  // The name alone is longer than the limit, so the cut falls inside it whatever the length of the
  // fixed wording.
  const std::string longName(300, 'x');
  // The x before the long name is needed: it is taken as the correlation name of t, which leaves
  // the long name as the surplus token.
  const std::string message = PrepareOutcome("SELECT a FROM t x " + longName);
  // Uncut, the message would have 350 bytes: 49 up to and including the opening quote, 300 of name
  // and the closing quote. At 255 bytes, 206 letters of the name remain and the closing quote is
  // lost.
  EXPECT_EQ(message.size(), 255u);
  // With position 0, rfind can match only at the start, so this checks that the message was cut at
  // its end and not at its beginning.
  EXPECT_EQ(message.rfind("End of SELECT statement expected, instead found 'xxx", 0), 0u);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Sub-selects nested inside one another are refused once too deep, before the
// stack runs out.
class NestedSubSelectTest : public test::StatementFixture {};

// Needs a refusal that comes as an ordinary error message. A stack overflow would end the whole
// test program and not just fail this test.
TEST_F(NestedSubSelectTest, DeeplyNestedSubSelectsAreRefused) {
  std::string text = "SELECT a FROM t";
  // Each pass wraps the text so far in one more SELECT, adding 29 characters. After 1000 passes
  // there are 1001 SELECTs in about 29,000 characters, with balanced parentheses, so depth is the
  // only thing wrong with the text.
  for (int i = 0; i < 1000; ++i) text = "SELECT a FROM t WHERE a IN (" + text + ")";
  // The context is that of a source column, not of the WHERE clause holding the sub-selects: the
  // limit is met while a nested SELECT reads its column list.
  EXPECT_EQ(PrepareOutcome(text), "Expression is nested too deeply in source column expression");
}

}  // namespace
}  // namespace korvel
