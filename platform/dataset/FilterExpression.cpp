/*
 * Turns a filter text into a tree of nodes once and then evaluates that tree against one record
 * after another. The text is cut into tokens, a recursive-descent parser builds the nodes, and the
 * expression owns the root. Testing a record walks the tree and fetches field values through the
 * caller's callback, so nothing here knows a dataset. Nodes hold copies of names and literals, so
 * the source text need not outlive construction. The text comparison used by filters is exported
 * together with sort keys for the same locale.
 */
#include "platform/dataset/FilterExpression.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "platform/text/WinLocale.h"

namespace platform {

namespace {
// Shared by the comparison and both key functions: a change for one alone would make keys and
// comparisons disagree.
constexpr LocaleId kChinesePrc = 2052;
}

namespace {
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// Texts of digits alone (dates, numbers kept as text) are ordered by the locale as their
// bytes are: each digit is one weight, rising from 0 to 9, and a text before any it
// begins. A filter or a sort over such a field then needs no decoding per record.
int CompareDataSetTexts(std::string_view a, std::string_view b) {
  // An empty text passes AllDigits too and sorts before any digits. This is text order, not number
  // order: "10" comes before "9" because '1' is below '9'.
  if (AllDigits(a) && AllDigits(b)) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  return CompareStringLocale(kChinesePrc, 0, a, b);
}

std::string DataSetTextSortKey(std::string_view text) { return LocaleSortKey(kChinesePrc, 0, text); }
void AppendDataSetTextSortKey(std::string_view text, std::string& keys) { AppendLocaleSortKey(kChinesePrc, 0, text, keys); }

// Not, IsNull and IsNotNull use only `left`; Or, And and Compare use both children; Field, Text
// and Number are leaves.
struct FilterExpression::Node {
  enum class Kind { Or, And, Not, Compare, IsNull, IsNotNull, Field, Text, Number } kind;
  std::string op;     // Compare: "=", "<>", "<", ">", "<=", ">="
  std::string text;   // Field: its name; Text: the literal
  double number = 0;  // Number
  std::unique_ptr<Node> left, right;
};

namespace {

using Node = FilterExpression::Node;

struct Token {
  enum class Kind { Word, Name, Text, Number, Symbol, End } kind;
  std::string text;
};

[[noreturn]] void Invalid(std::string_view text) {
  throw EDatabaseError("Invalid filter expression: " + std::string(text));
}

// Bytes from 0x80 up count as name characters so that GBK field names need no brackets. The
// parameter is unsigned because isalnum is undefined for negative values.
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// The list ends with an End token, and the parser never steps past it, so Peek needs no bounds
// check.
std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> tokens;
  size_t at = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c <= ' ') {
      ++at;
    } else if (c == '\'') {
      std::string literal;
      // A doubled quote adds one quote and the scan goes on: 'it''s' gives it's. Running out of
      // text before the closing quote raises.
      for (++at;; ++at) {
        if (at >= text.size()) Invalid(text);
        if (text[at] == '\'') {
          if (at + 1 < text.size() && text[at + 1] == '\'') {
            literal.push_back('\'');
            ++at;
            continue;
          }
          // The break skips the loop's own increment, so the closing quote is stepped over here.
          ++at;
          break;
        }
        literal.push_back(text[at]);
      }
      tokens.push_back({Token::Kind::Text, literal});
    } else if (c == '[') {
      const size_t end = text.find(']', at);
      if (end == std::string_view::npos) Invalid(text);
      // A bracketed name is a Name, not a Word, so IsWord never matches it: [and] can be a field.
      tokens.push_back({Token::Kind::Name, std::string(text.substr(at + 1, end - at - 1))});
      at = end + 1;
    } else if (std::isdigit(c) || ((c == '-' || c == '.') && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
      // Digits and dots are taken greedily; whether the run is a number is decided in Operand.
      size_t end = at + 1;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
      tokens.push_back({Token::Kind::Number, std::string(text.substr(at, end - at))});
      at = end;
    } else if (IsNameChar(c)) {
      size_t end = at;
      while (end < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[end]);
        // The second byte of a GBK pair can be an ASCII value such as '[', so a pair is stepped
        // over whole; testing its bytes singly could end the name inside a character.
        if (IsGbkLeadPairAt(text, end)) end += 2;
        else if (IsNameChar(b)) ++end;
        else break;
      }
      tokens.push_back({Token::Kind::Word, std::string(text.substr(at, end - at))});
      at = end;
    } else {
      std::string symbol(1, static_cast<char>(c));
      // Joins <=, >= and <> into one symbol; otherwise "<=" would reach the parser as two.
      if (at + 1 < text.size() && (c == '<' || c == '>') && (text[at + 1] == '=' || (c == '<' && text[at + 1] == '>')))
        symbol.push_back(text[at + 1]);
      if (symbol != "=" && symbol != "<" && symbol != ">" && symbol != "<=" && symbol != ">=" && symbol != "<>" &&
          symbol != "(" && symbol != ")")
        Invalid(text);
      tokens.push_back({Token::Kind::Symbol, symbol});
      at += symbol.size();
    }
  }
  tokens.push_back({Token::Kind::End, ""});
  return tokens;
}

