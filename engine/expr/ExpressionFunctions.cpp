// The built-in functions and constant words of the expression language. Function
// names are reserved where an operand is expected: the "(" is required after the
// name, so a column called POS must be written [POS].

#include "engine/expr/CurrentStoredDateTime.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/TExpressionParser.h"

namespace korvel {
namespace {

// How the arguments between the parentheses are written ("add" an additive, "prim"
// a primary, "expr" a full expression).
enum class Syntax {
  Additive,         // F(add)
  Substring,        // SUBSTRING(add FROM add [FOR add])
  Replace,          // REPLACE(add WITH add IN add)
  AdditiveInAdditive,  // POS(add IN add), OCCURS(add IN add)
  Cast,             // CAST(add AS data type)
  Trim,             // TRIM(LEADING|TRAILING|BOTH prim FROM add)
  Extract,          // EXTRACT(part FROM add)
  Round,            // ROUND(add [TO prim])
  Conditional,      // IF(expr THEN add ELSE add), IFNULL likewise; "," may stand for THEN and ELSE
  Coalesce,         // COALESCE(add {, add})
  AdditiveInPrimary,  // TEXTSEARCH(add IN prim), TEXTOCCURS(add IN prim)
  Primary,          // F(prim)
};

struct FunctionEntry {
  std::string_view name;
  // For TRIM and EXTRACT this is only a starting value: the mode or part word read inside the
  // parentheses replaces it in the node's Operator.
  uint8_t code;
  Syntax syntax;
  // CAST and ROUND start as edtUnknown and get their type while their arguments are parsed. ABS,
  // IF, IFNULL and COALESCE leave the parser still edtUnknown.
  uint8_t presetType;  // DataType the parser gives the node; 0 none
  const char* missingLeft;
  const char* missingRight;
  // Null where the syntax has no required word at this place; the branch for that syntax then must
  // not use it. For TRIM and EXTRACT it reports a missing mode or part word, and missingSecondWord
  // reports the missing FROM.
  const char* missingFirstWord;   // the keyword between the first two arguments
  const char* missingSecondWord;  // the keyword between the second and third
};

// clang-format off
constexpr FunctionEntry kFunctions[] = {
  {"LOWER", eoLower, Syntax::Additive, edtString,
   "Left parentheses expected after LOWER keyword, instead found '",
   "Right parentheses expected after LOWER function argument, instead found '", nullptr, nullptr},
  {"UPPER", eoUpper, Syntax::Additive, edtString,
   "Left parentheses expected after UPPER keyword, instead found '",
   "Right parentheses expected after UPPER function argument, instead found '", nullptr, nullptr},
  {"LENGTH", eoLength, Syntax::Additive, edtInteger,
   "Left parentheses expected after LENGTH keyword, instead found '",
   "Right parentheses expected after LENGTH function argument, instead found '", nullptr, nullptr},
  {"SUBSTRING", eoSubstring, Syntax::Substring, edtString,
   "Left parentheses expected after SUBSTRING keyword, instead found '",
   "Right parentheses expected after SUBSTRING function arguments, instead found '",
   "FROM keyword expected after first SUBSTRING function argument, instead found '", nullptr},
  {"REPLACE", eoReplace, Syntax::Replace, edtString,
   "Left parentheses expected after REPLACE keyword, instead found '",
   "Right parentheses expected after REPLACE function arguments, instead found '",
   "WITH keyword expected after first REPLACE function argument, instead found '",
   "IN keyword expected after second REPLACE function argument, instead found '"},
  {"POS", eoPos, Syntax::AdditiveInAdditive, edtInteger,
   "Left parentheses expected after POS keyword, instead found '",
   "Right parentheses expected after POS function arguments, instead found '",
   "IN keyword expected after first POS function argument, instead found '", nullptr},
  {"OCCURS", eoOccurs, Syntax::AdditiveInAdditive, edtInteger,
   "Left parentheses expected after OCCURS keyword, instead found '",
   "Right parentheses expected after OCCURS function arguments, instead found '",
   "IN keyword expected after first OCCURS function argument, instead found '", nullptr},
  {"CAST", eoCast, Syntax::Cast, edtUnknown,
   "Left parentheses expected after CAST keyword, instead found '",
   "Right parentheses expected after CAST function arguments, instead found '",
   "AS keyword expected after first CAST function argument, instead found '", nullptr},
  {"TRIM", eoTrimBoth, Syntax::Trim, edtString,
   "Left parentheses expected after TRIM keyword, instead found '",
   "Right parentheses expected after TRIM function arguments, instead found '",
   "LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found '",
   "FROM keyword expected after second TRIM function argument, instead found '"},
  {"EXTRACT", eoExtractYear, Syntax::Extract, edtInteger,
   "Left parentheses expected after EXTRACT keyword, instead found '",
   "Right parentheses expected after EXTRACT function arguments, instead found '",
   "YEAR, MONTH, WEEK, DAY, DAYOFWEEK, DAYOFYEAR, HOUR, MINUTE, or SECOND keyword expected after EXTRACT keyword, instead found '",
   "FROM keyword expected after second EXTRACT function argument, instead found '"},
  {"ABS", eoAbs, Syntax::Additive, edtUnknown,
   "Left parentheses expected after ABS keyword, instead found '",
   "Right parentheses expected after ABS function argument, instead found '", nullptr, nullptr},
  {"ROUND", eoRound, Syntax::Round, edtUnknown,
   "Left parentheses expected after ROUND keyword, instead found '",
   "Right parentheses expected after ROUND function arguments, instead found '", nullptr, nullptr},
  {"IF", eoIf, Syntax::Conditional, edtUnknown,
   "Left parentheses expected after IF keyword, instead found '",
   "Right parentheses expected after IF function arguments, instead found '",
   "THEN keyword or comma expected after first IF function argument, instead found '",
   "ELSE keyword or comma expected after second IF function argument, instead found '"},
  {"IFNULL", eoIfNull, Syntax::Conditional, edtUnknown,
   "Left parentheses expected after IFNULL keyword, instead found '",
   "Right parentheses expected after IFNULL function arguments, instead found '",
   "THEN keyword or comma expected after first IFNULL function argument, instead found '",
   "ELSE keyword or comma expected after second IFNULL function argument, instead found '"},
  {"COALESCE", eoCoalesce, Syntax::Coalesce, edtUnknown,
   "Left parentheses expected after COALESCE keyword, instead found '",
   "Expected right parentheses after COALESCE expression arguments, instead found '", nullptr, nullptr},
  {"TEXTSEARCH", eoTextSearch, Syntax::AdditiveInPrimary, edtBoolean,
   "Left parentheses expected after TEXTSEARCH keyword, instead found '",
   "Right parentheses expected after TEXTSEARCH function argument, instead found '",
   "IN keyword expected after first TEXTSEARCH function argument, instead found '", nullptr},
  {"TEXTOCCURS", eoTextOccurs, Syntax::AdditiveInPrimary, edtWord,
   "Left parentheses expected after TEXTOCCURS keyword, instead found '",
   "Right parentheses expected after TEXTOCCURS function argument, instead found '",
   "IN keyword expected after first TEXTOCCURS function argument, instead found '", nullptr},
  {"LASTAUTOINC", eoLastAutoInc, Syntax::Primary, edtInteger,
   "Left parentheses expected after LASTAUTOINC keyword, instead found '",
   "Right parentheses expected after LASTAUTOINC function argument, instead found '", nullptr, nullptr},
  {"IDENT_CURRENT", eoIdentCurrent, Syntax::Primary, edtInteger,
   "Left parentheses expected after IDENT_CURRENT keyword, instead found '",
   "Right parentheses expected after IDENT_CURRENT function argument, instead found '", nullptr, nullptr},
};
// clang-format on

constexpr struct {
  std::string_view word;
  // Stored over the eoTrimBoth that the function table gives every TRIM node.
  uint8_t code;
} kTrimModes[] = {{"LEADING", eoTrimLeading}, {"TRAILING", eoTrimTrailing}, {"BOTH", eoTrimBoth}};

// The order is part of the meaning: the index is added to eoExtractYear to get the operator code,
// so DAY at index 3 becomes eoExtractYear + 3. A word moved or inserted here needs the same change
// in the operator codes, which have to be consecutive.
constexpr std::string_view kExtractParts[] = {"YEAR", "MONTH", "WEEK", "DAY", "DAYOFWEEK",
                                              "DAYOFYEAR", "HOUR", "MINUTE", "SECOND"};

// CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP: the node's type says which.
constexpr struct {
  std::string_view word;
  // Selects which of the three setters in BuiltIn fills the constant.
  uint8_t type;
  const char* missingRight;
} kCurrentValues[] = {
    {"CURRENT_DATE", edtDate,
     "Right parentheses expected after first CURRENT_DATE function parentheses, instead found '"},
    {"CURRENT_TIME", edtTime,
     "Right parentheses expected after first CURRENT_TIME function parentheses, instead found '"},
    {"CURRENT_TIMESTAMP", edtTimeStamp,
     "Right parentheses expected after first CURRENT_TIMESTAMP function parentheses, instead found '"},
};

}  // namespace

// Tries the current identifier as a function, then as a constant word. On a match the token after
// the whole construct is current on return; with no match the holder is empty and the token is
// untouched, which lets Identifier go on to read a column name.
ExpressionHolder TExpressionParser::BuiltIn(uint32_t flags) {
  // Most identifiers name columns: a name of another length is passed over at once.
  const size_t length = position_ - tokenStart_;
  for (const FunctionEntry& f : kFunctions) {
    if (f.name.size() != length || !IsKeyword(f.name)) continue;
    // The node must take its text before NextToken, which replaces the current token. From here
    // the holder owns the node and its finished arguments, so an error raised in a later argument
    // frees them.
    ExpressionHolder node = NewExpToken(ekFunction, f.code, TokenText());
    node->DataType = f.presetType;
    NextToken();
    // After a name match there is no way back to a column: a missing "(" is an error even if a
    // column has that name.
    ExpectSymbol('(', f.missingLeft);
    // The optional third parts and the keywords between arguments.
    auto keyword = [this](std::string_view word) {
      // Consumes the word only if it is there. Otherwise the token stays, and the closing ")"
      // check at the end reports whatever does not belong.
      if (!IsKeyword(word)) return false;
      NextToken();
      return true;
    };
    auto thenOrComma = [this, &keyword](std::string_view word, const char* message) {
      // Each separator is tested by itself, so the two forms may be mixed: IF(a = 1, b ELSE c) is
      // accepted.
      if (IsSymbol(',')) {
        NextToken();
      } else if (!keyword(word)) {
        RaiseExpected(message);
      }
    };
    switch (f.syntax) {
      case Syntax::Additive:
        node->SetArgument(0, Additive(flags).release());
        break;
      case Syntax::Substring:
        node->SetArgument(0, Additive(flags).release());
        ExpectKeyword("FROM", f.missingFirstWord);
        node->SetArgument(1, Additive(flags).release());
        // Without FOR the node has two arguments, with FOR three. SUBSTRING(s FROM 2 FOR 5) gives
        // s, 2, 5 in slots 0 to 2.
        if (keyword("FOR")) node->SetArgument(2, Additive(flags).release());
        break;
      case Syntax::Replace:
        node->SetArgument(0, Additive(flags).release());
        ExpectKeyword("WITH", f.missingFirstWord);
        node->SetArgument(1, Additive(flags).release());
        // The slots follow the written order: what to find, the replacement, then the text
        // searched. The operands are additive so that IN is left for this check.
        ExpectKeyword("IN", f.missingSecondWord);
        node->SetArgument(2, Additive(flags).release());
        break;
      case Syntax::AdditiveInAdditive:
        // Additive stops before IN. A full expression would reach Comparison, which would take "x
        // IN" as the start of an IN predicate and demand a parenthesised list.
        node->SetArgument(0, Additive(flags).release());
        ExpectKeyword("IN", f.missingFirstWord);
        node->SetArgument(1, Additive(flags).release());
        break;
      case Syntax::AdditiveInPrimary:
        node->SetArgument(0, Additive(flags).release());
        ExpectKeyword("IN", f.missingFirstWord);
        // Only a primary is read here, so TEXTSEARCH('a' IN b || c) stops at the first "|" and
        // fails on the missing ")". A compound operand needs its own parentheses.
        node->SetArgument(1, Primary(flags).release());
        break;
      case Syntax::Cast:
        node->SetArgument(0, Additive(flags).release());
        ExpectKeyword("AS", f.missingFirstWord);
        // Passing false makes the type word mandatory. The call sets DataType and SubType on this
        // node and puts any size arguments behind the value in slot 0.
        ParseDataType(node.get(), flags, false);
        break;
      case Syntax::Trim: {
        // The mode word is required, so TRIM(x) is an error. The mode ends up in Operator, which
        // leaves slot 0 for the characters to remove and slot 1 for the text.
        bool found = false;
        for (const auto& mode : kTrimModes) {
          if (IsKeyword(mode.word)) {
            node->Operator = mode.code;
            found = true;
          }
        }
        if (!found) RaiseExpected(f.missingFirstWord);
        NextToken();
        node->SetArgument(0, Primary(flags).release());
        ExpectKeyword("FROM", f.missingSecondWord);
        node->SetArgument(1, Additive(flags).release());
        break;
      }
      case Syntax::Extract: {
        bool found = false;
        for (size_t i = 0; i < std::size(kExtractParts); ++i) {
          if (IsKeyword(kExtractParts[i])) {
            // YEAR at index 0 keeps the table's code, MONTH at index 1 gives eoExtractYear + 1,
            // and so on.
            node->Operator = static_cast<uint8_t>(eoExtractYear + i);
            found = true;
          }
        }
        if (!found) RaiseExpected(f.missingFirstWord);
        NextToken();
        ExpectKeyword("FROM", f.missingSecondWord);
        // The part is held in Operator, so the source value is the only argument, in slot 0.
        node->SetArgument(0, Additive(flags).release());
        break;
      }
      case Syntax::Round: {
        // The plain pointer stays usable after release because the node holds the argument from
        // the next line on. The result takes over the type, size and scale that the argument has
        // at this point of the parse.
        TExpToken* value = Additive(flags).release();
        node->SetArgument(0, value);
        node->DataType = value->DataType;
        node->SetDataSize(value->DataSize);
        node->Scale = value->Scale;
        // Without TO the node has one argument, so code that reads slot 1 must check the count
        // first.
        if (keyword("TO")) node->SetArgument(1, Primary(flags).release());
        break;
      }
      case Syntax::Conditional:
        // The condition is a full expression and may hold comparisons, AND and OR. The two results
        // are additive, so a comparison as a result must be put in parentheses, as in IF(a THEN (b
        // = c) ELSE d).
        node->SetArgument(0, Disjunction(flags).release());
        thenOrComma("THEN", f.missingFirstWord);
        node->SetArgument(1, Additive(flags).release());
        thenOrComma("ELSE", f.missingSecondWord);
        node->SetArgument(2, Additive(flags).release());
        break;
      case Syntax::Coalesce:
        for (;;) {
          // The current count is the next free slot, so values land in 0, 1, 2 in written order.
          // At least one value is needed, because Additive raises when it finds no operand;
          // COALESCE(a) is accepted.
          node->SetArgument(node->ArgumentCount(), Additive(flags).release());
          if (!IsSymbol(',')) break;
          NextToken();
        }
        break;
      case Syntax::Primary:
        node->SetArgument(0, Primary(flags).release());
        break;
    }
    // Shared end of all syntaxes: each branch must stop with the token after its last argument
    // current.
    ExpectSymbol(')', f.missingRight);
    return node;
  }

  if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
    ExpressionHolder node = NewExpToken(ekConstant, eoNone, TokenText());
    // Has to be asked before NextToken, while the word is still the current token.
    SetBooleanConstant(*node, IsKeyword("TRUE"));
    NextToken();
    return node;
  }
  if (IsKeyword("NULL")) {
    ExpressionHolder node = NewExpToken(ekConstant, eoNone, TokenText());
    // Only the null mark is set; the node gets no data type here.
    node->IsNull = 1;
    NextToken();
    return node;
  }
  for (const auto& current : kCurrentValues) {
    if (!IsKeyword(current.word)) continue;
    ExpressionHolder node = NewExpToken(ekConstant, eoNone, TokenText());
    // The clock is read during parsing and the result is stored as a constant, not as a function
    // node. A tree that is kept and used again still holds the moment of its parse.
    StoredDateTime now = CurrentStoredDateTime();
    if (current.type == edtDate) SetDateConstant(*node, now.Date);
    if (current.type == edtTime) SetTimeConstant(*node, now.Time);
    if (current.type == edtTimeStamp) SetTimeStampConstant(*node, now.TimeStamp);
    NextToken();
    // The empty parentheses are optional: CURRENT_DATE and CURRENT_DATE() build the same node.
    // Anything between them is an error.
    if (IsSymbol('(')) {
      NextToken();
      ExpectSymbol(')', current.missingRight);
    }
    return node;
  }
  return ExpressionHolder();
}

}  // namespace korvel
