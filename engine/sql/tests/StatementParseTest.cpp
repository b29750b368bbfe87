// Texts of every statement kind to the parsed fields of their queries.

#include <functional>

#include "engine/expr/tests/ExprTestSupport.h"
#include "engine/sql/tests/SqlTestSupport.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

using test::Describe;

// Runs each test below once per engine release. A test hands statement text to Parsed, gets back
// the statement's first query, and compares its fields with what the text says; statement gives
// access to what belongs to the whole text, such as Params, Queries and the Parser. Condition
// trees are compared as the strings Describe makes of them, source lists as the strings of
// Aliases.
class StatementParseTest : public test::BothReleasesFixture {};
// GoogleTest runs a parameterized suite just for the values listed here, so a further release has
// to be added to this list to be tested at all.
INSTANTIATE_TEST_SUITE_P(Releases, StatementParseTest, ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         test::ReleaseName);

// Writes the sources as Table:Alias#Number, joined by commas in the order of the Sources list. The
// number is the source's own TableNumber and not its place in the list, so a reordering shows: a
// RIGHT JOIN gives "b:b#2,a:a#1". A query without sources gives an empty text.
std::string Aliases(const TDataQuery& query) {
  std::string text;
  for (const auto& source : query.Sources) {
    // The text is empty just before the first source, as each entry holds at least its ":" and
    // "#", so no comma leads the list.
    text += (text.empty() ? "" : ",") + source->TableName + ":" + source->Alias + "#" +
            std::to_string(source->TableNumber);
  }
  return text;
}

// One statement and the checks for it. The lambdas of some tables capture local names by
// reference, so a table must stay within the test that declares those names.
struct ParseCase {
  std::string text;
  // Gets both objects because the results are spread over them: parameters, the list of queries
  // and the parser belong to the statement, clauses to the query.
  std::function<void(const TQueryStatement&, const TDataQuery&)> check;
};

// The statements the tools run, as they write them (GBK names, any letter case).
TEST_P(StatementParseTest, ToolStatements) {
  // These names reach the parser unquoted and as GBK bytes, whose lead bytes lie above ASCII, so
  // it has to accept such bytes as part of a name.
  const std::string unit = platform::Gbk("归口");
  const std::string number = platform::Gbk("编号");
  const ParseCase cases[] = {
      {"Select * From TB Where " + unit + "<>0 Order By " + number,
       [&](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_TRUE(q.SelectsAllColumns);
         // A table without a correlation name takes its own name as alias, in the letter case
         // written: the next statement's "tb" stays "tb".
         EXPECT_EQ(Aliases(q), "TB:TB#1");
         // Describe writes an operation as its operator number followed by its operands, columns
         // in brackets and integer constants as c6:value. By the texts in these tests 3 is =, 4 is
         // <>, 5 is >, 6 is <, 9 is NOT, 10 is AND and 23 is SUM.
         EXPECT_EQ(Describe(q.WhereCondition), "(4 [" + unit + "] c6:0)");
         // An ASSERT that fails returns from this lambda alone, so the loop still runs the
         // remaining statements. It also guards the index on the following line.
         ASSERT_EQ(q.OrderByFields.size(), 1u);
         EXPECT_EQ(q.OrderByFields[0]->ColumnName, number);
         EXPECT_EQ(q.OrderByFields[0]->Descending, 0);
       }},
      {"Select * from tb Where " + unit + "=0 order by " + number,
       [&](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_EQ(Aliases(q), "tb:tb#1");
         EXPECT_EQ(Describe(q.WhereCondition), "(3 [" + unit + "] c6:0)");
         EXPECT_TRUE(q.HasOrderBy);
       }},
      {"Select * From TB order by " + number,
       [&](const TQueryStatement&, const TDataQuery& q) { EXPECT_EQ(q.OrderByFields[0]->ColumnName, number); }},
      {"Select " + unit + " From TB Where " + number + "=12",
       [&](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_FALSE(q.SelectsAllColumns);
         ASSERT_EQ(q.ResultFields.size(), 1u);
         EXPECT_EQ(q.ResultFields[0]->ColumnName, unit);
         EXPECT_EQ(q.ResultFields[0]->DisplayName, unit);
         EXPECT_EQ(Describe(q.WhereCondition), "(3 [" + number + "] c6:12)");
       }},
      {"Select * From Data", [](const TQueryStatement&, const TDataQuery& q) { EXPECT_EQ(Aliases(q), "Data:Data#1"); }},
      {"Select * From DATA Order By " + number,
       [](const TQueryStatement&, const TDataQuery& q) { EXPECT_EQ(q.OrderByFields.size(), 1u); }},
      {"Select * From Data Where 1=0",
       [](const TQueryStatement&, const TDataQuery& q) { EXPECT_EQ(Describe(q.WhereCondition), "(3 c6:1 c6:0)"); }},
      {"Select * From data Where " + number + "=7",
       [&](const TQueryStatement&, const TDataQuery& q) { EXPECT_EQ(q.Kind, skSelect); }},
  };
  for (const ParseCase& c : cases) {
    // Adds the statement's text to each failure message, without which a failing check would not
    // tell which entry it belongs to.
    SCOPED_TRACE(c.text);
    c.check(*statement, Parsed(c.text));
  }
}

