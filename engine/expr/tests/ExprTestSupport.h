#pragma once
// Shared pieces of the expression tests: a fake owner standing in for a cursor or
// an SQL statement, a compact text form of trees, and catching parse errors.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineRelease.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/expr/TExpressionParser.h"

namespace korvel::test {

// A filter owner (cursor: 10051, table "TB") or an SQL owner (statement: 11949).
class FakeOwner : public TExpressionOwner {
 public:
  static FakeOwner Filter() { return FakeOwner(10051, "TB", "filter expression"); }
  static FakeOwner Sql() { return FakeOwner(11949, "", "SQL statement"); }

  uint16_t ParserErrorCode() const override { return code_; }
  std::string ParserTableName() const override { return table_; }
  std::string ParserContext() const override { return context_; }
  void AddParameter(TExpToken* node) override { parameters.push_back(node); }

  // Reads "SELECT ..." up to the parenthesis that closes the IN list, consuming it
  // when asked to, as the statement's sub-select parse does.
  TDataQuery* ParseSubQuery(TExpressionParser& parser, bool inParentheses) override {
    if (!sql_) return nullptr;
    subQueryInParentheses.push_back(inParentheses);
    int depth = 0;
    while (!parser.IsToken(0)) {
      if (parser.IsToken('(')) ++depth;
      if (parser.IsToken(')') && depth-- == 0) break;
      parser.NextToken();
    }
    if (inParentheses && parser.IsToken(')')) parser.NextToken();
    return reinterpret_cast<TDataQuery*>(&queries_[subQueryInParentheses.size() - 1]);
  }

  std::vector<TExpToken*> parameters;
  std::vector<bool> subQueryInParentheses;

 private:
  FakeOwner(uint16_t code, std::string table, std::string context)
      : code_(code), table_(std::move(table)), context_(std::move(context)), sql_(code == 11949) {}
  uint16_t code_;
  std::string table_;
  std::string context_;
  bool sql_;
  int queries_[8] = {};
};

// Compact text of a tree: columns [corr.name], constants by type (c6:12, 'text',
// NULL, ?), operators and functions as (op operands...), sub-selects SELECT.
inline std::string Describe(const TExpToken* node) {
  if (node == nullptr) return "nil";
  switch (node->Kind) {
    case ekColumn:
      return "[" + (node->CorrelationName.empty() ? "" : node->CorrelationName + ".") + node->ColumnName + "]";
    case ekConstant:
      if (node->IsParameter) return "?";
      if (node->IsNull) return "NULL";
      if (node->DataType == edtString) return "'" + std::string(reinterpret_cast<const char*>(node->Value.data())) + "'";
      return "c" + std::to_string(node->DataType) + ":" + node->Text;
    case ekSubSelect:
      return "SELECT";
    default:
      break;
  }
  std::string text = "(" + std::to_string(node->Operator);
  if (node->Child != nullptr) text += " " + Describe(node->Child);
  if (node->Right != nullptr) text += " " + Describe(node->Right);
  for (const TExpToken* argument : node->Arguments) text += " " + Describe(argument);
  return text + ")";
}

// Starts the pool and selects a release for one test; both are undone afterwards.
class ExprFixture : public ::testing::Test {
 protected:
  void SetUp() override { InitializeExpTokenStack(); }
  void TearDown() override {
    FinalizeExpTokenStack();
    SetEngineRelease(EngineRelease::R312);
  }
};

// The engine error raised by `action`; fails the test when none is raised.
inline EKORVELEngineError CatchEngineError(const std::function<void()>& action) {
  try {
    action();
  } catch (const EKORVELEngineError& e) {
    return e;
  }
  ADD_FAILURE() << "no engine error raised";
  return EKORVELEngineError(0);
}

// Parses `text` as a full expression with `flags` and returns its description.
inline std::string ParseToText(TExpressionParser& parser, const std::string& text, uint32_t flags) {
  parser.SetText(text);
  parser.NextToken();
  TExpToken* tree = parser.ParseExpression(flags);
  std::string described = Describe(tree);
  FreeExpression(tree);
  return described;
}

}  // namespace korvel::test
