// Deeply nested expressions: texts and images beyond the depth limit are refused
// with the usual errors instead of running the stack out, and a tree just within
// the limit goes through every stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/PrepareExpression.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/expr/TExpressionEvaluator.h"
#include "engine/expr/tests/ExprTestSupport.h"
#include "engine/expr/tests/FakeColumns.h"

namespace korvel {
namespace {

using ExpressionDepthTest = test::ExprFixture;

std::string Repeat(const std::string& piece, int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) text += piece;
  return text;
}

// `count` nodes, each the Child of the one before, ending in a constant.
TExpToken* NegationChain(int32_t count) {
  TExpToken* tree = AcquireExpToken();
  SetIntegerConstant(*tree, 1);
  tree->Kind = ekConstant;
  for (int32_t i = 1; i < count; ++i) {
    TExpToken* node = AcquireExpToken();
    node->Kind = ekUnary;
    node->Operator = eoNegate;
    node->Text = "-";
    node->DataType = edtInteger;
    node->Child = tree;
    tree = node;
  }
  return tree;
}

TEST_F(ExpressionDepthTest, TooDeepTextsAreParseErrors) {
  const int32_t kMax = kMaxExpressionDepth;
  struct Case {
    const char* what;
    bool filter;
    std::string text;
  } cases[] = {
      {"20,000 parentheses", true, Repeat("(", 20000) + "i" + Repeat(")", 20000) + " = 1"},
      {"20,000 signs", true, Repeat("-(", 20000) + "i" + Repeat(")", 20000) + " = 1"},
      {"20,000 functions", false, Repeat("UPPER(", 20000) + "name" + Repeat(")", 20000)},
      {"20,000-term chain", false, "i" + Repeat(" + i", 19999)},
      {"20,000-term OR chain", true, "i = 1" + Repeat(" OR i = 1", 19999)},
      {"one level too many", false, "i" + Repeat(" + i", kMax)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeOwner owner = c.filter ? test::FakeOwner::Filter() : test::FakeOwner::Sql();
    TExpressionParser parser(&owner);
    EKORVELEngineError e = test::CatchEngineError([&] {
      TExpToken* tree = nullptr;
      if (c.filter) {
        tree = parser.ParseFilter(c.text);
      } else {
        parser.SetText(c.text);
        parser.NextToken();
        tree = parser.ParseExpression(epExtendedPredicates);
      }
      FreeExpression(tree);
    });
    EXPECT_EQ(e.ErrorCode, c.filter ? 10051 : 11949);
    EXPECT_EQ(e.ErrorMessage, std::string("Expression is nested too deeply in ") +
                                  (c.filter ? "filter expression" : "SQL statement"));
  }
}

// A filter of exactly the greatest depth: parsed, checked, prepared and evaluated,
// cloned, compared, saved and loaded in both image forms.
// A wide tree keeps more nodes pending at once than a walk holds on the stack: its
// depth is still that of its deepest branch, and freeing it returns every node.
TEST_F(ExpressionDepthTest, WideTreeIsMeasuredAndFreedWhole) {
  for (const int32_t width : {3, 31, 32, 33, 70}) {
    SCOPED_TRACE(width);
    TExpToken* root = AcquireExpToken();
    root->Kind = ekFunction;
    int32_t nodes = 1, deepest = 0;
    for (int32_t i = 0; i < width; ++i) {
      const int32_t length = 1 + (i * 5) % 9;  // the deepest branch neither first nor last
      root->SetArgument(i, NegationChain(length));
      nodes += length;
      deepest = std::max(deepest, length);
    }
    EXPECT_EQ(ExpressionDepth(root), 1 + deepest);
    const size_t pooled = ExpTokenStack()->Count();
    FreeExpressionTree(root);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(ExpTokenStack()->Count(), std::min<size_t>(pooled + nodes, TExpTokenStack::kCapacity));
  }
}

TEST_F(ExpressionDepthTest, TreeOfTheGreatestDepthGoesThroughEveryStage) {
  const int32_t kMax = kMaxExpressionDepth;
  const std::string shapes[] = {
      "i" + Repeat(" + 1", kMax - 2) + " > 0",                                // a left-deep chain
      Repeat("ABS(", kMax - 2) + "i" + Repeat(")", kMax - 2) + " > 0",        // nested function calls
      Repeat("NOT (", kMax - 2) + "b" + Repeat(")", kMax - 2),                // NOT over NOT
  };
  test::FakeRecord record;
  record.values["i"] = std::vector<uint8_t>{7, 0, 0, 0};
  record.values["b"] = std::vector<uint8_t>{1, 0};
  for (const std::string& text : shapes) {
    SCOPED_TRACE(text.substr(0, 12));
    test::FakeOwner owner = test::FakeOwner::Filter();
    TExpressionParser parser(&owner);
    ExpressionHolder tree(parser.ParseFilter(text));
    CheckExpression(10051, "", "TB", false, true, test::FakeResolver(), nullptr, nullptr, tree.get(),
                    "filter expression");
    EXPECT_LE(ExpressionDepth(tree.get()), kMax + 1);  // a boolean test under the last NOT
    EXPECT_GE(ExpressionDepth(tree.get()), kMax - 1);

    ConstantEvaluator evaluate = BindConstantEvaluator(nullptr, test::FakeReader(), 0, 0);
    ExpressionHolder prepared(PrepareExpression(tree.get(), evaluate, false, false));
    ValueHolder value(EvaluateExpression(prepared.get(), &record, nullptr, test::FakeReader(), 0, 0));
    EXPECT_EQ(IntegerValue(*value), 1);

    ExpressionHolder copy(CloneExpression(tree.get()));
    EXPECT_TRUE(SameExpression(copy.get(), tree.get()));

    ByteBuffer image;
    SaveExpressionWithArguments(tree.get(), image);
    TExpToken* loaded = nullptr;
    LoadExpression(image.data(), image.size(), loaded);
    ExpressionHolder held(loaded);
    EXPECT_TRUE(SameExpression(loaded, tree.get()));

    LinkArguments(copy.get());
    EXPECT_GT(SaveExpression(copy.get(), image), 0);
  }
}

TEST_F(ExpressionDepthTest, TooDeepImageIsDamaged) {
  // Written record by record, so that the image may be far deeper than any tree.
  for (int32_t depth : {kMaxExpressionDepth + 1, 20000}) {
    SCOPED_TRACE(depth);
    ByteBuffer image;
    int32_t position = 0;
    TExpToken node;
    for (int32_t level = 1; level <= depth; ++level) {
      node.ChildOffset = level < depth ? 1 : 0;  // the loader only asks whether a child follows
      position = node.WriteToStreamWithArguments(image, position);
    }
    TExpToken* loaded = nullptr;
    EKORVELEngineError e = test::CatchEngineError([&] { LoadExpression(image.data(), image.size(), loaded); });
    EXPECT_EQ(e.ErrorCode, KORVEL_INVALIDVCHKSTRUCT);
    EXPECT_EQ(loaded, nullptr);
  }
  // One level less loads.
  ExpressionHolder tree(NegationChain(kMaxExpressionDepth));
  ByteBuffer image;
  SaveExpressionWithArguments(tree.get(), image);
  TExpToken* loaded = nullptr;
  LoadExpression(image.data(), image.size(), loaded);
  ExpressionHolder held(loaded);
  EXPECT_EQ(ExpressionDepth(loaded), kMaxExpressionDepth);
}

// Trees put together outside the parser: freeing, copying, comparing and measuring
// take any depth; the type check refuses one deeper than the limit.
TEST_F(ExpressionDepthTest, TreesOfAnyDepthAreFreedCopiedAndCompared) {
  ExpressionHolder tree(NegationChain(50000));
  EXPECT_EQ(ExpressionDepth(tree.get()), 50000);
  ExpressionHolder copy(CloneExpression(tree.get()));
  EXPECT_TRUE(SameExpression(copy.get(), tree.get()));
  copy->Child->Child->Operator = eoPositive;
  EXPECT_FALSE(SameExpression(copy.get(), tree.get()));

  EKORVELEngineError e = test::CatchEngineError([&] {
    CheckExpression(11949, "", "", false, true, test::FakeResolver(), nullptr, nullptr, tree.get(), "SQL statement");
  });
  EXPECT_EQ(e.ErrorCode, 11949);
  EXPECT_EQ(e.ErrorMessage, "Expression is nested too deeply in SQL statement");
}

}  // namespace
}  // namespace korvel