TEST_P(StatementParseTest, SelectClauses) {
  const ParseCase cases[] = {
      {"select * from t", [](const TQueryStatement& s, const TDataQuery& q) {
         EXPECT_EQ(s.Kind, skSelect);
         EXPECT_TRUE(q.SelectsAllColumns);
         EXPECT_TRUE(s.SelectsAllColumns);
       }},
      {"SELECT t.* FROM t", [](const TQueryStatement&, const TDataQuery& q) { EXPECT_FALSE(q.SelectsAllColumns); }},
      {"SELECT a FROM t x", [](const TQueryStatement&, const TDataQuery& q) { EXPECT_EQ(Aliases(q), "t:x#1"); }},
      {"SELECT a FROM t WHERE a = 1", [](const TQueryStatement&, const TDataQuery& q) {
         // WHERE directly after the table must be read as the keyword and not as a correlation
         // name, unlike the x of "FROM t x".
         EXPECT_EQ(Aliases(q), "t:t#1");
         EXPECT_TRUE(q.HasWhere);
       }},
      {"SELECT a FROM t AS 'my alias', u", [](const TQueryStatement&, const TDataQuery& q) {
         // A quoted correlation name loses its quotes and keeps its blank. Numbers count the
         // sources from 1 in the order written.
         EXPECT_EQ(Aliases(q), "t:my alias#1,u:u#2");
         EXPECT_TRUE(q.HasMultipleSources);
       }},
      {"SELECT a AS t.b, c d, e \"f\" FROM u", [](const TQueryStatement&, const TDataQuery& q) {
         ASSERT_EQ(q.ResultFields.size(), 3u);
         // Of the qualified name t.b after AS the part behind the dot is kept. The other two
         // columns show that AS may be left out and that the name may be quoted.
         EXPECT_EQ(q.ResultFields[0]->DisplayName, "b");
         EXPECT_EQ(q.ResultFields[0]->DefaultName, 0);
         EXPECT_EQ(q.ResultFields[1]->DisplayName, "d");
         EXPECT_EQ(q.ResultFields[2]->DisplayName, "f");
       }},
      {"SELECT ALL DISTINCT COUNT(*), SUM(t.a) s, AVG(b + 1), MIN(c), a || 'x', UPPER(b) FROM t",
       [](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_TRUE(q.Distinct);
         EXPECT_TRUE(q.HasAvg);
         EXPECT_TRUE(q.HasExpressionColumns);
         ASSERT_EQ(q.ResultFields.size(), 6u);
         const TResultField& count = *q.ResultFields[0];
         EXPECT_EQ(count.AggregateKind, rakCount);
         EXPECT_EQ(count.ColumnName, "*");
         EXPECT_EQ(count.DisplayName, "");
         EXPECT_EQ(count.ExpressionText, "COUNT(*)");
         const TResultField& sum = *q.ResultFields[1];
         EXPECT_EQ(sum.AggregateKind, rakSum);
         EXPECT_EQ(sum.TableAlias, "t");
         EXPECT_EQ(sum.ColumnName, "a");
         EXPECT_EQ(sum.DisplayName, "s");
         // An aggregate over a plain column is no expression and keeps the column's alias and
         // name; AVG(b + 1) below is marked as an expression and still has its aggregate kind.
         EXPECT_EQ(sum.IsExpression, 0);
         EXPECT_EQ(q.ResultFields[2]->AggregateKind, rakAvg);
         EXPECT_EQ(q.ResultFields[2]->IsExpression, 1);
         EXPECT_EQ(q.ResultFields[2]->ExpressionText, "AVG(b + 1)");
         EXPECT_EQ(q.ResultFields[3]->AggregateKind, rakMin);
         EXPECT_EQ(q.ResultFields[4]->IsExpression, 1);
         EXPECT_EQ(q.ResultFields[4]->ExpressionText, "a || 'x'");
         EXPECT_EQ(q.ResultFields[5]->IsExpression, 1);
       }},
      {"SELECT a\r\n + b FROM t", [](const TQueryStatement&, const TDataQuery& q) {
         // Expression text follows the source, except that the line break is gone: of the CR, LF
         // and blank between a and + one blank remains.
         EXPECT_EQ(q.ResultFields[0]->ExpressionText, "a + b");
       }},
      {"SELECT a INTO MEMORY r FROM t GROUP BY t.a, 2 HAVING SUM(b) > 1 ORDER BY a DESC, 2 ASCENDING, u.c NOCASE "
       "TOP 10 WITH LOCKS LANGUAGE 'ANSI Standard' SORT 'Default Order' ENCRYPTED WITH 'pw' NOJOINOPTIMIZE",
       [](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_TRUE(q.InMemory);
         EXPECT_EQ(q.TargetTable, "r");
         ASSERT_EQ(q.GroupByFields.size(), 2u);
         EXPECT_EQ(q.GroupByFields[0]->TableAlias, "t");
         EXPECT_EQ(q.GroupByFields[0]->ColumnName, "a");
         // A number in GROUP BY or ORDER BY refers to a result column by position and is kept in
         // ColumnNumber instead of a name.
         EXPECT_EQ(q.GroupByFields[1]->ColumnNumber, 2);
         EXPECT_TRUE(q.HasGroupBy);
         EXPECT_TRUE(q.HasHaving);
         EXPECT_TRUE(q.HavingPresent);
         EXPECT_EQ(Describe(q.HavingCondition), "(5 (23 [b]) c6:1)");
         ASSERT_EQ(q.OrderByFields.size(), 3u);
         EXPECT_EQ(q.OrderByFields[0]->Descending, 1);
         EXPECT_EQ(q.OrderByFields[1]->ColumnNumber, 2);
         EXPECT_EQ(q.OrderByFields[1]->Descending, 0);
         EXPECT_EQ(q.OrderByFields[2]->TableAlias, "u");
         // NOCASE is written after the third sort field but is recorded once for the whole query,
         // whereas Descending is kept per field.
         EXPECT_TRUE(q.OrderByNoCase);
         EXPECT_EQ(q.TopCount, 10);
         EXPECT_TRUE(q.WithLocks);
         EXPECT_TRUE(q.LanguageGiven);
         EXPECT_TRUE(q.SortGiven);
         EXPECT_EQ(q.Password, "pw");
         EXPECT_TRUE(q.Encrypted);
         EXPECT_TRUE(q.PasswordGiven);
         EXPECT_TRUE(q.NoJoinOptimize);
       }},
      {"SELECT a INTO d\\r FROM t ENCRYPTED WITH ''", [](const TQueryStatement&, const TDataQuery& q) {
         // A target keeps its database prefix in the name, while the source "MEMORY d\t" further
         // down is split, leaving t as the table and "Memory" in place of d as the database.
         EXPECT_EQ(q.TargetTable, "d\\r");
         EXPECT_FALSE(q.InMemory);
         EXPECT_FALSE(q.Encrypted);
         EXPECT_TRUE(q.PasswordGiven);
       }},
      {"SELECT a INTO MEMORY FROM t", [](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_TRUE(q.InMemory);
         EXPECT_EQ(q.TargetTable, "");
         // FROM right after INTO MEMORY starts the source list and is not taken for the target's
         // name.
         EXPECT_EQ(Aliases(q), "t:t#1");
       }},
      {"SELECT a FROM MEMORY d\\t", [](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_TRUE(q.Sources[0]->InMemory);
         EXPECT_EQ(q.Sources[0]->TableName, "t");
         EXPECT_EQ(q.Sources[0]->DatabaseName, "Memory");
       }},
      {"SELECT a FROM t;", [](const TQueryStatement& s, const TDataQuery&) { EXPECT_TRUE(s.Parser->IsToken(0)); }},
      {"SELECT a FROM t; SELECT b FROM u", [](const TQueryStatement& s, const TDataQuery&) {
         // Parsing ends after the first statement's semicolon with the parser standing on the next
         // statement's first word, so a caller can carry on from there; nothing of the second
         // statement is in Queries yet.
         EXPECT_EQ(s.Parser->TokenText(), "SELECT");
         EXPECT_EQ(s.Queries.size(), 1u);
       }},
      {"(SELECT a FROM t)", [](const TQueryStatement&, const TDataQuery& q) { EXPECT_TRUE(q.Parenthesized); }},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(*statement, Parsed(c.text));
    // Holds after every case: whichever clauses were read, the parser's context must be back at
    // this wording.
    EXPECT_EQ(statement->Parser->Context(), "SQL statement");
  }
}

