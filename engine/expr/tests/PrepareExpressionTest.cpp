/*
 * Parses filter texts, runs PrepareExpression over the trees and checks what the string compares,
 * constants and operators have become. ParseTyped builds a tree and gives its columns their types,
 * which has to happen before preparing because constants are converted to the type of the column
 * they are compared with. Prepare then passes the tree on with EvaluateTestConstant as the
 * callback that computes constant parts. Results are read through Describe or straight from the
 * nodes, and ExpressionHolder owns the trees.
 */
#include "engine/expr/PrepareExpression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/errors/EConvertError.h"
#include "engine/base/EngineBcd.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/StoredValueForms.h"
#include "engine/expr/tests/ExprTestSupport.h"

namespace korvel {
namespace {

using test::Describe;
using test::ExprFixture;
using test::FakeOwner;

// Stands in for the expression evaluator: constants evaluate to themselves, + and -
// of integer constants to their 32-bit sum or difference.
TExpToken* EvaluateTestConstant(const TExpToken& expression) {
  // The holder owns the new node until release() hands it to the caller, so an exception on the
  // way does not leak it.
  ExpressionHolder result(AcquireExpToken());
  if (expression.Kind == ekBinary && (expression.Operator == eoAdd || expression.Operator == eoSubtract)) {
    TExpToken* left = EvaluateTestConstant(*expression.Child);
    TExpToken* right = EvaluateTestConstant(*expression.Right);
    // Both operands are read as 32-bit integers whatever their DataType, so sums in the test texts
    // must use integer constants. The values are copied out before the two nodes are released.
    int32_t a = ReadStoredValue<int32_t>(left->Value.data()), b = ReadStoredValue<int32_t>(right->Value.data());
    ReleaseExpToken(left);
    ReleaseExpToken(right);
    result->Kind = ekConstant;
    SetIntegerConstant(*result, expression.Operator == eoAdd ? a + b : a - b);
    return result.release();
  }
  // A failed EXPECT does not stop the function: another kind of node is reported and then still
  // copied.
  EXPECT_EQ(expression.Kind, ekConstant) << "the test evaluator takes constants and + or - only";
  result->Assign(expression);
  // Clears the links so that the result stands alone and shares no operand nodes with the source
  // tree.
  result->Child = result->Right = nullptr;
  result->Arguments.clear();
  return result.release();
}

struct Column {
  const char* name;
  uint8_t type;
  uint8_t scale;
};

// Gives every column node the type of its field, as the type check does.
void TypeColumns(TExpToken* node, const std::vector<Column>& columns) {
  // Ends the recursion below leaves, whose Child and Right are null.
  if (node == nullptr) return;
  if (node->Kind == ekColumn) {
    for (const Column& column : columns) {
      // The compare is case-sensitive, and a column missing from the table keeps the type the
      // parser gave it.
      if (node->ColumnName == column.name) {
        node->DataType = column.type;
        node->Scale = column.scale;
        node->DataSize = column.type == edtString ? 21 : 0;
      }
    }
  }
  TypeColumns(node->Child, columns);
  TypeColumns(node->Right, columns);
  // Function operands and the members of IN and BETWEEN hang in Arguments, so columns there need
  // this walk too.
  for (TExpToken* argument : node->Arguments) TypeColumns(argument, columns);
}

const std::vector<Column> kColumns = {
    {"name", edtString, 0}, {"amount", edtBCD, 2}, {"born", edtDate, 0}, {"small", edtSmallInt, 0}};

class PrepareExpressionTest : public ExprFixture {
 protected:
  // A filter text parsed and its columns typed.
  ExpressionHolder ParseTyped(const std::string& text) {
    FakeOwner owner = FakeOwner::Filter();
    TExpressionParser parser(&owner);
    // NextToken loads the first token, which ParseExpression expects to find current.
    parser.SetText(text);
    parser.NextToken();
    ExpressionHolder tree(parser.ParseExpression(4));
    TypeColumns(tree.get(), kColumns);
    return tree;
  }

