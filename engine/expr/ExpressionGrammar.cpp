// The grammar of TExpressionParser, from the lowest precedence to the highest:
// OR, AND, NOT, one comparison or extended predicate, + - ||, * /, a sign, and the
// primary operands. Binary levels are left-associative; NOT and the signs take one
// operand of the next level and do not repeat.

#include "engine/base/EngineRelease.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/TExpressionParser.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace korvel {
namespace {

// A table name as correlation name: the file name after the last "\" or ":", with
// a final ".DAT" removed.
std::string CorrelationNameOf(std::string_view name) {
  // With "C:\data\Orders.dat", start moves behind ":", then behind each "\", and ends at
  // "Orders.dat"; removing the extension leaves "Orders". A name without separators keeps start at
  // 0.
  size_t start = 0;
  for (size_t i = 0; i < name.size();) {
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (b == '\\' || b == ':') start = i + 1;
    // A GBK pair is stepped over whole because its second byte can have the value of "\". Stepping
    // bytewise would cut the name in the middle of a character.
    i += platform::IsGbkPairAt(name, i) ? 2 : 1;
  }
  name.remove_prefix(start);
  // The size test must come first, since size() - 4 would wrap around for a shorter name.
  if (name.size() >= 4 && platform::GbkSameTextIgnoreAsciiCase(name.substr(name.size() - 4), ".DAT")) {
    name.remove_suffix(4);
  }
  return std::string(CutGbkText(name, kMaxShortString));
}

// text is the name as shown, qualifier included, while column is the bare name that goes into
// ColumnName: "o.Total" and "Total" for a qualified column, the same string twice for a plain one.
ExpressionHolder ColumnNode(std::string_view text, std::string_view column) {
  ExpressionHolder node = NewExpToken(ekColumn, eoNone, text);
  node->ColumnName = CutGbkText(column, kMaxShortString);
  return node;
}

}  // namespace

TExpressionParser::NestingGuard::NestingGuard(TExpressionParser& parser) : parser_(parser) {
  // The test comes before the increment because a constructor that raises gets no destructor call;
  // a count raised first would never be taken back.
  if (parser.nesting_ >= kMaxExpressionDepth) parser.RaiseTooDeep();
  ++parser.nesting_;
}

void TExpressionParser::RaiseTooDeep() const { RaiseNotAllowed("Expression is nested too deeply in "); }

// Chains are built in loops, so their depth is measured once the tree is made; an
// error frees the tree (FreeExpression walks without recursion).
TExpToken* TExpressionParser::Finished(ExpressionHolder tree) const {
  // The nesting count misses chains: in a + b + c each Primary returns before the next starts, yet
  // every operator adds a level on the left. While this can still raise, the holder owns the tree;
  // after release the caller does.
  if (ExpressionDepth(tree.get()) > kMaxExpressionDepth) RaiseTooDeep();
  return tree.release();
}

// The public operations count as nesting too: a sub-select's statement parse comes
// back through them.
TExpToken* TExpressionParser::ParseLevel(OperandParser level, uint32_t flags) {
  // Parsing starts at the current token, so the caller must have read one already. It stops at the
  // first token that does not fit the level and leaves that token for the caller to judge.
  NestingGuard nested(*this);
  return Finished((this->*level)(flags));
}

TExpToken* TExpressionParser::ParseExpression(uint32_t flags) {
  return ParseLevel(&TExpressionParser::Disjunction, flags);
}
TExpToken* TExpressionParser::ParseAdditive(uint32_t flags) { return ParseLevel(&TExpressionParser::Additive, flags); }
TExpToken* TExpressionParser::ParseUnary(uint32_t flags) { return ParseLevel(&TExpressionParser::Unary, flags); }
TExpToken* TExpressionParser::ParsePrimary(uint32_t flags) { return ParseLevel(&TExpressionParser::Primary, flags); }

// Unlike the ParseLevel entries, this one sets the text and reads the first token itself, and it
// accepts the text only as one complete expression. With "a = 1 b" the tree for a = 1 is finished,
// but the leftover b raises an error.
TExpToken* TExpressionParser::ParseFilter(std::string_view text) {
  SetText(text);
  NextToken();
  ExpressionHolder tree = Disjunction(kFilterParseFlags);
  if (!IsToken(0)) RaiseParseError("Unknown or unexpected symbol '" + TokenText() + "'" + " found in " + context_);
  return Finished(std::move(tree));
}

