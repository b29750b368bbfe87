#include "engine/expr/PrepareExpression.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/base/EngineRelease.h"
#include "engine/base/EngineText.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpTokenStack.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

struct PrepareOptions {
  const ConstantEvaluator& evaluate;
  bool caseInsensitive;
  bool noPartialCompare;
};

TExpToken* Prepare(const TExpToken* source, const PrepareOptions& options);

bool IsComparison(uint8_t op) { return op >= eoEqual && op <= eoLessEqual; }

// A copy of the node with no operands and no arguments yet: the caller links the
// prepared ones as it makes them, so that an error frees exactly what was made.
ExpressionHolder CopyNode(const TExpToken& source) {
  ExpressionHolder node(AcquireExpToken());
  node->Assign(source);
  node->Parent = node->Child = node->Right = nullptr;
  node->Arguments.assign(source.Arguments.size(), nullptr);
  return node;
}

void Link(TExpToken* parent, TExpToken*& slot, TExpToken* child) {
  slot = child;
  if (child != nullptr) child->Parent = parent;
}

// The operand prepared when it refers to a column; otherwise evaluated once and
// turned into a constant of the type of `other`.
TExpToken* PrepareOrFold(const TExpToken* operand, const TExpToken* other, const PrepareOptions& options) {
  if (operand == nullptr) return nullptr;
  if (HasColumnReference(operand)) return Prepare(operand, options);
  return EvaluateConstantAs(other != nullptr ? *other : *operand, *operand, options.evaluate);
}

// ---- Compared constants ------------------------------------------------------------

// -1, 0 or 1: the converted constant against the value it was converted from.
int CompareConverted(const TExpToken& converted, const TExpToken& original) {
  ExpressionHolder result(AcquireExpToken());
  result->DataType = edtBoolean;
  result->SetDataSize(2);
  EvaluateBinaryOperator(eoLess, converted, original, 0, 0, *result);
  if (IntegerValue(*result) != 0) return -1;
  EvaluateBinaryOperator(eoGreater, converted, original, 0, 0, *result);
  return IntegerValue(*result) != 0 ? 1 : 0;
}

// The constant of a comparison with a column, in the column's type. A conversion
// that loses part of the value (a fraction against an integer column, a time of day
// against a date) would change the comparison's meaning: "< 2.5" must keep 2, "= 2.5"
// must match nothing. An ordering keeps its meaning with the converted bound and an
// adjusted operator; an equality keeps the constant as evaluated, and the evaluator
// compares the mixed pair exactly (as do the values of IN and BETWEEN, passed with
// "=").
TExpToken* FoldComparedConstant(uint8_t& op, const TExpToken& other, const TExpToken& expression,
                                const PrepareOptions& options) {
  ExpressionHolder original(options.evaluate(expression));
  // A value kept in its own type would only be copied.
  if (KeepsEvaluatedType(*original, other)) return original.release();
  ExpressionHolder converted(EvaluateConstantAs(
      other, *original, [&original](const TExpToken&) { return CloneExpression(original.get()); }));
  if (converted->DataType == original->DataType || converted->IsNull) return converted.release();
  const int order = CompareConverted(*converted, *original);
  if (order == 0) return converted.release();
  switch (op) {
    case eoLess:
    case eoLessEqual:
      op = order < 0 ? eoLessEqual : eoLess;
      return converted.release();
    case eoGreater:
    case eoGreaterEqual:
      op = order < 0 ? eoGreater : eoGreaterEqual;
      return converted.release();
    default:
      return original.release();
  }
}

// The right operand of a comparison: prepared when it refers to a column, else folded
// into a constant of the left operand's type.
TExpToken* PrepareComparedOperand(uint8_t& op, const TExpToken* operand, const TExpToken* other,
                                  const PrepareOptions& options) {
  if (operand == nullptr || other == nullptr || HasColumnReference(operand))
    return PrepareOrFold(operand, other, options);
  return FoldComparedConstant(op, *other, *operand, options);
}