TEST_P(StatementParseTest, UnionChains) {
  // Each SELECT becomes a query of its own, linked forward by UnionChild and back by UnionParent.
  // The ORDER BY and TOP after the last SELECT apply to the whole union and are therefore found on
  // the first query, while the third one's sort list stays empty.
  TDataQuery& first = Parsed("SELECT a FROM t UNION SELECT b FROM u UNION ALL SELECT c FROM v ORDER BY 1 TOP 5");
  ASSERT_EQ(statement->Queries.size(), 3u);
  TDataQuery* second = first.UnionChild;
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first.HasUnion);
  // UnionAll describes the link to the following part: the first query has 0 for the plain UNION
  // after it, the second has 1 for its UNION ALL.
  EXPECT_EQ(first.UnionAll, 0);
  EXPECT_EQ(first.OrderByFields.size(), 1u);
  EXPECT_EQ(first.TopCount, 5);
  EXPECT_TRUE(second->UnionMember);
  EXPECT_EQ(second->UnionParent, &first);
  EXPECT_TRUE(second->HasUnion);
  EXPECT_EQ(second->UnionAll, 1);
  EXPECT_TRUE(second->LiveResult);
  TDataQuery* third = second->UnionChild;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->UnionParent, second);
  EXPECT_TRUE(third->UnionMember);
  EXPECT_FALSE(third->HasUnion);
  EXPECT_TRUE(third->OrderByFields.empty());
  // Table numbers start again at 1 in each query of the chain.
  EXPECT_EQ(Aliases(*third), "v:v#1");
  EXPECT_EQ(third->UnionAll, 1);  // the default, as no part follows
}