// On success the symbol is consumed, so callers go straight on with the next operand.
// ExpectKeyword follows the same rule.
void TExpressionParser::ExpectSymbol(char symbol, std::string_view message) {
  if (!IsSymbol(symbol)) RaiseExpected(message);
  NextToken();
}

void TExpressionParser::ExpectKeyword(std::string_view word, std::string_view message) {
  if (!IsKeyword(word)) RaiseExpected(message);
  NextToken();
}

// operand { word operand }: OR over conjunctions, AND over negations.
ExpressionHolder TExpressionParser::LogicalChain(std::string_view word, uint8_t op, OperandParser operand,
                                                 uint32_t flags) {
  // a OR b OR c becomes (a OR b) OR c: each round puts the tree so far under a new node as its
  // left child. The node owns that child before the right operand is parsed, so an error there
  // frees both.
  ExpressionHolder left = (this->*operand)(flags);
  while (IsKeyword(word)) {
    ExpressionHolder node = NewExpToken(ekBinary, op, TokenText());
    node->DataType = edtBoolean;
    node->Child = left.release();
    NextToken();
    node->Right = (this->*operand)(flags).release();
    left = std::move(node);
  }
  return left;
}

ExpressionHolder TExpressionParser::Disjunction(uint32_t flags) {
  // Precedence comes from the operand level passed on: in a OR b AND c the right operand is a
  // whole Conjunction, which gives a OR (b AND c).
  return LogicalChain("OR", eoOr, &TExpressionParser::Conjunction, flags);
}

ExpressionHolder TExpressionParser::Conjunction(uint32_t flags) {
  return LogicalChain("AND", eoAnd, &TExpressionParser::Negation, flags);
}

ExpressionHolder TExpressionParser::Negation(uint32_t flags) {
  if (!IsKeyword("NOT")) return Comparison(flags);
  ExpressionHolder node = NewExpToken(ekUnary, eoNot, TokenText());
  node->DataType = edtBoolean;
  NextToken();
  // NOT covers one whole comparison but no AND: NOT a = 1 AND b is read as (NOT (a = 1)) AND b.
  node->Child = Comparison(flags).release();
  return node;
}

// additive, then at most one of = < > <> <= >= (the two bytes of a two-byte
// operator may stand apart) or an extended predicate.
ExpressionHolder TExpressionParser::Comparison(uint32_t flags) {
  ExpressionHolder left = Additive(flags);
  uint8_t op = 0;
  // Saved now, because the operator's token is gone once NextToken has looked for a second byte.
  std::string text = TokenText();
  if (IsSymbol('=')) {
    op = eoEqual;
    NextToken();
  } else if (IsSymbol('<') || IsSymbol('>')) {
    // Remembered for the same reason. Only "<" can combine with ">" to mean not equal; "="
    // combines with either one.
    bool less = IsSymbol('<');
    NextToken();
    if (less && IsSymbol('>')) {
      op = eoNotEqual;
    } else if (IsSymbol('=')) {
      op = less ? eoLessEqual : eoGreaterEqual;
    } else {
      op = less ? eoLess : eoGreater;
    }
    // For a plain "<" or ">" the current token is already the start of the right operand and must
    // not be skipped. Only the two-byte operators have a second symbol to consume, and their node
    // text gets a space: "< =".
    if (op == eoNotEqual || op == eoLessEqual || op == eoGreaterEqual) {
      text += " " + TokenText();
      NextToken();
    }
  } else if (IsKeyword("LIKE") || IsKeyword("BETWEEN") || IsKeyword("IN") || IsKeyword("IS") || IsKeyword("NOT")) {
    return ExtendedPredicate(std::move(left), flags);
  } else {
    // With no operator the operand is returned as it is, without a wrapping node.
    return left;
  }
  ExpressionHolder node = NewExpToken(ekBinary, op, text);
  node->DataType = edtBoolean;
  node->Child = left.release();
  // The right side is additive and there is no loop, so in a = b = c the second "=" stays unread
  // and is left to the caller.
  node->Right = Additive(flags).release();
  return node;
}