// ---- Partial compares --------------------------------------------------------------

// The text of a string constant: its bytes up to the ending zero, within its size.
std::string_view ConstantText(const TExpToken& constant) {
  size_t room = std::min(constant.Value.size(), static_cast<size_t>(std::max(constant.DataSize, 0)));
  const char* bytes = reinterpret_cast<const char*>(constant.Value.data());
  return std::string_view(bytes, strnlen(bytes, room));
}

bool IsStringConstant(const TExpToken* node) {
  return node != nullptr && node->Kind == ekConstant && node->DataType == edtString;
}

// Cuts the constant's text to its first `length` bytes.
void CutConstant(TExpToken& constant, size_t length) {
  constant.Value[length] = 0;
  constant.SetDataSize(static_cast<int32_t>(length + 1));
}

size_t TrailingCount(std::string_view text, char wildcard) {
  size_t count = 0;
  while (count < text.size() && text[text.size() - 1 - count] == wildcard) ++count;
  return count;
}

// "_" as a character of its own; the second byte of a GBK character is never one.
bool HasUnderscore(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (platform::IsGbkLeadPairAt(text, i)) {
      ++i;
    } else if (text[i] == '_') {
      return true;
    }
  }
  return false;
}

// Whether the text's last character is a GBK lead byte alone.
bool EndsInCutCharacter(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && at + CharLengthAt(text, at) < text.size()) at += CharLengthAt(text, at);
  return at + 1 == text.size() && platform::IsGbkLeadByte(static_cast<unsigned char>(text[at]));
}

// The wildcard test of release 3.24: the first wildcard ends the text, or is followed
// by exactly one more that ends it ("ab*", "ab**"; not "a*b*").
bool EndsInWildcards(std::string_view text, char wildcard) {
  size_t first = text.find(wildcard);
  if (first == std::string_view::npos) return false;
  return first + 1 == text.size() || (first + 2 == text.size() && text[first + 1] == wildcard);
}

// = and <> against a string: with a trailing "*" (filters' prefix match) or with the
// case-insensitive option, a partial compare.
void FoldStringEquality(TExpToken& node, const PrepareOptions& options) {
  if (node.Operator != eoEqual && node.Operator != eoNotEqual) return;
  if (!IsStringConstant(node.Right)) return;
  TExpToken& constant = *node.Right;
  std::string_view text = ConstantText(constant);
  const bool prefixWanted = IsRelease324() ? EndsInWildcards(text, '*') : !text.empty() && text.back() == '*';
  if (!prefixWanted && !options.caseInsensitive) return;

  node.Kind = ekPartialCompare;
  node.CaseInsensitive = options.caseInsensitive ? 1 : 0;
  node.PrefixLength = 0;
  if (options.noPartialCompare) return;
  if (IsRelease324()) {
    size_t cut = TrailingCount(text, '*');
    if (cut == 0) return;
    node.PrefixLength = static_cast<int32_t>(text.size() - cut);
    CutConstant(constant, text.size() - cut);
  } else if (prefixWanted && text.size() > 1) {
    node.PrefixLength = static_cast<int32_t>(text.size() - 1);
    CutConstant(constant, text.size() - 1);
  }
}

// The length of the text before the trailing "%"s when LIKE with this pattern is a
// prefix match that a partial compare answers alike; -1 otherwise. Release 3.12 takes
// a single trailing "%", release 3.24 also two. A "_" keeps the LIKE in both: a
// partial compare would take it literally, so 'a_%' would no longer find "abc". So
// does a lone "%", which matches every text, where a compare with the empty text
// would not. So does a prefix ending in a GBK lead byte without its trail byte: LIKE
// takes that cut character as one of its own, which only a cut character of the text
// equals, where a compare of the prefix's bytes would also take the first half of a
// whole character.
int PrefixOfLikePattern(std::string_view pattern) {
  size_t wildcards = TrailingCount(pattern, '%');
  bool endsRight = IsRelease324() ? EndsInWildcards(pattern, '%')
                                  : wildcards == 1 && pattern.find('%') == pattern.size() - 1;
  std::string_view prefix = pattern.substr(0, pattern.size() - wildcards);
  if (!endsRight || prefix.empty() || HasUnderscore(prefix) || EndsInCutCharacter(prefix)) return -1;
  return static_cast<int>(prefix.size());
}