  // The prepared tree of a filter or condition text; the source tree stays as it was.
  ExpressionHolder Prepare(const std::string& text, bool caseInsensitive, bool noPartialCompare) {
    ExpressionHolder source = ParseTyped(text);
    // A second parse of the same text is the reference that shows whether preparing changed its
    // source.
    ExpressionHolder unchanged = ParseTyped(text);
    ExpressionHolder prepared(PrepareExpression(source.get(), EvaluateTestConstant, caseInsensitive, noPartialCompare));
    EXPECT_TRUE(SameExpressionTree(source.get(), unchanged.get()));
    return prepared;
  }
};

// In the prepared text the leading number is the operator: 3 for =, 4 for <>, 5 for >, 32 for
// LIKE. A partialLength of 0 on a partial compare means that the whole text is compared, as when
// only case is ignored.
struct PartialCase {
  const char* text;
  bool caseInsensitive;
  bool noPartialCompare;
  bool release324;
  const char* prepared;  // Describe() of the prepared tree
  bool partial;          // the top node became a partial compare
  int32_t partialLength;
  bool ignoreCase;
};

// A trailing "*" is cut and the rest counted: 'ab*' gives 'ab' with length 2. Of 'ab**', release
// 3.12 cuts one star and keeps 'ab*' with length 3, while 3.24 cuts both. The noPartialCompare
// option leaves the star as text but has no effect on LIKE, and LIKE does not take over
// caseInsensitive either.
TEST_F(PrepareExpressionTest, StringEqualityAndLikeBecomePartialCompares) {
  const std::vector<PartialCase> cases = {
      // Equality with a trailing "*" and the case-insensitive option.
      {"name = 'abc'", true, false, false, "(3 [name] 'abc')", true, 0, true},
      {"name = 'ab*'", true, false, false, "(3 [name] 'ab')", true, 2, true},
      {"name = 'ab*'", false, false, false, "(3 [name] 'ab')", true, 2, false},
      {"name <> 'ab*'", false, false, false, "(4 [name] 'ab')", true, 2, false},
      {"name = 'ab*'", true, true, false, "(3 [name] 'ab*')", true, 0, true},
      {"name = 'abc'", false, false, false, "(3 [name] 'abc')", false, 0, false},
      {"name > 'ab*'", true, false, false, "(5 [name] 'ab*')", false, 0, false},
      {"name = 'ab**'", false, false, false, "(3 [name] 'ab*')", true, 3, false},
      {"name = 'ab**'", false, false, true, "(3 [name] 'ab')", true, 2, false},
      {"name = 'a*b*'", false, false, true, "(3 [name] 'a*b*')", false, 0, false},
      {"name = 'abc'", true, false, true, "(3 [name] 'abc')", true, 0, true},
      // LIKE with one trailing "%".
      {"name LIKE 'ab%'", false, false, false, "(3 [name] 'ab')", true, 2, false},
      {"name NOT LIKE 'ab%'", false, false, false, "(4 [name] 'ab')", true, 2, false},
      {"name LIKE 'ab%'", true, true, false, "(3 [name] 'ab')", true, 2, false},
      {"name LIKE '%ab'", false, false, false, "(32 [name] '%ab')", false, 0, false},
      {"name LIKE 'a%b%'", false, false, false, "(32 [name] 'a%b%')", false, 0, false},
      {"name LIKE 'a_%'", false, false, false, "(32 [name] 'a_%')", false, 0, false},
      {"name LIKE '%'", false, false, false, "(32 [name] '%')", false, 0, false},
      {"name LIKE 'ab'", false, false, false, "(32 [name] 'ab')", false, 0, false},
      {"name LIKE 'ab%%'", false, false, false, "(32 [name] 'ab%%')", false, 0, false},
      {"name LIKE 'ab%%'", false, false, true, "(3 [name] 'ab')", true, 2, false},
      // "_" is a wildcard of its own: a prefix compare would take it literally.
      {"name LIKE 'a_%'", false, false, true, "(32 [name] 'a_%')", false, 0, false},
      {"name LIKE '%'", false, false, true, "(32 [name] '%')", false, 0, false},
  };
  for (const PartialCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.release324 ? " (3.24)" : " (3.12)") + (c.caseInsensitive ? " ci" : "") +
                 (c.noPartialCompare ? " npc" : ""));
    // Must come before Prepare, since the same text gives different trees under the two releases.
    SetEngineRelease(c.release324 ? EngineRelease::R324 : EngineRelease::R312);
    ExpressionHolder prepared = Prepare(c.text, c.caseInsensitive, c.noPartialCompare);
    EXPECT_EQ(Describe(prepared.get()), c.prepared);
    EXPECT_EQ(prepared->Kind == ekPartialCompare, c.partial);
    EXPECT_EQ(prepared->PrefixLength, c.partialLength);
    EXPECT_EQ(prepared->CaseInsensitive != 0, c.ignoreCase);
    if (prepared->Right != nullptr) {
      // The size has to follow the shortened text, terminator included: 'ab' cut from 'ab*' must
      // report 3, not 4.
      EXPECT_EQ(prepared->Right->DataSize, static_cast<int32_t>(std::strlen(
                                              reinterpret_cast<const char*>(prepared->Right->Value.data())) + 1));
    }
  }
}