ExpressionHolder TExpressionParser::ExtendedPredicate(ExpressionHolder operand, uint32_t flags) {
  // Checked before any word is consumed, so one flag governs all five words, IS and a NOT after
  // the operand included.
  if ((flags & epExtendedPredicates) == 0) {
    RaiseNotAllowed("Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in ");
  }
  if (IsKeyword("IS")) return IsNullTest(std::move(operand));
  bool negated = IsKeyword("NOT");
  std::string text;
  if (negated) {
    text = TokenText() + " ";
    NextToken();
    // Only these three words can follow NOT. The code below relies on it: once IN is handled,
    // anything that is not LIKE must be BETWEEN.
    if (!IsKeyword("LIKE") && !IsKeyword("BETWEEN") && !IsKeyword("IN")) {
      RaiseParseError("Unknown or unexpected symbol '" + TokenText() + "'" + " in " + context_);
    }
  }
  text += TokenText();
  if (IsKeyword("IN")) return InPredicate(std::move(operand), negated, std::move(text), flags);

  bool like = IsKeyword("LIKE");
  uint8_t op = like ? (negated ? eoNotLike : eoLike) : (negated ? eoNotBetween : eoBetween);
  ExpressionHolder node = NewExpToken(ekPredicate, op, text);
  node->DataType = edtBoolean;
  node->SetArgument(0, operand.release());
  NextToken();
  // Additive leaves AND unread, so the AND of BETWEEN is not mistaken for the logical one. In a
  // BETWEEN 1 AND 5 AND b the first AND separates the bounds, giving the arguments a, 1, 5, and
  // the second is taken by Conjunction.
  node->SetArgument(1, Additive(flags).release());
  if (!like) {
    ExpectKeyword("AND", negated ? "Expected AND operator in NOT BETWEEN operator, instead found '"
                                 : "Expected AND operator in BETWEEN operator, instead found '");
    node->SetArgument(2, Additive(flags).release());
  }
  return node;
}

// [NOT] IN ( value {, value} ) or [NOT] IN ( SELECT ... ). The owner statement
// makes and parses the sub-select; release 3.12 lets that parse consume the
// closing parenthesis, release 3.24 checks it here.
ExpressionHolder TExpressionParser::InPredicate(ExpressionHolder operand, bool negated, std::string text,
                                                uint32_t flags) {
  // Entered with IN as the current token; a NOT before it has been consumed and is known only
  // through negated and text.
  NextToken();
  ExpectSymbol('(', negated ? "Expected left parentheses for NOT IN operator, instead found '"
                            : "Expected left parentheses for IN operator, instead found '");
  if (IsKeyword("SELECT")) {
    if ((flags & epSubSelects) == 0) RaiseNotAllowed("Sub-select queries are not allowed in ");
    ExpressionHolder node = NewExpToken(ekPredicate, negated ? eoNotInSelect : eoInSelect, text);
    node->DataType = edtBoolean;
    node->SetArgument(0, operand.release());
    // Made before the query is parsed, so that the returned pointer can be stored right after the
    // null check.
    ExpressionHolder select = NewExpToken(ekSubSelect, eoNone, "SELECT");
    // The second argument tells the owner to consume the closing ")" itself; it is true when the
    // release is not 3.24. Without an owner the query stays null and the same error is raised as
    // for a missing flag.
    TDataQuery* query = owner_ != nullptr ? owner_->ParseSubQuery(*this, !IsRelease324()) : nullptr;
    if (query == nullptr) RaiseNotAllowed("Sub-select queries are not allowed in ");
    select->SubQuery = query;
    node->SetArgument(1, select.release());
    if (IsRelease324()) {
      ExpectSymbol(')', negated ? "Expected right parentheses for NOT IN operator, instead found '"
                                : "Expected right parentheses for IN operator, instead found '");
    }
    return node;
  }
  ExpressionHolder node = NewExpToken(ekPredicate, negated ? eoNotIn : eoIn, text);
  node->DataType = edtBoolean;
  node->SetArgument(0, operand.release());
  for (;;) {
    // Slot 0 holds the tested operand, so the values start at slot 1: x IN (1, 2) gives x, 1, 2.
    // An empty list fails, because Primary finds no operand at ")".
    node->SetArgument(node->ArgumentCount(), Additive(flags).release());
    if (!IsSymbol(',')) break;
    NextToken();
  }
  ExpectSymbol(')', negated ? "Expected right parentheses after NOT IN operator, instead found '"
                            : "Expected right parentheses after IN operator, instead found '");
  return node;
}