// LIKE 'ab%' becomes = 'ab' over 2 characters, NOT LIKE 'ab%' <> likewise.
void FoldLikePrefix(TExpToken& node) {
  TExpToken* pattern = node.GetArgument(1);
  if (!IsStringConstant(pattern) || pattern->IsNull) return;
  int prefix = PrefixOfLikePattern(ConstantText(*pattern));
  if (prefix < 0) return;
  CutConstant(*pattern, static_cast<size_t>(prefix));
  node.Kind = ekPartialCompare;
  node.Operator = node.Operator == eoLike ? eoEqual : eoNotEqual;
  node.PrefixLength = prefix;
  node.Child = node.GetArgument(0);
  node.Right = pattern;
  node.Arguments.clear();
}

// ---- The walk ------------------------------------------------------------------------

// LIKE, IN with a list and BETWEEN compare their further arguments with argument 0.
bool ComparesWithTestedValue(uint8_t op) {
  switch (op) {
    case eoLike: case eoNotLike: case eoIn: case eoNotIn: case eoBetween: case eoNotBetween: return true;
    default: return false;
  }
}

void PrepareArguments(TExpToken& node, const TExpToken& source, const PrepareOptions& options) {
  const bool comparesWithTested = source.Kind == ekPredicate && ComparesWithTestedValue(source.Operator);
  const TExpToken* tested = source.GetArgument(0);
  uint8_t equality = eoEqual;
  for (int32_t i = 0; i < source.ArgumentCount(); ++i) {
    const TExpToken* argument = source.GetArgument(i);
    TExpToken* prepared = nullptr;
    if (source.Kind == ekFunction)
      prepared = PrepareOrFold(argument, argument, options);  // folded in its own type
    else if (comparesWithTested && i > 0)
      prepared = PrepareComparedOperand(equality, argument, tested, options);  // in the tested value's type
    else
      prepared = Prepare(argument, options);  // the tested value; IN with a sub-select
    Link(&node, node.Arguments[static_cast<size_t>(i)], prepared);
  }
}

TExpToken* Prepare(const TExpToken* source, const PrepareOptions& options) {
  if (source == nullptr) return nullptr;
  ExpressionHolder node = CopyNode(*source);
  switch (source->Kind) {
    case ekUnary:
      Link(node.get(), node->Child, Prepare(source->Child, options));
      break;
    case ekBinary:
    case ekPartialCompare:
      Link(node.get(), node->Child, Prepare(source->Child, options));
      if (source->Kind == ekBinary && IsComparison(source->Operator)) {
        Link(node.get(), node->Right, PrepareComparedOperand(node->Operator, source->Right, source->Child, options));
        FoldStringEquality(*node, options);
      } else {
        Link(node.get(), node->Right, Prepare(source->Right, options));
      }
      break;
    case ekFunction:
    case ekPredicate:
      PrepareArguments(*node, *source, options);
      if (source->Kind == ekPredicate && (source->Operator == eoLike || source->Operator == eoNotLike))
        FoldLikePrefix(*node);
      break;
    default:
      break;
  }
  return node.release();
}

}  // namespace

TExpToken* PrepareExpression(const TExpToken* tree, const ConstantEvaluator& evaluate, bool caseInsensitive,
                             bool noPartialCompare) {
  return Prepare(tree, PrepareOptions{evaluate, caseInsensitive, noPartialCompare});
}

}  // namespace korvel