// ON conditions are ANDed into WHERE in the order written, marked as coming from a
// JOIN, and comparisons between two columns carry the join kind.
TEST_P(StatementParseTest, JoinsFeedWhereWithMarks) {
  TDataQuery& q = Parsed("SELECT * FROM a LEFT OUTER JOIN b ON a.x = b.y AND a.z > 1 WHERE a.q = 2");
  EXPECT_EQ(Aliases(q), "a:a#1,b:b#2");
  EXPECT_TRUE(q.HasMultipleSources);
  EXPECT_TRUE(q.HasWhere);
  // The outer AND has the whole ON condition as its first operand (Child) and the WHERE condition
  // as its second (Right).
  EXPECT_EQ(Describe(q.WhereCondition), "(10 (10 (3 [a.x] [b.y]) (5 [a.z] c6:1)) (3 [a.q] c6:2))");
  const TExpToken* on = q.WhereCondition->Child;
  EXPECT_EQ(on->JoinCondition, 1);
  EXPECT_EQ(on->Child->JoinCondition, 1);
  // The mark tells the kind of join: 2 here for LEFT OUTER, 3 for RIGHT, 1 for INNER or a plain
  // JOIN, and 0 where no two columns are compared.
  EXPECT_EQ(on->Child->JoinMark, 2);
  EXPECT_EQ(on->Right->JoinCondition, 1);
  EXPECT_EQ(on->Right->JoinMark, 0);  // one column only
  // The AND that ties ON to WHERE is not itself part of the join, so it stays unmarked, as does
  // the WHERE comparison.
  EXPECT_EQ(q.WhereCondition->JoinCondition, 0);
  EXPECT_EQ(q.WhereCondition->Right->JoinCondition, 0);

  TDataQuery& right = Parsed("SELECT * FROM a RIGHT JOIN b ON NOT a.x = b.x INNER JOIN c ON b.x < c.x, d JOIN e ON d.k = e.k");
  // RIGHT JOIN moves b ahead of a in the list, but both keep the numbers of the order in which
  // they were written.
  EXPECT_EQ(Aliases(right), "b:b#2,a:a#1,c:c#3,d:d#4,e:e#5");
  EXPECT_EQ(Describe(right.WhereCondition), "(10 (10 (9 (3 [a.x] [b.x])) (6 [b.x] [c.x])) (3 [d.k] [e.k]))");
  const TExpToken* notNode = right.WhereCondition->Child->Child;
  EXPECT_EQ(notNode->JoinCondition, 1);
  // The join kind sits on the comparison beneath the NOT, so code looking for marks has to descend
  // through such nodes.
  EXPECT_EQ(notNode->Child->JoinMark, 3);
  EXPECT_EQ(right.WhereCondition->Child->Right->JoinMark, 1);
  EXPECT_EQ(right.WhereCondition->Right->JoinMark, 1);

  // After AS even a word that could begin a join is taken as the correlation name.
  EXPECT_EQ(Aliases(Parsed("SELECT * FROM a AS FULL")), "a:FULL#1");
}