// IS [NOT] NULL: the comparison = NULL or <> NULL.
ExpressionHolder TExpressionParser::IsNullTest(ExpressionHolder operand) {
  std::string text = TokenText();
  bool negated = false;
  NextToken();
  if (IsKeyword("NOT")) {
    negated = true;
    text += " " + TokenText();
    NextToken();
  }
  // NULL is the only word accepted here, with or without NOT.
  if (!IsKeyword("NULL")) RaiseParseError("Unknown or unexpected symbol '" + TokenText() + "'" + " found in " + context_);
  text += " " + TokenText();
  NextToken();
  // The result is an ordinary binary comparison whose right side is a constant with IsNull set.
  // Code that handles eoEqual and eoNotEqual therefore also meets the trees of IS NULL and IS NOT
  // NULL.
  ExpressionHolder node = NewExpToken(ekBinary, negated ? eoNotEqual : eoEqual, text);
  node->DataType = edtBoolean;
  node->Child = operand.release();
  ExpressionHolder null = NewExpToken(ekConstant, eoNone, "NULL");
  null->IsNull = 1;
  node->Right = null.release();
  return node;
}

ExpressionHolder TExpressionParser::Additive(uint32_t flags) {
  ExpressionHolder left = Multiplicative(flags);
  for (;;) {
    uint8_t op;
    std::string text;
    if (IsSymbol('+') || IsSymbol('-')) {
      op = IsSymbol('+') ? eoAdd : eoSubtract;
      text = TokenText();
    } else if (IsSymbol('|')) {
      // Each "|" is a symbol of its own, so the two may stand apart; the node text is "||" either
      // way. A single "|" is an error, not an operator.
      NextToken();
      if (!IsSymbol('|')) {
        RaiseExpected("Second concatenation symbol '|' expected after first concatentation symbol, instead found '");
      }
      // Concatenation shares its code with "+", so Operator does not tell them apart; only the
      // node text does.
      op = eoAdd;
      text = "||";
    } else {
      return left;
    }
    NextToken();
    ExpressionHolder node = NewExpToken(ekBinary, op, text);
    // Has to be read before release empties left. The node gets the type of its left operand
    // alone, and the right operand does not change it here.
    node->DataType = left->DataType;
    node->Child = left.release();
    node->Right = Multiplicative(flags).release();
    left = std::move(node);
  }
}

ExpressionHolder TExpressionParser::Multiplicative(uint32_t flags) {
  ExpressionHolder left = Unary(flags);
  // Looping to the left matters for division: 8 / 4 / 2 is built as (8 / 4) / 2, which is 1;
  // grouped from the right it would be 4.
  while (IsSymbol('*') || IsSymbol('/')) {
    ExpressionHolder node = NewExpToken(ekBinary, IsSymbol('*') ? eoMultiply : eoDivide, TokenText());
    node->DataType = left->DataType;
    node->Child = left.release();
    NextToken();
    node->Right = Unary(flags).release();
    left = std::move(node);
  }
  return left;
}

// A sign makes a unary node over the primary: -5 is not a negative constant.
ExpressionHolder TExpressionParser::Unary(uint32_t flags) {
  if (!IsSymbol('+') && !IsSymbol('-')) return Primary(flags);
  ExpressionHolder node = NewExpToken(ekUnary, IsSymbol('+') ? eoPositive : eoNegate, TokenText());
  NextToken();
  // The sign binds tighter than "*", so -a * b is (-a) * b. As a primary cannot start with a sign,
  // two signs in a row are an error, while a * -b is accepted.
  node->Child = Primary(flags).release();
  node->DataType = node->Child->DataType;
  return node;
}

