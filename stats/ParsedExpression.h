#pragma once
// An expression and its cell references as read once from their text, so that a
// formula line run for every listed row and column, or run again on the next unit's
// sub-table, does not read the same text again. What an evaluation reports (which
// term is malformed, and when) is kept as the reading found it: the engine evaluates
// the terms before the fault and then reports it, as it did reading term by term.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// One entry of a "+"/"-" list; an empty entry has no number.
struct SignedEntry {
  int sign = 1;
  std::optional<int64_t> number;
};

// The entries of a list such as "1+2-5" or "-3" (empty entries kept); nullopt when
// an entry is not a decimal number within 32 bits.
std::optional<std::vector<SignedEntry>> SignedEntries(std::string_view text);

// The cells of one grid a reference reads: every listed row with every listed column.
struct GridCells {
  bool readable = false;  // both lists could be read; else the reading is malformed
  std::vector<SignedEntry> rows, cols;
  bool single = false;    // one positive row and column: no listing for the report
};

GridCells ReadGridCells(std::string_view rows, std::string_view cols);

// A reference as written between a term's brackets: "r,c" or "B,c" in the sub-table
// at hand, or "set,table[B],r,c,units" in another sub-table, unit or report set.
struct ParsedReference {
  bool malformed = false;  // reported before anything is read
  bool appendix = false;
  int rowOffset = -1;      // a grid row is the written row plus this
  GridCells cells;
  // Another sub-table (the W form) only.
  bool otherTable = false;
  int32_t set = 0, table = 0;
  std::string setText;  // as written, for the message of a missing set
  std::vector<SignedEntry> units;
};

ParsedReference ParseReference(std::string_view reference, bool otherTable);

// One term of an expression: the operator joining it to the value so far (none for
// the first) and its reference.
struct ParsedTerm {
  char op = 0;
  ParsedReference reference;
};

// An expression after its blanks are trimmed: a whole number, something that is no
// number and has no term, or a scale and a chain of terms.
struct ParsedExpression {
  enum class Form { Number, NoNumber, Terms };
  Form form = Form::NoNumber;
  double number = 0;             // Number: a non-zero whole number
  bool numberTooLong = false;    // NoNumber: digits beyond 32 bits, which are not written
  bool scaleMalformed = false;   // Terms: the M or D scale cannot be read
  double factor = 1;
  int64_t divisor = 0;           // D: the result is divided by it
  std::vector<ParsedTerm> terms; // the terms read before a fault, or all of them
  bool malformedAfterTerms = false;
};

ParsedExpression ParseExpression(std::string_view expression);

}  // namespace stats
