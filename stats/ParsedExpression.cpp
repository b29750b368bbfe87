/*
 * Turns the text of an expression into a scale and a list of terms, without evaluating anything.
 * ParseExpression walks the terms from colon to colon and hands each bracket's content to
 * ParseReference, which splits it at commas and has ReadGridCells read the row and column lists
 * through SignedEntries. Faults are recorded as flags in the result, and terms read before one
 * stay in the list. The results own their data, so the source text need not outlive them.
 */
#include "stats/ParsedExpression.h"

#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"
#include "platform/text/WholeNumber.h"
#include "stats/FormulaText.h"

namespace stats {

namespace {

// Gives one part more than there are commas, empty parts included, so the count of parts shows
// which form was written. The parts are views into `text`.
std::vector<std::string_view> SplitReferenceAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', start)) {
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::optional<int64_t> DigitsNumber(std::string_view text) {
  return platform::AllDecimalDigits(text) ? platform::WholeNumber(text) : std::nullopt;
}

}  // namespace

std::optional<std::vector<SignedEntry>> SignedEntries(std::string_view text) {
  std::vector<SignedEntry> entries;
  int sign = 1;
  size_t start = 0;
  // The loop runs one step past the last byte so that the end of the text closes the last entry.
  // "-3" gives an empty positive entry and then 3 with sign -1; an empty text gives one empty
  // entry.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '+' && text[i] != '-') continue;
    const std::string_view part = text.substr(start, i - start);
    SignedEntry entry{sign, std::nullopt};
    if (!part.empty()) {
      if (!platform::AllDecimalDigits(part)) return std::nullopt;
      entry.number = platform::WholeNumber(part);
      if (!entry.number) return std::nullopt;
    }
    entries.push_back(entry);
    // A sign belongs to the entry after it, so it is set once the entry before it is stored.
    if (i < text.size()) sign = text[i] == '-' ? -1 : 1;
    start = i + 1;
  }
  return entries;
}

GridCells ReadGridCells(std::string_view rows, std::string_view cols) {
  GridCells cells;
  auto rowEntries = SignedEntries(rows);
  auto colEntries = SignedEntries(cols);
  // One unreadable list leaves both empty and `readable` false, so no half-read cells reach the
  // caller.
  if (!rowEntries || !colEntries) return cells;
  cells.readable = true;
  cells.rows = std::move(*rowEntries);
  cells.cols = std::move(*colEntries);
  // A leading sign makes a second, empty entry, so "-3" is not single; a missing number counts as
  // 0 and fails as well.
  cells.single = cells.rows.size() == 1 && cells.cols.size() == 1 && cells.rows.front().sign > 0 &&
                 cells.cols.front().sign > 0 && cells.rows.front().number.value_or(0) > 0 &&
                 cells.cols.front().number.value_or(0) > 0;
  return cells;
}

// A wrong number of parts, or an unreadable set, table or unit, sets `malformed`; unreadable rows
// or columns show only in `cells.readable`.
ParsedReference ParseReference(std::string_view reference, bool otherTable) {
  ParsedReference parsed;
  parsed.otherTable = otherTable;
  const std::vector<std::string_view> parts = SplitReferenceAtCommas(reference);
  if (!otherTable) {
    if (parts.size() != 2) {
      parsed.malformed = true;
    } else if (parts[0] == "B") {
      parsed.appendix = true;
      // The fixed row "1" with offset 0 reads grid row 1, whereas an ordinary written row 1
      // becomes grid row 0 through the default offset of -1.
      parsed.rowOffset = 0;
      parsed.cells = ReadGridCells("1", parts[1]);
    } else {
      parsed.cells = ReadGridCells(parts[0], parts[1]);
    }
    return parsed;
  }
  if (parts.size() < 5) {
    parsed.malformed = true;
    return parsed;
  }
  std::string_view table = parts[1];
  parsed.appendix = !table.empty() && table.back() == 'B';
  // The letter must go before the digits are read: "12B" becomes table 12 with `appendix` set.
  if (parsed.appendix) table.remove_suffix(1);
  const auto set = DigitsNumber(parts[0]);
  const auto tableNumber = DigitsNumber(table);
  std::optional<std::vector<SignedEntry>> units;
  // "#" reads the same as an empty unit list: one positive entry without a number.
  if (parts[4] == "#") units = std::vector<SignedEntry>{SignedEntry{}};
  else units = SignedEntries(parts[4]);
  if (!set || !tableNumber || !units) {
    parsed.malformed = true;
    return parsed;
  }
  parsed.set = static_cast<int32_t>(*set);
  parsed.table = static_cast<int32_t>(*tableNumber);
  parsed.setText = std::string(parts[0]);
  parsed.units = std::move(*units);
  // The appendix of another sub-table is read at its grid row r.
  parsed.rowOffset = parsed.appendix ? 0 : -1;
  parsed.cells = ReadGridCells(parts[2], parts[3]);
  return parsed;
}