// Every nested parse (parentheses, function and aggregate arguments) comes back
// through here, so the nesting is counted here.
ExpressionHolder TExpressionParser::Primary(uint32_t flags) {
  // The guard lives until this call returns, so operands standing side by side do not add up; only
  // those inside one another do.
  NestingGuard nested(*this);
  switch (class_) {
    case ExpTokenClass::Integer:
    case ExpTokenClass::Real:
      return NumberConstant();
    case ExpTokenClass::SingleQuoted:
    case ExpTokenClass::DoubleQuoted:
    case ExpTokenClass::BracketedName:
      return StringOrColumn(flags);
    case ExpTokenClass::CharCode:
      return CharacterConstant();
    case ExpTokenClass::Identifier:
      return Identifier(flags);
    default:
      break;
  }
  if (IsSymbol('(')) {
    NextToken();
    // Parentheses leave no node behind: the inner tree is returned directly, and the grouping of
    // (a + b) * c shows only in the shape of the tree.
    ExpressionHolder inner = Disjunction(flags);
    ExpectSymbol(')', "Right parentheses expected, instead found '");
    return inner;
  }
  // A star counts as all columns only where an operand is expected. After an operand,
  // Multiplicative has already taken it as the multiplication sign.
  if (IsSymbol('*')) {
    if ((flags & epAllColumns) == 0) RaiseNotAllowed("* (all columns) symbol is not allowed in ");
    NextToken();
    return ColumnNode("*", "*");
  }
  if (IsSymbol('?')) {
    if ((flags & epParameters) == 0) RaiseNotAllowed("Parameters are not allowed in ");
    ExpressionHolder node = NewExpToken(ekConstant, eoNone, "?");
    node->IsParameter = 1;
    // Operands are parsed from left to right, so the owner gets the parameters in the order they
    // are written. It receives a plain pointer; the node itself stays in the tree.
    if (owner_ != nullptr) owner_->AddParameter(node.get());
    NextToken();
    return node;
  }
  RaiseParseError("Unknown or unexpected symbol '" + TokenText() + "'" + " found in " + context_);
}

// An integer is a 32-bit integer, else a large integer, else a real number.
ExpressionHolder TExpressionParser::NumberConstant() {
  std::string text = TokenText();
  ExpressionHolder node = NewExpToken(ekConstant, eoNone, text);
  std::optional<int64_t> integer;
  if (class_ == ExpTokenClass::Integer) integer = platform::TextToInt(text);
  // 2147483647 becomes an integer constant and 2147483648 a large integer. Since the sign is a
  // separate node, -2147483648 is the negation of a large integer.
  if (integer && *integer >= INT32_MIN && *integer <= INT32_MAX) {
    SetIntegerConstant(*node, static_cast<int32_t>(*integer));
    // Must come before NextToken, which moves these positions on. Large integers and real numbers
    // are not recorded; the last field is false for a number and true for a string.
    if (places_ != nullptr) places_->push_back({tokenStart_, position_, node.get(), false});
  } else if (integer) {
    SetLargeIntConstant(*node, *integer);
  } else if (std::optional<double> real = platform::TextToFloat(text)) {
    SetFloatConstant(*node, *real);
  } else {
    RaiseParseError("Constant '" + text + "'" + " is not a valid number " + " in " + context_);
  }
  NextToken();
  return node;
}

// #nnn: a one-byte string, nnn from 0 to 255.
ExpressionHolder TExpressionParser::CharacterConstant() {
  std::string digits = TokenText().substr(1);
  // A lone "#" leaves no digits and is reported like a number outside the range.
  std::optional<int64_t> code = digits.empty() ? std::nullopt : platform::TextToInt(digits);
  if (!code || *code < 0 || *code > 255) {
    RaiseParseError(std::string("Character constants (#) must be within the range of ") + "0" + " to " + "255" +
                    " in " + context_);
  }
  ExpressionHolder node = NewExpToken(ekConstant, eoNone, digits);
  char byte = static_cast<char>(*code);
  // The length is given explicitly, so #0 makes a one-byte string instead of an empty one; #65
  // makes "A".
  SetStringConstant(*node, std::string_view(&byte, 1));
  NextToken();
  return node;
}

