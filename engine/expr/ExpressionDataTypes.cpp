// SQL data-type names (CAST and the column definitions of the statement parser).
// The parser only reads the words and their arguments; what the numbers must be is
// checked by the type checker.

#include "engine/expr/TExpressionParser.h"

namespace korvel {
namespace {

// Picks the branch of ParseDataType that reads what follows the type word. Arguments go to slots 1
// and 2 of the node, because slot 0 already holds the value when CAST asks for the type.
enum class TypeArguments {
  None,
  OptionalTwo,   // DECIMAL, NUMERIC, FLOAT: optional "(" first [, second] ")"
  RequiredSize,  // string and byte types: required "(" size ")"
  Blob,          // optional "(" size , blob type ")"
};

struct DataTypeEntry {
  std::string_view word;  // also the NAME in messages
  uint8_t type;
  uint8_t subType;
  TypeArguments arguments;
};

// Words that share a type and subtype leave the same mark on the node: after CHAR(10) or
// VARCHAR(10) the node's type fields cannot tell which word was written.
constexpr DataTypeEntry kDataTypes[] = {
    {"SMALLINT", edtSmallInt, edsNone, TypeArguments::None},
    {"WORD", edtWord, edsNone, TypeArguments::None},
    {"INTEGER", edtInteger, edsNone, TypeArguments::None},
    {"INT", edtInteger, edsNone, TypeArguments::None},
    {"LARGEINT", edtLargeInt, edsNone, TypeArguments::None},
    {"AUTOINC", edtInteger, edsAutoInc, TypeArguments::None},
    {"DECIMAL", edtBCD, edsNone, TypeArguments::OptionalTwo},
    {"NUMERIC", edtBCD, edsNone, TypeArguments::OptionalTwo},
    {"FLOAT", edtFloat, edsNone, TypeArguments::OptionalTwo},
    {"MONEY", edtFloat, edsMoney, TypeArguments::None},
    {"CHARACTER", edtString, edsNone, TypeArguments::RequiredSize},
    {"CHAR", edtString, edsNone, TypeArguments::RequiredSize},
    {"VARCHAR", edtString, edsNone, TypeArguments::RequiredSize},
    {"BYTES", edtBytes, edsNone, TypeArguments::RequiredSize},
    {"VARBYTES", edtBytes, edsNone, TypeArguments::RequiredSize},
    {"BINARY", edtBytes, edsNone, TypeArguments::RequiredSize},
    {"VARBINARY", edtBytes, edsNone, TypeArguments::RequiredSize},
    {"DATE", edtDate, edsNone, TypeArguments::None},
    {"TIME", edtTime, edsNone, TypeArguments::None},
    {"TIMESTAMP", edtTimeStamp, edsNone, TypeArguments::None},
    {"BOOLEAN", edtBoolean, edsNone, TypeArguments::None},
    {"BOOL", edtBoolean, edsNone, TypeArguments::None},
    {"BIT", edtBoolean, edsNone, TypeArguments::None},
    {"BLOB", edtBlob, edsBinary, TypeArguments::Blob},
    {"LONGVARBINARY", edtBlob, edsBinary, TypeArguments::None},
    {"LONGVARCHAR", edtBlob, edsMemo, TypeArguments::None},
    {"MEMO", edtBlob, edsMemo, TypeArguments::None},
    {"GRAPHIC", edtBlob, edsGraphic, TypeArguments::None},
};

}  // namespace

// Expects the type word as the current token and leaves the token after the whole type current.
// With allowMissing, a word not in the table returns at once with node and token untouched, so the
// caller can go on from the same place.
void TExpressionParser::ParseDataType(TExpToken* node, uint32_t flags, bool allowMissing) {
  const DataTypeEntry* entry = nullptr;
  for (const DataTypeEntry& candidate : kDataTypes) {
    if (IsKeyword(candidate.word)) entry = &candidate;
  }
  if (entry == nullptr) {
    if (allowMissing) return;
    // This call must not return, since entry is dereferenced just below.
    RaiseExpected("SQL data type keyword expected, instead found '");
  }
  const std::string name(entry->word);
  const std::string missingComma = "Comma expected after first " + name + " argument, instead found " + "'";
  const std::string missingRight = "Right parentheses expected after " + name + " data type arguments, instead found " + "'";
  node->DataType = entry->type;
  node->SubType = entry->subType;
  NextToken();
  switch (entry->arguments) {
    case TypeArguments::None:
      break;
    case TypeArguments::OptionalTwo:
      // A bare DECIMAL is complete: without "(" the token stays for the caller and no argument is
      // set. DECIMAL(10) fills slot 1, DECIMAL(10, 2) fills slots 1 and 2.
      if (!IsSymbol('(')) break;
      NextToken();
      node->SetArgument(1, ParsePrimary(flags));
      if (IsSymbol(',')) {
        NextToken();
        node->SetArgument(2, ParsePrimary(flags));
      } else if (!IsSymbol(')')) {
        // After the first argument only "," or ")" can follow. Anything else is reported as a
        // missing comma; the message about the right parenthesis is for what follows a second
        // argument.
        RaiseExpected(missingComma);
      }
      ExpectSymbol(')', missingRight);
      break;
    case TypeArguments::RequiredSize:
      ExpectSymbol('(', "Left parentheses expected after " + name + " data type, instead found " + "'");
      node->SetArgument(1, ParsePrimary(flags));
      ExpectSymbol(')', missingRight);
      break;
    case TypeArguments::Blob:
      if (!IsSymbol('(')) break;
      // Plain BLOB keeps edsBinary from the table. Once "(" is seen both arguments are required,
      // so the subtype is cleared here and argument 2 carries the choice.
      node->SubType = edsNone;  // the blob type argument says which
      NextToken();
      node->SetArgument(1, ParsePrimary(flags));
      ExpectSymbol(',', missingComma);
      node->SetArgument(2, ParsePrimary(flags));
      ExpectSymbol(')', missingRight);
      break;
  }
}

}  // namespace korvel
