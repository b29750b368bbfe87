/*
 * Checks the two byte images of an expression tree by writing trees out, reading fields at known
 * offsets and loading them back. Both forms store one record per node, with a length before each
 * item and offsets as links. The older form holds only child, right and third operands, so
 * LinkArguments must first turn argument lists into such links, and OlderImageCarries tells
 * whether a tree survives that. The newer form keeps the lists. Damaged input has to end in an
 * engine error, with the result still null.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/expr/tests/ExprTestSupport.h"

namespace korvel {
namespace {

using test::Describe;
using ExpressionImageTest = test::ExprFixture;

// Little-endian, read from the highest byte down: 2C 01 00 00 gives 0x12C = 300. The caller must
// keep at + 3 within the buffer.
int32_t ReadInt(const ByteBuffer& buffer, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | buffer[at + static_cast<size_t>(i)];
  return static_cast<int32_t>(v);
}

// Offset of the last item of a record (its length field) written from `start`.
size_t LastItem(const TExpToken& node, size_t start, bool withArguments) {
  // An item for a number is a 4-byte length and a 4-byte value, so the last one starts 8 bytes
  // before the record's end.
  return start + static_cast<size_t>(withArguments ? node.StreamSizeWithArguments() : node.StreamSize()) - 8;
}

// The caller owns the returned tree and must free it. The first NextToken is needed because
// ParseExpression starts from the token already read.
TExpToken* Parse(const std::string& text, uint32_t flags = epExtendedPredicates | epAggregates) {
  test::FakeOwner owner = test::FakeOwner::Sql();
  TExpressionParser parser(&owner);
  parser.SetText(text);
  parser.NextToken();
  return parser.ParseExpression(flags);
}

// On top of the fixed part come the text (6), the column name (4) and the value, which is "abc"
// with its closing zero (4).
TEST_F(ExpressionImageTest, SingleNodeSizesAre98Or106PlusLengths) {
  ExpressionHolder node = NewExpToken(ekColumn, eoNone, "T.NAME");
  node->ColumnName = "NAME";
  SetStringConstant(*node, "abc");
  EXPECT_EQ(node->StreamSize(), 98 + 6 + 4 + 4);
  EXPECT_EQ(node->StreamSizeWithArguments(), 106 + 6 + 4 + 4);
  ByteBuffer older, newer;
  EXPECT_EQ(SaveExpression(node.get(), older), 112);
  EXPECT_EQ(SaveExpressionWithArguments(node.get(), newer), 120);
  ASSERT_EQ(older.size(), 112u);
  ASSERT_EQ(newer.size(), 120u);
  // The two forms differ only in their last items.
  EXPECT_EQ(0, std::memcmp(older.data(), newer.data(), 112 - 8));
  EXPECT_EQ(ReadInt(older, 0), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&older[4]), 6), "T.NAME");
  // A node without arguments: count 0 and offset 0, read back with none.
  EXPECT_EQ(ReadInt(newer, 112), 4);
  // The newer form ends in two items: the argument count, with its value at 108, and the
  // arguments' offset, with its length at 112 and its value at 116.
  EXPECT_EQ(ReadInt(newer, 116), 0);
  EXPECT_EQ(ReadInt(newer, 108), 0);
  TExpToken* loaded = nullptr;
  EXPECT_EQ(LoadExpression(newer.data(), newer.size(), loaded), 120);
  EXPECT_TRUE(loaded->Arguments.empty());
  EXPECT_TRUE(SameExpression(loaded, node.get()));
  FreeExpression(loaded);
}

TEST_F(ExpressionImageTest, OlderImageOfXPlusOneHoldsThreeRecordsInPreOrder) {
  TExpToken* tree = Parse("x + 1");
  ByteBuffer image;
  int32_t size = SaveExpression(tree, image);
  int32_t plus = tree->StreamSize();
  int32_t x = tree->Child->StreamSize();
  int32_t one = tree->Right->StreamSize();
  EXPECT_EQ(size, plus + x + one);
  // Counting back from the third operand's item at the end, the right item starts 8 bytes earlier
  // and the child item 16. The child record follows the root directly; the right one comes after
  // the whole left branch, here just x.
  size_t last = LastItem(*tree, 0, false);
  EXPECT_EQ(ReadInt(image, last - 16), 4);
  EXPECT_EQ(ReadInt(image, last - 12), plus);      // child offset
  EXPECT_EQ(ReadInt(image, last - 4), plus + x);   // right offset
  EXPECT_EQ(ReadInt(image, last + 4), 0);          // third offset
  EXPECT_EQ(image[static_cast<size_t>(plus) + 4], 'x');  // x's text begins its record
  FreeExpression(tree);
  EXPECT_EQ(SaveExpression(nullptr, image), 0);
  EXPECT_TRUE(image.empty());
}

TEST_F(ExpressionImageTest, NewerImageRoundTripsEveryTree) {
  const char* texts[] = {
      "A = 1 AND (B <> 'x' OR NOT C LIKE 'a_%')",
      // Correlation names do not travel, so the trees hold none.
      "SUBSTRING(NAME FROM 2 FOR 3) || UPPER(X) > 'b'",
      "X NOT BETWEEN -1.5 AND 2147483648",
      "Y IN (1, 2, 3) AND Z IS NOT NULL",
      "IF(A > 1 THEN 'big' ELSE '') = COALESCE(B, C, #65)",
      "CAST(A AS DECIMAL(10, 2)) + ROUND(B TO 2) * SUM(C)",
      "TRIM(LEADING ' ' FROM 编号) = EXTRACT(YEAR FROM D)",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TExpToken* tree = Parse(text);
    ByteBuffer image;
    int32_t size = SaveExpressionWithArguments(tree, image);
    ASSERT_EQ(static_cast<size_t>(size), image.size());
    TExpToken* loaded = nullptr;
    EXPECT_EQ(LoadExpression(image.data(), image.size(), loaded), size);
    EXPECT_TRUE(SameExpression(tree, loaded));
    EXPECT_EQ(Describe(tree), Describe(loaded));
    EXPECT_EQ(loaded->Parent, nullptr);
    EXPECT_EQ(loaded->SourceTable, nullptr);
    FreeExpression(tree);
    FreeExpression(loaded);
  }
}

TEST_F(ExpressionImageTest, OlderImageRoundTripsOnceArgumentsAreLinked) {
  // The older image carries operand links only; read back through the newer reader
  // after re-saving, the linked tree keeps its shape.
  TExpToken* tree = Parse("Y IN (1, 2, 3) AND UPPER(N) LIKE 'A%'");
  LinkArguments(tree);
  // Describe stops at a constant, so the IN node shows just its first value; 2 and 3 hang from the
  // Right links checked below.
  EXPECT_EQ(Describe(tree), "(10 (33 [Y] c6:1) (32 (36 [N]) 'A%'))");
  TExpToken* in = tree->Child;
  ASSERT_NE(in->Right->Right->Right, nullptr);
  EXPECT_EQ(in->Right->Right->Right->Text, "3");
  ByteBuffer older, newer;
  int32_t olderSize = SaveExpression(tree, older);
  // AND, IN, LIKE, Y, 1, 2, 3, UPPER, N and 'A%' make ten records, so the sizes must differ by 80
  // bytes.
  int32_t newerSize = SaveExpressionWithArguments(tree, newer);
  // The same ten records, eight bytes more each in the newer form.
  EXPECT_EQ(newerSize - olderSize, 10 * 8);
  TExpToken* loaded = nullptr;
  LoadExpression(newer.data(), newer.size(), loaded);
  EXPECT_TRUE(SameExpression(tree, loaded));
  // The older image read back as it is: the same links, no argument lists.
  TExpToken* linked = nullptr;
  EXPECT_EQ(LoadLinkedExpression(older.data(), older.size(), linked), olderSize);
  EXPECT_TRUE(SameExpression(tree, linked));
  EXPECT_EQ(Describe(linked), Describe(tree));
  FreeExpression(tree);
  FreeExpression(loaded);
  FreeExpression(linked);
}

TEST_F(ExpressionImageTest, OlderImageKeepsTheThirdOperandAndRefusesACutRecord) {
  TExpToken* tree = Parse("IF(A THEN 1 ELSE 2)");
  LinkArguments(tree);
  ByteBuffer older;
  const int32_t size = SaveExpression(tree, older);
  TExpToken* loaded = nullptr;
  EXPECT_EQ(LoadLinkedExpression(older.data(), older.size(), loaded), size);
  ASSERT_NE(loaded->Third, nullptr);
  EXPECT_EQ(loaded->Third->Text, "2");
  FreeExpression(loaded);
  TExpToken* cut = nullptr;
  EXPECT_THROW(LoadLinkedExpression(older.data(), older.size() - 1, cut), EKORVELEngineError);
  EXPECT_EQ(cut, nullptr);
  FreeExpression(tree);
}

// The list values become a chain through Right, each constant pointing to the next, and the IN
// node's own argument list ends up empty.
TEST_F(ExpressionImageTest, InListChainsAfterLinking) {
  TExpToken* tree = Parse("Y IN (1, 2, 3)");
  LinkArguments(tree);
  EXPECT_TRUE(tree->Arguments.empty());
  EXPECT_EQ(tree->Child->ColumnName, "Y");
  EXPECT_EQ(tree->Right->Text, "1");
  EXPECT_EQ(tree->Right->Right->Text, "2");
  EXPECT_EQ(tree->Right->Right->Right->Text, "3");
  FreeExpression(tree);
}

// The source string becomes Child even where the syntax puts it last, as C in POS('a' IN C), and
// another operand becomes Right. Describe prints constants without their links, so the third
// operands of SUBSTRING and IF are checked after the loop.
TEST_F(ExpressionImageTest, LinkArgumentsPlacesEveryFunctionsOperands) {
  struct Case {
    const char* text;
    const char* linked;
  } cases[] = {
      {"SUBSTRING(A FROM 2 FOR 3)", "(46 [A] c6:2)"},
      {"REPLACE('a' WITH 'b' IN C)", "(47 [C] 'a')"},
      {"POS('a' IN C)", "(48 [C] 'a')"},
      {"TRIM(BOTH ' ' FROM C)", "(52 [C] ' ')"},
      {"CAST(A AS CHAR(10))", "(54 [A] c6:10)"},
      {"IF(A THEN 1 ELSE 2)", "(64 [A] c6:1)"},
      {"ROUND(A TO 2)", "(68 [A] c6:2)"},
      {"A BETWEEN 1 AND 2", "(41 [A] c6:1)"},
      {"COALESCE(A, B)", "(65 [A] [B])"},
      {"-ABS(LENGTH(A))", "(15 (67 (53 [A])))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TExpToken* tree = Parse(c.text);
    LinkArguments(tree);
    EXPECT_EQ(Describe(tree), c.linked);
    FreeExpression(tree);
  }
  TExpToken* substring = Parse("SUBSTRING(A FROM 2 FOR 3)");
  LinkArguments(substring);
  EXPECT_EQ(substring->Right->Right->Text, "3");
  FreeExpression(substring);
  TExpToken* conditional = Parse("IF(A THEN 1 ELSE 2)");
  LinkArguments(conditional);
  EXPECT_EQ(conditional->Third->Text, "2");
  FreeExpression(conditional);
}

// In A BETWEEN B+1 AND 5 the node B+1 would need Right both for its own 1 and for the 5 after it;
// B+5 in last place has nothing after it, and -B uses Child alone. IF(A THEN B+1 ELSE 2) passes
// since the ELSE value goes to Third. Being last is not enough in an IN list, where B+3 is
// refused.
TEST_F(ExpressionImageTest, OlderImageCarriesOnlyTreesItCanSay) {
  // An argument chained to the next one must not have a right operand of its own
  // (LinkArguments would free it), and no node may keep arguments the image drops.
  struct Case {
    const char* text;
    bool carried;
  } cases[] = {
      {"A BETWEEN 1 AND 5", true},
      {"A BETWEEN B+1 AND 5", false},
      {"A BETWEEN -B AND 5", true},
      {"A BETWEEN 1 AND B+5", true},
      {"A NOT BETWEEN B*2 AND 5", false},
      {"Y IN (1, 2, 3)", true},
      {"Y IN (1, B+2, 3)", false},
      {"Y IN (1, 2, B+3)", false},
      {"SUBSTRING(A FROM 2 FOR 3) = 'x'", true},
      {"SUBSTRING(A FROM B+1) = 'x'", false},
      {"UPPER(A) LIKE 'A%' AND Y > 2", true},
      {"A BETWEEN UPPER(B) AND 'z'", false},
      {"COALESCE(A, B) = 1", false},
      {"IF(A THEN B+1 ELSE 2) = 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TExpToken* tree = Parse(c.text);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(OlderImageCarries(tree), c.carried);
    FreeExpression(tree);
  }
}

TEST_F(ExpressionImageTest, APrefixCompareLinksAndChecksItsOperandsAsABinaryOperatorDoes) {
  // Preparing folds LIKE 'A%' into a prefix compare that keeps the tested value (here
  // a function call) as its child.
  struct Case {
    const char* text;
    bool carried;
    const char* linked;
  } cases[] = {
      {"UPPER(A) = 'A'", true, "(3 (36 [A]) 'A')"},
      {"COALESCE(A, B) = 'A'", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TExpToken* tree = Parse(c.text);
    // Changing the kind by hand leaves the operands where the parser put them. UPPER's single
    // argument can become its Child, while COALESCE's argument list keeps the tree out of the
    // older form.
    tree->Kind = ekPartialCompare;
    EXPECT_EQ(OlderImageCarries(tree), c.carried);
    if (c.linked != nullptr) {
      LinkArguments(tree);
      EXPECT_TRUE(tree->Child->Arguments.empty());
      EXPECT_EQ(Describe(tree), c.linked);
    }
    FreeExpression(tree);
  }
}

TEST_F(ExpressionImageTest, EmptyStringConstantTravelsAsNullWithItsValue) {
  TExpToken* tree = Parse("''");
  EXPECT_EQ(tree->IsNull, 1);
  EXPECT_EQ(tree->DataSize, 1);
  ByteBuffer image;
  SaveExpressionWithArguments(tree, image);
  TExpToken* loaded = nullptr;
  LoadExpression(image.data(), image.size(), loaded);
  EXPECT_EQ(loaded->IsNull, 1);
  EXPECT_EQ(loaded->DataType, edtString);
  EXPECT_EQ(loaded->DataSize, 1);
  FreeExpression(tree);
  FreeExpression(loaded);
}

TEST_F(ExpressionImageTest, NullBufferLeavesTheTreeAlone) {
  // The address is a mere marker that must not be dereferenced; finding it unchanged shows that a
  // null buffer neither clears nor replaces the result.
  TExpToken* keep = reinterpret_cast<TExpToken*>(0x10);
  EXPECT_EQ(LoadExpression(nullptr, 10, keep), 0);
  EXPECT_EQ(keep, reinterpret_cast<TExpToken*>(0x10));
}

// Damaged images: every stored length is checked against the bytes left and the
// field's width; the loader raises an engine error and reads nothing beyond.
TEST_F(ExpressionImageTest, DamagedImagesRaiseWithoutReadingPastTheBuffer) {
  TExpToken* tree = Parse("UPPER(A) = 'abc'");
  ByteBuffer good;
  SaveExpressionWithArguments(tree, good);
  size_t root = static_cast<size_t>(tree->StreamSizeWithArguments());
  FreeExpression(tree);

  auto put = [](ByteBuffer& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  // Seen from the end of the root record, the arguments' offset lies at -4, their count at -12,
  // the right offset at -20 and the child offset at -28. The last case thus claims one argument
  // but links to no operand. In the kind case, 4 + 1 steps over the text "=" and its length to the
  // length of the kind.
  struct Case {
    const char* what;
    std::function<void(ByteBuffer&)> damage;
  } cases[] = {
      {"cut short", [](ByteBuffer& b) { b.resize(b.size() - 3); }},
      {"only a root", [&](ByteBuffer& b) { b.resize(root); }},
      {"text longer than the buffer", [&](ByteBuffer& b) { put(b, 0, 0x7FFFFFF0); }},
      {"negative text length", [&](ByteBuffer& b) { put(b, 0, 0xFFFFFFFF); }},
      {"kind of two bytes", [&](ByteBuffer& b) { put(b, 4 + 1, 2); }},
      {"argument count beyond the buffer", [&](ByteBuffer& b) { put(b, root - 8 - 4, 1000000); }},
      {"arguments without offset", [&](ByteBuffer& b) { put(b, root - 4, 0); put(b, root - 12, 1); put(b, root - 20, 0); put(b, root - 28, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuffer damaged = good;
    c.damage(damaged);
    // A copy of exactly the damaged bytes, so that a read past it is caught by the
    // address sanitizer or valgrind.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[damaged.size()]);
    std::memcpy(exact.get(), damaged.data(), damaged.size());
    TExpToken* loaded = nullptr;
    EKORVELEngineError e = test::CatchEngineError([&] { LoadExpression(exact.get(), damaged.size(), loaded); });
    EXPECT_EQ(e.ErrorCode, KORVEL_INVALIDVCHKSTRUCT);
    EXPECT_EQ(loaded, nullptr);
  }
  // Every node of an abandoned load went back to the pool.
  size_t pooled = ExpTokenStack()->Count();
  ByteBuffer cut = good;
  cut.resize(cut.size() - 1);
  TExpToken* loaded = nullptr;
  test::CatchEngineError([&] { LoadExpression(cut.data(), cut.size(), loaded); });
  // The four nodes of the freed tree are in the pool and cover what the load takes, so a node it
  // failed to give back would leave the count lower.
  EXPECT_EQ(ExpTokenStack()->Count(), pooled);
}

TEST_F(ExpressionImageTest, ColumnNameOfMoreThan255BytesIsRefused) {
  ExpressionHolder node = NewExpToken(ekColumn, eoNone, "c");
  node->ColumnName = std::string(300, 'n');
  ByteBuffer image;
  SaveExpressionWithArguments(node.get(), image);
  // The writer keeps 255 bytes; a record claiming more is damaged.
  EXPECT_EQ(ReadInt(image, 4 + 1 + 5 * 3), 255);
  // The record is rebuilt with a longer name: the 20 bytes before it, a length of 300 (0x012C),
  // 300 letters, then the rest from 20 + 4 + 255 = 279 on. The bytes claimed are really there, so
  // the field's width is what the loader must refuse.
  ByteBuffer longer;
  longer.reserve(image.size() + 64);
  longer.assign(image.begin(), image.begin() + 20);
  for (uint8_t b : {0x2C, 0x01, 0x00, 0x00}) longer.push_back(b);  // length 300
  longer.insert(longer.end(), 300, 'n');
  longer.insert(longer.end(), image.begin() + 20 + 4 + 255, image.end());
  TExpToken* loaded = nullptr;
  EXPECT_EQ(test::CatchEngineError([&] { LoadExpression(longer.data(), longer.size(), loaded); }).ErrorCode,
            KORVEL_INVALIDVCHKSTRUCT);
}

}  // namespace
}  // namespace korvel