ParsedExpression ParseExpression(std::string_view rawExpression) {
  ParsedExpression parsed;
  const std::string_view expression = platform::TrimText(rawExpression);
  // The search starts at 1 because a tag must stand before the colon.
  const size_t firstColon = expression.empty() ? std::string_view::npos : expression.find(':', 1);
  if (firstColon == std::string_view::npos) {
    const auto number = platform::WholeNumber(expression);
    if (number && *number != 0) {
      parsed.form = ParsedExpression::Form::Number;
      parsed.number = static_cast<double>(*number);
    } else {
      parsed.form = ParsedExpression::Form::NoNumber;
      // Zero also ends up here as NoNumber, but without the too-long flag.
      parsed.numberTooLong = platform::AllDecimalDigits(expression) && !number;
    }
    return parsed;
  }
  parsed.form = ParsedExpression::Form::Terms;
  // The scale from the first byte.
  if (expression[0] == 'M' || expression[0] == 'D') {
    size_t end = 1;
    while (end < expression.size() && expression[end] >= '0' && expression[end] <= '9') ++end;
    const std::string_view digits = expression.substr(1, end - 1);
    // M or D without digits means a scale of 1. For D this still sets the divisor, which otherwise
    // stays 0.
    const auto n = digits.empty() ? std::optional<int64_t>(1) : platform::WholeNumber(digits);
    if (!n) {
      parsed.scaleMalformed = true;
      return parsed;
    }
    if (expression[0] == 'M') parsed.factor = static_cast<double>(*n);
    else parsed.divisor = *n;
  } else if (expression[0] == '%') {
    parsed.factor = 100;
  }
  size_t colon = firstColon;
  char op = 0;  // none for the first term
  while (true) {
    const char tag = expression[colon - 1];
    const size_t close = expression.find(']', colon);
    if (colon + 1 >= expression.size() || expression[colon + 1] != '[' || close == std::string_view::npos ||
        tag == ']' || tag == ':' || tag == '[') {
      parsed.malformedAfterTerms = true;
      return parsed;
    }
    // In "M2A:[1,2]+A:[3,4]" the colon is at 3 and the bracket closes at 8, so the reference is
    // "1,2" and the next colon is expected at 11.
    parsed.terms.push_back({op, ParseReference(expression.substr(colon + 2, close - colon - 2), tag == 'W')});
    // What follows the last "]" is not a term.
    if (expression.find(']', close + 1) == std::string_view::npos) return parsed;
    // The next term: operator, tag, ":" and "[".
    op = expression[close + 1];
    // The later "]" just found guarantees that the operator byte exists, but the colon position
    // can still lie past the end and is tested before it is read.
    colon = close + 3;
    if ((op != '+' && op != '-' && op != '*' && op != '/') || colon >= expression.size() ||
        expression[colon] != ':') {
      parsed.malformedAfterTerms = true;
      return parsed;
    }
  }
}

}  // namespace stats