TEST_P(StatementParseTest, InsertUpdateDelete) {
  const ParseCase cases[] = {
      {"INSERT INTO t VALUES (1, 'x', ?)", [](const TQueryStatement& s, const TDataQuery& q) {
         EXPECT_EQ(s.Kind, skInsert);
         EXPECT_TRUE(s.LiveResult);
         // Without a column list there is a single field "*" standing for all columns, so fields
         // and values differ in number here: 1 against 3.
         ASSERT_EQ(q.UpdateFields.size(), 1u);
         EXPECT_EQ(q.UpdateFields[0]->ColumnName, "*");
         ASSERT_EQ(q.UpdateValues.size(), 3u);
         EXPECT_EQ(q.UpdateValues[1]->ExpressionText, "'x'");
         EXPECT_EQ(s.Params.size(), 1u);
         EXPECT_EQ(Aliases(q), "t:t#1");
       }},
      {"INSERT INTO t x (a, 'b c', u.d) VALUES (?, 2, 3) NOAUTOINC COMMIT INTERVAL 100 FLUSH",
       [](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_EQ(Aliases(q), "t:x#1");
         ASSERT_EQ(q.UpdateFields.size(), 3u);
         EXPECT_EQ(q.UpdateFields[1]->ColumnName, "b c");
         // A quoted name in the column list is first a string; it is turned into a column, and
         // PriorType keeps the type it had.
         EXPECT_EQ(q.UpdateFields[1]->Expression->Kind, ekColumn);
         EXPECT_EQ(q.UpdateFields[1]->Expression->PriorType, edtString);
         EXPECT_EQ(q.UpdateFields[2]->TableAlias, "u");
         EXPECT_EQ(q.UpdateFields[2]->ColumnName, "d");
         EXPECT_TRUE(q.NoAutoInc);
         EXPECT_EQ(q.CommitInterval, 100);
         EXPECT_TRUE(q.CommitIntervalGiven);
         EXPECT_TRUE(q.CommitFlush);
       }},
      {"INSERT INTO t (a) SELECT b FROM u WHERE b > 0 noautoinc COMMIT FLUSH",
       [](const TQueryStatement& s, const TDataQuery& q) {
         EXPECT_TRUE(q.InsertFromSelect);
         ASSERT_NE(q.InsertSource, nullptr);
         ASSERT_EQ(s.Queries.size(), 2u);
         // The source SELECT is held by the statement's list, and InsertSource merely points to
         // it, so it must not be used once the statement's queries are gone.
         EXPECT_EQ(s.Queries[1].get(), q.InsertSource);
         EXPECT_TRUE(q.InsertSource->SubSelect);
         EXPECT_TRUE(q.InsertSource->LiveResult);
         // The options after the SELECT belong to the INSERT, although they follow the source
         // query's WHERE directly.
         EXPECT_TRUE(q.CommitFlush);
         EXPECT_TRUE(q.NoAutoInc);
       }},
      {"INSERT INTO t SELECT b FROM u NOAUTOINC COMMIT FLUSH", [](const TQueryStatement&, const TDataQuery& q) {
         EXPECT_EQ(Aliases(*q.InsertSource), "u:u#1");  // neither word is a correlation name here
         EXPECT_TRUE(q.NoAutoInc);
         EXPECT_TRUE(q.CommitFlush);
       }},
      {"INSERT INTO t ( SELECT b FROM u ) NOAUTOINC", [](const TQueryStatement&, const TDataQuery& q) {
         // The parenthesis after the table may open a column list or a SELECT; here it opens a
         // SELECT, so the field list is "*" as if no list were written.
         EXPECT_EQ(q.UpdateFields[0]->ColumnName, "*");
         EXPECT_TRUE(q.InsertSource->Parenthesized);
         EXPECT_TRUE(q.NoAutoInc);
       }},
      {"UPDATE t AS x SET a = b + 1, 'c d' = ? FROM t x JOIN u ON x.k = u.k, v WHERE u.y = 2 NOAUTOINC COMMIT FLUSH "
       "NOJOINOPTIMIZE",
       [](const TQueryStatement& s, const TDataQuery& q) {
         EXPECT_EQ(s.Kind, skUpdate);
         // The table being updated appears again in FROM as "t x" and must not become a second
         // source, so u is number 2.
         EXPECT_EQ(Aliases(q), "t:x#1,u:u#2,v:v#3");
         ASSERT_EQ(q.UpdateFields.size(), 2u);
         EXPECT_EQ(q.UpdateFields[1]->ColumnName, "c d");
         EXPECT_EQ(q.UpdateValues[0]->ExpressionText, "b + 1");
         EXPECT_EQ(s.Params.size(), 1u);
         EXPECT_TRUE(q.HasMultipleSources);
         EXPECT_EQ(Describe(q.WhereCondition), "(10 (3 [x.k] [u.k]) (3 [u.y] c6:2))");
         EXPECT_TRUE(q.NoAutoInc);
         EXPECT_TRUE(q.NoJoinOptimize);
       }},
      {"UPDATE d\\t SET a = 1 FROM 'T.DAT'", [](const TQueryStatement&, const TDataQuery& q) {
         // The target and the FROM entry count as the same table despite the database prefix, the
         // letter case and the file extension, which leaves one source.
         EXPECT_EQ(Aliases(q), "t:t#1");
       }},
      {"DELETE FROM t x, u WHERE x.a IN (SELECT b FROM v WHERE c = ?) COMMIT INTERVAL 5 NOJOINOPTIMIZE",
       [](const TQueryStatement& s, const TDataQuery& q) {
         EXPECT_EQ(s.Kind, skDelete);
         EXPECT_EQ(Aliases(q), "t:x#1,u:u#2");
         ASSERT_EQ(s.Queries.size(), 2u);
         const TDataQuery& sub = *s.Queries[1];
         EXPECT_TRUE(sub.SubSelect);
         EXPECT_TRUE(sub.LiveResult);
         // The releases differ: 3.24 does not record the parentheses around an IN sub-select, 3.12
         // does.
         EXPECT_EQ(sub.Parenthesized, IsRelease324() ? 0 : 1);
         // Argument 0 of the IN node is the tested column x.a, argument 1 carries the sub-select.
         EXPECT_EQ(q.WhereCondition->GetArgument(1)->SubQuery, &sub);
         EXPECT_EQ(s.Params.size(), 1u);
         EXPECT_EQ(q.CommitInterval, 5);
         EXPECT_TRUE(q.NoJoinOptimize);
       }},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(*statement, Parsed(c.text));
  }
}

