/*
 * Checks expression tree nodes, from the single node up to whole trees: value buffer sizes,
 * clearing and assigning, the pool nodes are drawn from and returned to, and comparing and
 * cloning. The first tests use nodes on the stack and need no pool; the fixture tests start one
 * before each test and shut it down afterwards. Nodes from AcquireExpToken go back through
 * ReleaseExpToken, while whole trees are held by an ExpressionHolder or freed with FreeExpression.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/expr/tests/ExprTestSupport.h"

namespace korvel {
namespace {

using test::ExprFixture;

TEST(ExpToken, NewNodeHasAZeroedBlockAndUnknownEstimates) {
  TExpToken node;
  EXPECT_EQ(node.ValueCapacity(), 256);
  EXPECT_EQ(node.DataSize, 0);
  EXPECT_EQ(node.EstimatedCount, -1);
  EXPECT_EQ(node.EstimatedCost, -1);
  EXPECT_TRUE(node.Arguments.empty());
}

// Fields are first given values other than their defaults, so that one Clear skipped would show up
// below.
TEST(ExpToken, ClearResetsEveryFieldAndRenewsTheValueBuffer) {
  TExpToken node, other;
  node.Text = "x";
  node.Kind = ekFunction;
  node.Operator = eoUpper;
  node.OptimizeLevel = 2;
  node.EstimatedCount = 5;
  node.ColumnName = "C";
  node.CorrelationName = "T";
  node.FieldNumber = 3;
  // 1000 bytes need four blocks of 256, so Clear has to bring the capacity down from 1024 to 256
  // again; index 999 is the last byte of the data.
  node.SetDataSize(1000);
  node.Value[999] = 7;
  node.IsNull = node.IsParameter = 1;
  node.PriorSaved = 1;
  node.PriorSize = 9;
  node.Child = node.Right = node.Third = node.Parent = &other;
  node.SetArgument(2, &other);
  node.ChildOffset = node.StreamWritePos = 4;

  node.Clear();
  EXPECT_TRUE(node.Text.empty() && node.ColumnName.empty() && node.CorrelationName.empty());
  EXPECT_EQ(node.Kind + node.Operator + node.OptimizeLevel + node.FieldNumber + node.IsNull + node.IsParameter, 0);
  EXPECT_EQ(node.EstimatedCount, -1);
  EXPECT_EQ(node.DataSize, 0);
  EXPECT_EQ(node.PriorSaved + node.PriorSize, 0u);
  EXPECT_EQ(node.ValueCapacity(), 256);
  EXPECT_EQ(std::count(node.Value.begin(), node.Value.end(), 0), 256);
  EXPECT_TRUE(node.Child == nullptr && node.Right == nullptr && node.Third == nullptr && node.Parent == nullptr);
  EXPECT_TRUE(node.Arguments.empty());
  EXPECT_EQ(node.ChildOffset + node.StreamWritePos, 0);

  // A node whose buffer was released keeps none until its next size is set.
  node.SetDataSize(4);
  node.SetDataSize(0);
  EXPECT_EQ(node.ValueCapacity(), 0);
  node.Clear();
  EXPECT_EQ(node.ValueCapacity(), 0);
  node.SetDataSize(3);
  EXPECT_EQ(node.ValueCapacity(), 256);
}

TEST(ExpToken, SetDataSizeGrowsInBlocksAndNeverShrinks) {
  TExpToken node;
  // One byte over a block takes a whole second block: 257 becomes 2 x 256 = 512. The later size of
  // 10 changes DataSize alone, so the capacity can exceed what DataSize suggests.
  node.SetDataSize(257);
  EXPECT_EQ(node.ValueCapacity(), 512);
  node.SetDataSize(10);
  EXPECT_EQ(node.DataSize, 10);
  EXPECT_EQ(node.ValueCapacity(), 512);
}

// Assign copies the value bytes but only the addresses of the operands, so source and target then
// point at the same nodes. Third is not carried over: it stays null in this fresh target although
// the source has one.
TEST(ExpToken, AssignIsShallowAndLeavesTheThirdOperand) {
  TExpToken source, target, a, b, c;
  source.Text = "+";
  source.Kind = ekBinary;
  source.Operator = eoAdd;
  source.SetDataSize(600);
  source.Value[599] = 9;
  source.Child = &a;
  source.Right = &b;
  source.Third = &c;
  source.Parent = &c;
  source.SetArgument(1, &a);
  source.PriorSaved = 1;
  source.PriorSize = 12;
  target.Assign(source);
  EXPECT_EQ(target.Text, "+");
  EXPECT_EQ(target.ValueCapacity(), 768);
  EXPECT_EQ(target.Value[599], 9);
  EXPECT_EQ(target.Child, &a);
  EXPECT_EQ(target.Right, &b);
  EXPECT_EQ(target.Parent, &c);
  EXPECT_EQ(target.Third, nullptr);
  ASSERT_EQ(target.ArgumentCount(), 2);
  EXPECT_EQ(target.GetArgument(0), nullptr);
  EXPECT_EQ(target.GetArgument(1), &a);
  EXPECT_EQ(target.PriorSize, 12u);
}

TEST(ExpToken, ArgumentsGrowWithEmptyEntries) {
  TExpToken node, a;
  // Setting index 3 makes the list four long and fills 0 to 2 with null; reading outside the list,
  // at 4 or at -1, gives null rather than failing.
  node.SetArgument(3, &a);
  ASSERT_EQ(node.ArgumentCount(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(node.GetArgument(i), nullptr);
  EXPECT_EQ(node.GetArgument(3), &a);
  EXPECT_EQ(node.GetArgument(4), nullptr);
  EXPECT_EQ(node.GetArgument(-1), nullptr);
}

using ExpTokenPool = ExprFixture;

TEST_F(ExpTokenPool, HandsOutLastReturnedFirstClearedAndFreesThe257th) {
  TExpTokenStack& pool = *ExpTokenStack();
  std::vector<TExpToken*> nodes;
  for (int i = 0; i < 257; ++i) nodes.push_back(AcquireExpToken());
  for (int i = 0; i < 257; ++i) nodes[i]->Text = std::to_string(i);
  // ReleaseExpToken sets the caller's pointer to null, so the addresses are copied first for the
  // comparisons below.
  std::vector<TExpToken*> addresses = nodes;
  for (TExpToken*& node : nodes) {
    ReleaseExpToken(node);
    EXPECT_EQ(node, nullptr);
  }
  EXPECT_EQ(pool.Count(), 256u);
  // The 257th went away; the next node out is the 256th returned, cleared.
  TExpToken* next = AcquireExpToken();
  EXPECT_EQ(next, addresses[255]);
  EXPECT_TRUE(next->Text.empty());
  TExpToken* after = AcquireExpToken();
  EXPECT_EQ(after, addresses[254]);
  // Returned in the reverse order of taking, the two nodes bring the count from 254 back to 256;
  // the null release after them changes nothing.
  ReleaseExpToken(after);
  ReleaseExpToken(next);
  TExpToken* none = nullptr;
  ReleaseExpToken(none);
  EXPECT_EQ(pool.Count(), 256u);
}

// Once the process runs threads the pool is locked: threads taking and returning nodes
// at once never get one node twice, nor lose one.
TEST_F(ExpTokenPool, ThreadsTakingNodesAtOnceNeverShareOne) {
  constexpr int kThreads = 4;
  std::atomic<int> shared{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &shared] {
      const std::string mine = std::to_string(t);
      for (int round = 0; round < 20000; ++round) {
        TExpToken* nodes[3] = {AcquireExpToken(), AcquireExpToken(), AcquireExpToken()};
        for (TExpToken* node : nodes) {
          // A node comes out cleared, so text found here means it is still held elsewhere, or was
          // already handed to this thread in the same round. The second loop looks again once all
          // three are marked, to catch another thread writing its own number meanwhile.
          if (!node->Text.empty()) ++shared;
          node->Text = mine;
        }
        for (TExpToken* node : nodes) {
          if (node->Text != mine) ++shared;
        }
        for (TExpToken*& node : nodes) ReleaseExpToken(node);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shared.load(), 0);
  EXPECT_LE(ExpTokenStack()->Count(), TExpTokenStack::kCapacity);
}

// Runs without the fixture because starting and stopping are the subject. A second start keeps the
// existing pool, and after the stop nodes can still be taken and released.
TEST(ExpTokenPoolLifetime, StartsOnceAndWorksWithoutAPool) {
  InitializeExpTokenStack();
  TExpTokenStack* first = ExpTokenStack();
  InitializeExpTokenStack();
  EXPECT_EQ(ExpTokenStack(), first);
  FinalizeExpTokenStack();
  EXPECT_EQ(ExpTokenStack(), nullptr);
  TExpToken* node = AcquireExpToken();
  ASSERT_NE(node, nullptr);
  ReleaseExpToken(node);
  EXPECT_EQ(node, nullptr);
}

// ---- Node and tree comparison ----

using SameExpressionTest = ExprFixture;

ExpressionHolder Column(const char* name) {
  ExpressionHolder node = NewExpToken(ekColumn, eoNone, name);
  node->ColumnName = name;
  return node;
}

ExpressionHolder StringConstant(const char* text) {
  ExpressionHolder node = NewExpToken(ekConstant, eoNone, text);
  SetStringConstant(*node, text);
  return node;
}

// release() hands each argument over to the new node, so that its own holder no longer frees it.
ExpressionHolder Function(uint8_t code, std::vector<ExpressionHolder> arguments) {
  ExpressionHolder node = NewExpToken(ekFunction, code, "F");
  for (size_t i = 0; i < arguments.size(); ++i) node->SetArgument(static_cast<int32_t>(i), arguments[i].release());
  return node;
}

TEST_F(SameExpressionTest, NodesCompareNamesIgnoringCaseAndConstantsByValue) {
  EXPECT_TRUE(SameExpressionNode(Column("abc").get(), Column("ABC").get()));
  EXPECT_FALSE(SameExpressionNode(StringConstant("abc").get(), StringConstant("ABC").get()));
  EXPECT_TRUE(SameExpressionNode(StringConstant("abc").get(), StringConstant("abc").get()));
  ExpressionHolder qualified = Column("a");
  qualified->CorrelationName = "t";
  EXPECT_FALSE(SameExpressionNode(qualified.get(), Column("a").get()));
  ExpressionHolder parameter = NewExpToken(ekConstant, eoNone, "?");
  parameter->IsParameter = 1;
  EXPECT_FALSE(SameExpressionNode(parameter.get(), NewExpToken(ekConstant, eoNone, "?").get()));
  ExpressionHolder nullString = StringConstant("");
  nullString->IsNull = 1;
  EXPECT_FALSE(SameExpressionNode(nullString.get(), StringConstant("").get()));
}

TEST_F(SameExpressionTest, TreesCompareOperandsAndArgumentsByPosition) {
  auto sum = [](const char* column) {
    std::vector<ExpressionHolder> args;
    args.push_back(Column(column));
    return Function(eoSum, std::move(args));
  };
  EXPECT_FALSE(SameExpression(sum("a").get(), sum("b").get()));
  EXPECT_TRUE(SameExpression(sum("a").get(), sum("A").get()));
  std::vector<ExpressionHolder> two, three;
  for (const char* c : {"a", "b"}) two.push_back(Column(c));
  for (const char* c : {"a", "b", "c"}) three.push_back(Column(c));
  // The shorter list is a prefix of the longer one, so the comparison must look at the argument
  // count and not stop at the last shared position.
  EXPECT_FALSE(SameExpression(Function(eoCoalesce, std::move(two)).get(), Function(eoCoalesce, std::move(three)).get()));
  EXPECT_TRUE(SameExpression(nullptr, nullptr));
  EXPECT_FALSE(SameExpression(sum("a").get(), nullptr));
}

TEST_F(SameExpressionTest, CloneIsADeepCopyThatFreesIndependently) {
  test::FakeOwner owner = test::FakeOwner::Sql();
  TExpressionParser parser(&owner);
  parser.SetText("SUBSTRING(A || 'x' FROM 2 FOR 3) = 'y' AND B IN (1, 2)");
  parser.NextToken();
  TExpToken* tree = parser.ParseExpression(epExtendedPredicates);
  tree->Third = nullptr;
  TExpToken* copy = CloneExpression(tree);
  EXPECT_TRUE(SameExpression(tree, copy));
  EXPECT_NE(copy->Child, tree->Child);
  // The child of the equals node is SUBSTRING, whose first operand sits in its argument list; a
  // different address there shows that arguments are cloned as well as Child and Right.
  EXPECT_NE(copy->Child->Child->GetArgument(0), tree->Child->Child->GetArgument(0));
  // The original goes first, so a node shared with the copy would already be gone or cleared when
  // the copy is described.
  FreeExpression(tree);
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(test::Describe(copy), "(10 (3 (46 (17 [A] 'x') c6:2 c6:3) 'y') (33 [B] c6:1 c6:2))");
  FreeExpression(copy);
  EXPECT_EQ(CloneExpression(nullptr), nullptr);
}

TEST(AggregateCode, NamesIgnoringCase) {
  // A name must match as a whole: SUMS gives 0, the answer for no aggregate.
  EXPECT_EQ(AggregateCodeOf("sum"), 23);
  EXPECT_EQ(AggregateCodeOf("RunSum"), 24);
  EXPECT_EQ(AggregateCodeOf("COUNT"), 25);
  EXPECT_EQ(AggregateCodeOf("min"), 26);
  EXPECT_EQ(AggregateCodeOf("Max"), 27);
  EXPECT_EQ(AggregateCodeOf("avg"), 28);
  EXPECT_EQ(AggregateCodeOf("SUMS"), 0);
}

// An UPPER call counts only when its argument is a column; a constant argument or an empty
// argument list answers false.
TEST_F(SameExpressionTest, OptimiserQuestions) {
  std::vector<ExpressionHolder> one;
  one.push_back(Column("a"));
  ExpressionHolder upper = Function(eoUpper, std::move(one));
  EXPECT_TRUE(IsUpperColumnCall(upper.get()));
  std::vector<ExpressionHolder> constant;
  constant.push_back(StringConstant("a"));
  EXPECT_FALSE(IsUpperColumnCall(Function(eoUpper, std::move(constant)).get()));
  EXPECT_FALSE(IsUpperColumnCall(Function(eoUpper, {}).get()));
  EXPECT_TRUE(IsTextSearchCall(Function(eoTextSearch, {}).get()));
  EXPECT_FALSE(IsTextSearchCall(upper.get()));
}

}  // namespace
}  // namespace korvel