// The sum 1 + 2 is first folded to the integer 3 and then converted to amount's type, a BCD with
// scale 2.
TEST_F(PrepareExpressionTest, ConstantsAreFoldedIntoTheComparedType) {
  ExpressionHolder prepared = Prepare("amount = 1 + 2", false, true);
  ASSERT_EQ(prepared->Right->Kind, ekConstant);
  EXPECT_EQ(prepared->Right->DataType, edtBCD);
  EXPECT_EQ(prepared->Right->Scale, 2);
  // Currency values count ten-thousandths, so 30000 is 3.
  EXPECT_EQ(BCDToCurrency(prepared->Right->Value.data()), 30000);
  // The low six bits of the second BCD byte hold the number of decimal places and must agree with
  // Scale.
  EXPECT_EQ(prepared->Right->Value[1] & 0x3F, 2);

  // A value the column's type cannot hold exactly stays as it is: IN (2.9) must not
  // match 2.
  prepared = Prepare("small IN (1, 2.9) AND amount BETWEEN 1 AND 2.5", false, true);
  // Members of one IN list are converted one by one: 1 becomes a small integer (c5) while 2.9
  // stays a float (c7).
  EXPECT_EQ(Describe(prepared.get()), "(10 (33 [small] c5:1 c7:2.9) (41 [amount] c8:1 c8:2.5))");
  EXPECT_EQ(BCDToCurrency(prepared->Right->GetArgument(2)->Value.data()), 25000);

  // An ordering keeps its meaning with the whole bound: small < 2.5 is small <= 2.
  prepared = Prepare("small < 2.5", false, true);
  // For whole numbers both forms accept 2 and refuse 3.
  EXPECT_EQ(prepared->Operator, eoLessEqual);
  EXPECT_EQ(ReadStoredValue<int16_t>(prepared->Right->Value.data()), 2);
  prepared = Prepare("small >= 1.5", false, true);
  // Here the bound is rounded down and the operator loses its equality: 1 stays out and 2 stays
  // in.
  EXPECT_EQ(prepared->Operator, eoGreater);
  EXPECT_EQ(ReadStoredValue<int16_t>(prepared->Right->Value.data()), 1);
  prepared = Prepare("small = 2.5", false, true);
  // Equality has no such whole bound, so the constant remains a float.
  EXPECT_EQ(prepared->Right->DataType, edtFloat);

  // A function's constant arguments keep their own type.
  prepared = Prepare("SUBSTRING(name FROM 1 + 1 FOR 2) = 'b'", false, true);
  // The start position 1 + 1 is folded to 2 but stays an integer, although the function's result
  // is compared with a string.
  EXPECT_EQ(prepared->Child->GetArgument(1)->DataType, edtInteger);
  EXPECT_EQ(ReadStoredValue<int32_t>(prepared->Child->GetArgument(1)->Value.data()), 2);
}

// The column x is not in kColumns; it only holds the place that the timestamp constant takes.
TEST_F(PrepareExpressionTest, DateComparedWithTimestampTakesItsDay) {
  ExpressionHolder source = ParseTyped("born <= x");
  // 2015-03-05 10:30:15.250 as a timestamp constant in place of x.
  source->Right->Kind = ekConstant;
  // The value counts milliseconds: 735662 days of 86400000 make 63561196800000, and the remaining
  // 37815250 are 10:30:15.250.
  SetTimeStampConstant(*source->Right, 63561234615250.0);
  ExpressionHolder prepared(PrepareExpression(source.get(), EvaluateTestConstant, false, true));
  EXPECT_EQ(prepared->Right->DataType, edtDate);
  // Dropping the time is right for <=, because a date counts as its midnight: March 5 still passes
  // and March 6 still fails.
  EXPECT_EQ(ReadStoredValue<int32_t>(prepared->Right->Value.data()), 735662);  // date(2015, 3, 5).toordinal()
  // No date equals a time after midnight: the timestamp stays.
  source->Operator = eoEqual;
  // The same source tree can be prepared again because PrepareExpression leaves it unchanged.
  prepared.reset(PrepareExpression(source.get(), EvaluateTestConstant, false, true));
  EXPECT_EQ(prepared->Right->DataType, edtTimeStamp);
}

// Out of range differs from inexact: 2.9 stays a float in an IN list, but 70000 exceeds the small
// integer limit of 32767 and raises, also as a list member.
TEST_F(PrepareExpressionTest, ConstantTheColumnCannotHoldIsAnError) {
  for (const char* text : {"small = 70000", "small IN (1, 70000)", "amount = 1E30"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Prepare(text, false, true), platform::EConvertError);
  }
}

TEST_F(PrepareExpressionTest, EvaluationErrorsPassOn) {
  ExpressionHolder source = ParseTyped("small = 1 AND name = 'x'");
  // The return type must be spelled out; a body that only throws would be deduced as void and not
  // fit the callback.
  auto failing = [](const TExpToken&) -> TExpToken* { throw std::runtime_error("evaluation failed"); };
  EXPECT_THROW(PrepareExpression(source.get(), failing, false, true), std::runtime_error);
}

}  // namespace
}  // namespace korvel