TEST_P(StatementParseTest, TransactionStatements) {
  // Plain values suffice here, since every statement is checked by the same three fields.
  struct Case {
    std::string text;
    uint8_t kind;
    uint8_t flush;
  };
  const Case cases[] = {
      {"START TRANSACTION", skStartTransaction, 0}, {"start transaction;", skStartTransaction, 0},
      {"ROLLBACK", skRollback, 0},                   {"Rollback Work", skRollback, 0},
      {"COMMIT", skCommit, 0},                       {"COMMIT WORK FLUSH;", skCommit, 1},
      {"commit flush", skCommit, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDataQuery& q = Parsed(c.text);
    EXPECT_EQ(q.Kind, c.kind);
    // The kind is kept twice, on the query and on the statement, and both must agree.
    EXPECT_EQ(statement->Kind, c.kind);
    EXPECT_EQ(q.CommitFlush, c.flush);
  }
}

// Parameters are numbered in order of appearance, a sub-select's among them.
TEST_P(StatementParseTest, ParametersInOrderOfAppearance) {
  Parsed("SELECT a FROM t WHERE a = ? AND b IN (SELECT c FROM u WHERE d = ?) AND e BETWEEN ? AND 4");
  const TDataQuery& q = *statement->MasterQuery;
  ASSERT_EQ(statement->Params.size(), 3u);
  // AND groups from the left, and the AND inside BETWEEN belongs to BETWEEN. The tree is thus ((a
  // = ? AND b IN ...) AND e BETWEEN ? AND 4), and this is its inner AND.
  const TExpToken* left = q.WhereCondition->Child;
  // Params holds pointers to the very nodes of the condition trees, so a value set through Params
  // is seen by the condition.
  EXPECT_EQ(statement->Params[0], left->Child->Right);
  EXPECT_EQ(statement->Params[1], statement->Queries[1]->WhereCondition->Right);
  // Argument 1 of BETWEEN is its lower bound; the constant 4 as upper bound adds no parameter.
  EXPECT_EQ(statement->Params[2], q.WhereCondition->Right->GetArgument(1));
  // A parameter is null until a value is given to it.
  for (TExpToken* parameter : statement->Params) EXPECT_TRUE(parameter->IsNull);
}

}  // namespace
}  // namespace korvel