// One method for each level of precedence, loosest first: Or calls And, And calls Not, Not calls
// Primary. So "a=1 or b=2 and c=3" becomes Or(a=1, And(b=2, c=3)). Each method leaves `at_` on the
// first token it did not use.
class Parser {
 public:
  Parser(std::string_view text) : text_(text), tokens_(Tokenize(text)) {}

  std::unique_ptr<Node> Parse() {
    auto node = Or();
    // Tokens left over, as in "a=1 b=2", make the whole text invalid.
    if (Peek().kind != Token::Kind::End) Invalid(text_);
    return node;
  }

 private:
  const Token& Peek() const { return tokens_[at_]; }
  bool IsWord(const char* word) const {
    return Peek().kind == Token::Kind::Word && GbkSameTextIgnoreAsciiCase(Peek().text, word);
  }
  bool IsSymbol(const char* symbol) const { return Peek().kind == Token::Kind::Symbol && Peek().text == symbol; }

  static std::unique_ptr<Node> Join(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  std::unique_ptr<Node> Or() {
    auto node = And();
    while (IsWord("or")) {
      ++at_;
      node = Join(Node::Kind::Or, std::move(node), And());
    }
    return node;
  }
  std::unique_ptr<Node> And() {
    auto node = Not();
    while (IsWord("and")) {
      ++at_;
      node = Join(Node::Kind::And, std::move(node), Not());
    }
    return node;
  }
  // Binds tighter than "and" but looser than a comparison: "not a=1 and b=2" negates only a=1. The
  // recursion accepts repeated "not".
  std::unique_ptr<Node> Not() {
    if (IsWord("not")) {
      ++at_;
      return Join(Node::Kind::Not, Not(), nullptr);
    }
    return Primary();
  }
  std::unique_ptr<Node> Primary() {
    // Brackets enclose a whole condition, not an operand: "(a) = 1" raises, because a bare operand
    // is no condition.
    if (IsSymbol("(")) {
      ++at_;
      auto node = Or();
      if (!IsSymbol(")")) Invalid(text_);
      ++at_;
      return node;
    }
    auto left = Operand();
    if (IsWord("is")) {
      ++at_;
      bool negated = false;
      if (IsWord("not")) {
        ++at_;
        negated = true;
      }
      if (!IsWord("null")) Invalid(text_);
      ++at_;
      return Join(negated ? Node::Kind::IsNotNull : Node::Kind::IsNull, std::move(left), nullptr);
    }
    // Tokenize lets through only comparisons and brackets, so with the brackets ruled out the
    // symbol is one of the six operators.
    if (Peek().kind != Token::Kind::Symbol || IsSymbol("(") || IsSymbol(")")) Invalid(text_);
    const std::string op = Peek().text;
    ++at_;
    auto node = Join(Node::Kind::Compare, std::move(left), Operand());
    node->op = op;
    return node;
  }
  std::unique_ptr<Node> Operand() {
    const Token token = Peek();
    auto node = std::make_unique<Node>();
    switch (token.kind) {
      case Token::Kind::Word:
      // A plain word is taken as a field name here; keywords are recognised only where the methods
      // above look for them.
      case Token::Kind::Name: node->kind = Node::Kind::Field; node->text = token.text; break;
      case Token::Kind::Text: node->kind = Node::Kind::Text; node->text = token.text; break;
      case Token::Kind::Number: {
        const auto value = TextToFloat(token.text);
        if (!value) Invalid(text_);
        node->kind = Node::Kind::Number;
        node->number = *value;
        break;
      }
      default: Invalid(text_);
    }
    ++at_;
    return node;
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  size_t at_ = 0;
};

Variant ValueOf(const Node& node, const FilterExpression::FieldValue& value) {
  switch (node.kind) {
    case Node::Kind::Field: return value(node.text);
    case Node::Kind::Text: return Variant(node.text);
    case Node::Kind::Number: return Variant(node.number);
    default: return Variant();
  }
}

bool IsNumber(const Variant& v) {
  return v.Type() == VarType::Integer || v.Type() == VarType::Double || v.Type() == VarType::Currency ||
         v.Type() == VarType::Boolean;
}

// One number on either side makes the comparison numeric: the text '10' against 9 is greater,
// though as texts it would be less. A text that cannot be parsed counts as 0.
int Compare(const Variant& a, const Variant& b) {
  if (IsNumber(a) || IsNumber(b)) {
    auto number = [](const Variant& v) {
      if (IsNumber(v)) return v.AsFloat();
      const auto parsed = TextToFloat(v.AsString());
      return parsed ? *parsed : 0.0;
    };
    const double x = number(a), y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const std::string x = a.AsString(), y = b.AsString();
  if (x == y) return 0;
  const int order = CompareDataSetTexts(x, y);
  // When the locale ranks two different texts as equal, byte order decides, so 0 comes back only
  // for identical bytes and "=" stays exact.
  return order != 0 ? order : (x < y ? -1 : 1);
}

// Or and And stop at the first side that settles the result, so the callback may not be asked for
// the fields on the other side.
bool Evaluate(const Node& node, const FilterExpression::FieldValue& value) {
  switch (node.kind) {
    case Node::Kind::Or: return Evaluate(*node.left, value) || Evaluate(*node.right, value);
    case Node::Kind::And: return Evaluate(*node.left, value) && Evaluate(*node.right, value);
    case Node::Kind::Not: return !Evaluate(*node.left, value);
    case Node::Kind::IsNull: return ValueOf(*node.left, value).IsNull();
    case Node::Kind::IsNotNull: return !ValueOf(*node.left, value).IsNull();
    case Node::Kind::Compare: {
      const Variant a = ValueOf(*node.left, value), b = ValueOf(*node.right, value);
      // Holds for "<>" as well. The result is a plain false, not an unknown, so "not (a = 1)"
      // accepts a record whose a is null.
      if (a.IsNull() || b.IsNull()) return false;
      const int order = Compare(a, b);
      if (node.op == "=") return order == 0;
      if (node.op == "<>") return order != 0;
      if (node.op == "<") return order < 0;
      if (node.op == ">") return order > 0;
      if (node.op == "<=") return order <= 0;
      return order >= 0;
    }
    // Operand nodes are read through ValueOf; Primary never returns one as a condition.
    default: return false;
  }
}

// Visits left before right, so names come in order of first appearance. They are matched byte for
// byte: two spellings differing in case are both listed.
void CollectFieldNames(const Node* node, std::vector<std::string>& names) {
  if (!node) return;
  if (node->kind == Node::Kind::Field && std::find(names.begin(), names.end(), node->text) == names.end())
    names.push_back(node->text);
  CollectFieldNames(node->left.get(), names);
  CollectFieldNames(node->right.get(), names);
}

}  // namespace

FilterExpression::FilterExpression(std::string_view text) : root_(Parser(text).Parse()) {}
// Defined here, where Node is complete: the unique_ptr cannot delete the type that the header only
// declares.
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

// Needs a root, which a moved-from expression no longer has.
bool FilterExpression::Accepts(const FieldValue& value) const { return Evaluate(*root_, value); }

std::vector<std::string> FilterExpression::FieldNames() const {
  std::vector<std::string> names;
  CollectFieldNames(root_.get(), names);
  return names;
}

}  // namespace platform
