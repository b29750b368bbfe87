#include <gtest/gtest.h>

#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/expr/ParsedFilterText.h"
#include "engine/expr/tests/ExprTestSupport.h"

namespace korvel {
namespace {

using test::CatchEngineError;
using test::ExprFixture;
using test::FakeOwner;

// Every field a parse sets, node by node, the value buffer whole.
std::string Image(const TExpToken* node) {
  if (node == nullptr) return "nil";
  std::string image = "(" + std::to_string(node->Kind) + "/" + std::to_string(node->Operator) + " " + node->Text +
                      " " + node->ColumnName + " t" + std::to_string(node->DataType) + " s" +
                      std::to_string(node->DataSize) + " n" + std::to_string(node->IsNull) + " v";
  for (uint8_t byte : node->Value) image += std::to_string(byte) + ",";
  image += " " + Image(node->Child) + " " + Image(node->Right);
  for (const TExpToken* argument : node->Arguments) image += " " + Image(argument);
  return image + ")";
}

std::string FreshImage(const std::string& text) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  ExpressionHolder tree(parser.ParseFilter(text));
  return Image(tree.get());
}

std::string KeptImage(TParsedFilterText& kept, const std::string& text) {
  FakeOwner owner = FakeOwner::Filter();
  ExpressionHolder tree(kept.Parse(text, &owner));
  return Image(tree.get());
}

class ParsedFilterTextTest : public ExprFixture {};

// A text after another gives the tree a parse of it gives, whether only a constant
// changed or more: each pair also in the other order, and each text a second time.
TEST_F(ParsedFilterTextTest, ATextAfterAnotherGivesItsOwnTree) {
  const std::pair<std::string, std::string> pairs[] = {
      {"ID=4", "ID=5"},
      {"ID=4", "ID=123456"},
      {"ID=4", "ID=2147483647"},     // the largest 32-bit integer
      {"ID=4", "ID=2147483648"},     // a large integer
      {"ID=4", "ID=4.5"},            // a real number
      {"ID=4", "ID=4e3"},
      {"ID=4", "ID=4 OR ID=6"},
      {"ID=4", "IDX=4"},
      {"ID=4", "ID=-4"},
      {"ID >= 4 AND ID <= 9", "ID >= 4 AND ID <= 12"},
      {"ID >= 4 AND ID <= 9", "ID >= 7 AND ID <= 9"},
      {"ID >= 4 AND ID <= 9", "ID >= 5 AND ID <= 10"},  // two constants changed
      {"NAME='ab'", "NAME='abc'"},
      {"NAME='ab'", "NAME=''"},                          // an empty literal is NULL
      {"NAME=''", "NAME='x'"},
      {"NAME='ab'", "NAME='a''b'"},
      {"NAME='ab'", "NAME=\"ab\""},
      {"NAME='ab'", "NAME='ab'.X"},
      {"NAME=\"ab\"", "NAME=\"a'b\""},
      {"TEXTSEARCH('alpha' IN BODY) = TRUE", "TEXTSEARCH('be' IN BODY) = TRUE"},
      {"TEXTSEARCH('alpha' IN BODY) = TRUE", "TEXTSEARCH('alpha beta' IN BODY) = TRUE"},
      {"NAME IN ('a', 'b') AND ID=3", "NAME IN ('a', 'bcd') AND ID=3"},
      {"NAME IN ('a', 'b') AND ID=3", "NAME IN ('a', 'b') AND ID=31"},
  };
  for (const auto& [first, second] : pairs) {
    for (const auto& [from, to] : {std::pair(first, second), std::pair(second, first)}) {
      SCOPED_TRACE(from + " -> " + to);
      TParsedFilterText kept;
      EXPECT_EQ(KeptImage(kept, from), FreshImage(from));
      EXPECT_EQ(KeptImage(kept, to), FreshImage(to));
      EXPECT_EQ(KeptImage(kept, to), FreshImage(to));
      EXPECT_EQ(KeptImage(kept, from + " "), FreshImage(from + " "));
    }
  }
}

// Constants changed one after another move the places of the constants after them.
TEST_F(ParsedFilterTextTest, ChangedConstantsMoveThePlacesAfterThem) {
  TParsedFilterText kept;
  const char* texts[] = {"A=1 AND B='x' AND C=3", "A=1000 AND B='x' AND C=3", "A=1000 AND B='' AND C=3",
                         "A=1000 AND B='' AND C=77", "A=2 AND B='' AND C=77", "A=2 AND B='yy' AND C=77",
                         "A=2 AND B='yy' AND C=8"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KeptImage(kept, text), FreshImage(text));
  }
}

// A text that does not parse raises and leaves the kept tree to its own text.
TEST_F(ParsedFilterTextTest, ATextThatDoesNotParseRaisesAndKeepsTheTreeBefore) {
  TParsedFilterText kept;
  EXPECT_EQ(KeptImage(kept, "ID=4"), FreshImage("ID=4"));
  EXPECT_EQ(CatchEngineError([&] { KeptImage(kept, "ID="); }).ErrorCode, 10051);
  EXPECT_EQ(CatchEngineError([&] { KeptImage(kept, "ID=4 AND"); }).ErrorCode, 10051);
  EXPECT_EQ(CatchEngineError([&] { KeptImage(kept, "NAME='4"); }).ErrorCode, 10051);
  EXPECT_EQ(KeptImage(kept, "ID=9"), FreshImage("ID=9"));
  EXPECT_EQ(CatchEngineError([&] { KeptImage(kept, "NAME='a'b'"); }).ErrorCode, 10051);
  EXPECT_EQ(CatchEngineError([&] { KeptImage(kept, "   "); }).ErrorCode, 10051);
  EXPECT_EQ(KeptImage(kept, "ID=9"), FreshImage("ID=9"));
}

}  // namespace
}  // namespace korvel