// A string constant or a bracketed column name, or either as the first part of a
// qualified column when "." follows.
ExpressionHolder TExpressionParser::StringOrColumn(uint32_t flags) {
  bool bracketed = class_ == ExpTokenClass::BracketedName;
  std::string text = TokenText();
  // Kept because the look for "." below replaces the current token, and the place of the literal
  // is recorded only after it.
  const size_t start = tokenStart_, end = tokenEnd_;
  NextToken();
  // Tested first, so a quoted string can also be a table name: 'Orders.dat'.Total is a column, not
  // a constant.
  if (IsSymbol('.')) return QualifiedColumn(text, flags);
  if (bracketed) return ColumnNode(text, text);
  ExpressionHolder node = NewExpToken(ekConstant, eoNone, text);
  SetStringConstant(*node, text);
  if (text.empty()) node->IsNull = 1;  // an empty literal is a NULL string
  // Only real string constants get here; bracketed and qualified names have returned above.
  if (places_ != nullptr) places_->push_back({start, end, node.get(), true});
  return node;
}

// first "." second: the current token is the ".".
ExpressionHolder TExpressionParser::QualifiedColumn(const std::string& firstPart, uint32_t flags) {
  NextToken();
  std::string secondPart;
  switch (class_) {
    case ExpTokenClass::Identifier:
    case ExpTokenClass::BracketedName:
    case ExpTokenClass::SingleQuoted:
    case ExpTokenClass::DoubleQuoted:
      // Quoted strings are accepted as column names here, although without a qualifier they would
      // be constants.
      secondPart = TokenText();
      break;
    default:
      if (!IsSymbol('*')) {
        RaiseExpected("Symbol or string expression expected after table correlation name separator '.', instead found '");
      }
      if ((flags & epAllColumns) == 0) RaiseNotAllowed("* (all columns) symbol is not allowed in ");
      secondPart = "*";
      break;
  }
  ExpressionHolder node = ColumnNode(firstPart + "." + secondPart, secondPart);
  // The node text keeps the qualifier as written, while the correlation name is reduced: for
  // "C:\data\Orders.dat".Total it is "Orders".
  node->CorrelationName = CorrelationNameOf(firstPart);
  NextToken();
  return node;
}

// An aggregate, a built-in function or constant word, else a column name.
ExpressionHolder TExpressionParser::Identifier(uint32_t flags) {
  // Code 0 means the word is not an aggregate. Aggregates are tried before columns, so a column
  // with an aggregate's name must be written in brackets.
  if (uint8_t code = AggregateCodeOf(TokenText())) return Aggregate(code, flags);
  if (ExpressionHolder builtIn = BuiltIn(flags)) return builtIn;
  std::string name = TokenText();
  NextToken();
  // Known functions were taken above, so a "(" after any other name is reported as an unknown
  // function and not as a stray symbol after a column.
  if (IsSymbol('(')) RaiseParseError("Unknown or unexpected function '" + name + "'" + " found in " + context_);
  if (IsSymbol('.')) return QualifiedColumn(name, flags);
  return ColumnNode(name, name);
}

ExpressionHolder TExpressionParser::Aggregate(uint8_t code, uint32_t flags) {
  // Tested before the "(" is looked for, so where aggregates are not allowed the bare name is
  // refused as well.
  if ((flags & epAggregates) == 0) RaiseNotAllowed("Aggregate functions are not allowed in ");
  std::string name = TokenText();
  NextToken();
  if (!IsSymbol('(')) {
    RaiseParseError("Left parentheses expected after aggregate function '" + name + "'" + ", instead found " + "'" +
                    TokenText() + "'" + " in " + context_);
  }
  NextToken();
  ExpressionHolder node = NewExpToken(ekFunction, code, name);
  // The same flags are passed down, so a star as the argument is accepted only with epAllColumns.
  // No data type is set on the node here, unlike the functions with a preset type.
  node->SetArgument(0, Additive(flags).release());
  if (!IsSymbol(')')) {
    RaiseParseError("Right parentheses expected after aggregate " + name + " function argument, instead found " +
                    "'" + TokenText() + "'" + " in " + context_);
  }
  NextToken();
  return node;
}

}  // namespace korvel
