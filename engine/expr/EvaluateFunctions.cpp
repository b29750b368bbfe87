// Function calls of the evaluator.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/base/EngineDates.h"
#include "engine/base/EngineNumbers.h"
#include "engine/base/EngineText.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpressionEvaluator.h"

namespace korvel {
namespace {

// Texts count in characters: a two-byte GBK character is one.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  // The step is the byte length of each character: a two-byte character followed by 'a' moves at
  // from 0 to 2 to 3 and counts 2. The loop relies on a length of at least 1 to end.
  for (size_t at = 0; at < text.size(); at += CharLengthAt(text, at)) ++count;
  return count;
}

// Byte offset of the character `index` (0-based); the text's size beyond its end.
size_t CharacterOffset(std::string_view text, size_t index) {
  size_t at = 0;
  for (; at < text.size() && index > 0; --index) at += CharLengthAt(text, at);
  // If the length of the last character runs past the end, the cap keeps the offset valid for
  // substr, which throws beyond the size.
  return std::min(at, text.size());
}

// Start is 1-based and, like length, counts characters: "abcdef" from 3 for 2 skips two, leaves
// "cdef" and returns "cd". A start below 1 becomes 1 without shortening the length, so -2 for 3
// returns "abc". Without a length the count of the whole text is used, which always reaches the
// end.
std::string Substring(std::string_view text, int64_t start, std::optional<int64_t> length) {
  start = std::max<int64_t>(start, 1);
  int64_t count = length.value_or(static_cast<int64_t>(CharacterCount(text)));
  if (count < 1) return {};
  size_t from = CharacterOffset(text, static_cast<size_t>(start - 1));
  std::string_view rest = text.substr(from);
  return std::string(rest.substr(0, CharacterOffset(rest, static_cast<size_t>(std::min<int64_t>(count, INT32_MAX)))));
}

// The text result of SUBSTRING, REPLACE and TRIM: an empty text is NULL.
void SetTextResult(TExpToken& result, std::string_view text) {
  int32_t size = result.DataSize;
  SetValueText(result, text);
  // The size set before the call is restored when the text left a smaller one, so a short value
  // does not shrink the declared size; a longer text keeps its larger size.
  if (size > result.DataSize) result.SetDataSize(size);
  if (text.empty()) {
    SetNullValue(result);
  } else {
    result.IsNull = 0;
  }
}

void SetIntegerResult(TExpToken& result, int64_t value) {
  result.IsNull = 0;
  SetIntegerValue(result, value);
}

// The parts of a date, time or timestamp value that EXTRACT asks for. A time lies on
// day 693594 (1899-12-30) for the week and day counts, and has no calendar date.
int64_t ExtractPart(uint8_t op, const TExpToken& value) {
  int64_t day = kDateDelta;
  int64_t milliseconds = 0;
  bool hasDate = value.DataType != edtTime;
  if (value.DataType == edtDate) {
    day = IntegerValue(value);
  } else if (value.DataType == edtTime) {
    milliseconds = IntegerValue(value);
  } else {
    TimeStampParts parts = SplitTimeStampValue(FloatValue(value));
    day = parts.day;
    milliseconds = parts.milliseconds;
  }
  int year = 0, month = 0, dayOfMonth = 0;
  // A time skips this step, so its year, month and day of month stay 0.
  if (hasDate) DecodeDayNumber(static_cast<int32_t>(day), year, month, dayOfMonth);
  TDateTime date = DayNumberToDateTime(static_cast<int32_t>(day));
  switch (op) {
    case eoExtractYear: return year;
    case eoExtractMonth: return month;
    case eoExtractDay: return dayOfMonth;
    case eoExtractWeek: return WeekOfYear(date);
    case eoExtractDayOfWeek: return DayOfWeekMondayFirst(date);
    case eoExtractDayOfYear: return DayOfYear(date);
    // Example: 13:45:30 is 49,530,000 ms. Divided by 3,600,000 it gives hour 13; 825 whole minutes
    // % 60 give 45; 49,530 whole seconds % 60 give 30. A plain date has 0 ms, so all three parts
    // are 0.
    case eoExtractHour: return milliseconds / 3'600'000;
    case eoExtractMinute: return milliseconds / 60'000 % 60;
    default: return milliseconds / 1'000 % 60;  // eoExtractSecond
  }
}

// An argument read from its node without evaluating it: search and replacement
// texts and the trim character are constants once the tree is prepared.
std::string_view ConstantText(const TExpToken& node, int32_t index) {
  const TExpToken* argument = node.GetArgument(index);
  // An absent argument reads as an empty text, which makes TRIM leave its text as it is.
  return argument != nullptr ? ValueText(*argument) : std::string_view();
}

}  // namespace

void TExpressionEvaluator::EvaluateFunction(const TExpToken& node, TExpToken& result) {
  switch (node.Operator) {
    case eoSum: case eoRunSum: case eoCount: case eoMin: case eoMax: case eoAvg: {
      // The value for this record; the SQL executor sums, counts and compares.
      const TExpToken* argument = node.GetArgument(0);
      // COUNT(*) has no value to fetch, so result stays the copy of the node that Evaluate made.
      if (argument == nullptr || (argument->Kind == ekColumn && argument->ColumnName == "*")) return;
      ValueHolder value = Evaluate(*argument);
      result.SetDataSize(value->DataSize);
      // The copy below writes the whole value buffer of the argument, so result must have at least
      // that much room first.
      if (result.ValueCapacity() < value->ValueCapacity()) ResizeBuffer(value->ValueCapacity(), 1, result.Value);
      std::copy(value->Value.begin(), value->Value.end(), result.Value.begin());
      result.IsNull = value->IsNull;
      return;
    }
    case eoCast: {
      ValueHolder value = EvaluateArgument(node, 0);
      CastValue(result, *value);
      return;
    }
    case eoIf: case eoCoalesce: case eoIfNull:
      EvaluateConditional(node, result);
      return;
    case eoAbs: case eoRound:
      EvaluateNumberFunction(node, result);
      return;
    case eoTextSearch: case eoTextOccurs: case eoLastAutoInc: case eoIdentCurrent:
      EvaluateTableFunction(node, result);
      return;
    default:
      // The extract codes are tested as one range, 55 to 63, so a code added between them goes to
      // EvaluateExtract. Whatever no case claims ends in EvaluateTextFunction, where the default
      // branch is TRIM.
      if (node.Operator >= eoExtractYear && node.Operator <= eoExtractSecond) {
        EvaluateExtract(node, result);
      } else {
        EvaluateTextFunction(node, result);
      }
      return;
  }
}

// NULL is treated in three ways here. UPPER and LOWER copy the null flag of their argument;
// SUBSTRING, REPLACE and TRIM go through SetTextResult, which makes an empty text NULL; POS,
// OCCURS and LENGTH give NULL for a NULL text.
void TExpressionEvaluator::EvaluateTextFunction(const TExpToken& node, TExpToken& result) {
  switch (node.Operator) {
    case eoUpper:
    case eoLower: {
      ValueHolder value = EvaluateArgument(node, 0);
      // The case routines change the text in place, so they work on a copy.
      std::string text(ValueText(*value));
      if (node.Operator == eoUpper) {
        UpperCaseLocale(languageId_, sortId_, text);
      } else {
        LowerCaseLocale(languageId_, sortId_, text);
      }
      int32_t size = result.DataSize;
      SetValueText(result, text);
      if (size > result.DataSize) result.SetDataSize(size);
      result.IsNull = value->IsNull;
      return;
    }
    case eoSubstring: {
      ValueHolder text = EvaluateArgument(node, 0);
      ValueHolder start = EvaluateArgument(node, 1);
      std::optional<int64_t> length;
      // The length stays unset when there is no third argument, which Substring takes as "to the
      // end"; a length of 0 would give an empty text.
      if (node.GetArgument(2) != nullptr) length = IntegerValue(*EvaluateArgument(node, 2));
      SetTextResult(result, Substring(ValueText(*text), IntegerValue(*start), length));
      return;
    }
    case eoReplace: {
      // The text to change is the last argument; the search text and its replacement come before
      // it.
      ValueHolder text = EvaluateArgument(node, 2);
      std::string_view sub = ConstantText(node, 0);
      std::string_view replacement = ConstantText(node, 1);
      std::string replaced = StrReplaceAll(sub, replacement, ValueText(*text));
      SetTextResult(result, replaced);
      return;
    }
    case eoPos:
    case eoOccurs:
    case eoLength: {
      // LENGTH has the text as its first argument, while POS and OCCURS have the search text there
      // and the text second.
      ValueHolder text = EvaluateArgument(node, node.Operator == eoLength ? 0 : 1);
      if (text->IsNull) {
        SetNullValue(result);
        return;
      }
      std::string_view value = ValueText(*text);
      if (node.Operator == eoLength) {
        SetIntegerResult(result, static_cast<int64_t>(CharacterCount(value)));
      } else if (node.Operator == eoOccurs) {
        SetIntegerResult(result, static_cast<int64_t>(StrOccurrences(ConstantText(node, 0), value)));
      } else {
        // A byte position, told in characters as SUBSTRING counts them.
        size_t position = StrPosition(ConstantText(node, 0), value);
        // StrPosition is 1-based, with 0 for not found. For "b" in a two-byte character followed
        // by "ab" the byte position is 4; the 3 bytes before it are 2 characters, so the result is
        // 3.
        size_t before = position == 0 ? 0 : CharacterCount(value.substr(0, position - 1)) + 1;
        SetIntegerResult(result, static_cast<int64_t>(before));
      }
      return;
    }
    default: {  // TRIM LEADING, TRAILING, BOTH
      ValueHolder value = EvaluateArgument(node, 1);
      std::string text(ValueText(*value));
      std::string_view character = ConstantText(node, 0);
      // The test must come first, since character[0] needs at least one byte.
      if (!character.empty()) {
        if (node.Operator == eoTrimLeading) TrimCharLeft(text, character[0]);
        if (node.Operator == eoTrimTrailing) TrimCharRight(text, character[0]);
        if (node.Operator == eoTrimBoth) TrimChar(text, character[0]);
      }
      SetTextResult(result, text);
      return;
    }
  }
}

void TExpressionEvaluator::EvaluateExtract(const TExpToken& node, TExpToken& result) {
  ValueHolder value = EvaluateArgument(node, 0);
  // A NULL has no date parts, so it is answered before ExtractPart reads the stored bytes.
  if (value->IsNull) {
    SetNullValue(result);
    return;
  }
  SetIntegerResult(result, ExtractPart(node.Operator, *value));
}

// COALESCE takes the first argument that is not NULL and leaves the later ones unevaluated. IF and
// IFNULL choose between arguments 1 and 2. The chosen value goes through CastValue, because the
// alternatives may differ from the result in type, size or scale.
void TExpressionEvaluator::EvaluateConditional(const TExpToken& node, TExpToken& result) {
  if (node.Operator == eoCoalesce) {
    for (int32_t i = 0; i < node.ArgumentCount(); ++i) {
      ValueHolder value = EvaluateArgument(node, i);
      if (!value->IsNull) {
        CastValue(result, *value);
        return;
      }
    }
    SetNullValue(result);
    return;
  }
  ValueHolder condition = EvaluateArgument(node, 0);
  // IF takes argument 1 when its condition is neither NULL nor zero. IFNULL takes argument 1 when
  // argument 0 is NULL and argument 2 otherwise.
  bool first = node.Operator == eoIf ? !condition->IsNull && IntegerValue(*condition) != 0 : condition->IsNull != 0;
  // Only the chosen branch is evaluated, so an error the other one would raise does not occur.
  ValueHolder chosen = EvaluateArgument(node, first ? 1 : 2);
  CastValue(result, *chosen);
}

void TExpressionEvaluator::EvaluateNumberFunction(const TExpToken& node, TExpToken& result) {
  ValueHolder value = EvaluateArgument(node, 0);
  if (value->IsNull) {
    SetNullValue(result);
    return;
  }
  result.IsNull = 0;
  // ABS of a BCD value gives result the scale of its operand while the currency is stored; the
  // scale saved here is put back at the end.
  uint8_t scale = result.Scale;
  if (node.Operator == eoAbs) {
    switch (value->DataType) {
      case edtFloat: SetFloatValue(result, std::fabs(FloatValue(*value))); break;
      case edtBCD: {
        result.Scale = value->Scale;
        Currency currency = CurrencyValue(*value);
        SetCurrencyValue(result, currency < 0 ? NegateCurrency(currency) : currency);
        break;
      }
      case edtLargeInt: {
        int64_t v = IntegerValue(*value);
        SetIntegerValue(result, v < 0 ? NegateLargeInt(v) : v);
        break;
      }
      case edtWord: SetIntegerValue(result, IntegerValue(*value)); break;
      // The absolute value is taken in 64 bits, because that of -2147483648 does not fit in 32;
      // WrapToInteger then brings it into integer range.
      default: SetIntegerValue(result, WrapToInteger(std::llabs(IntegerValue(*value)))); break;
    }
  } else {
    const TExpToken* placesNode = node.GetArgument(1);
    // The number of places is read from the node without evaluating it, so it has to be a constant
    // by now; without one, ROUND goes to whole numbers.
    int places = placesNode != nullptr ? static_cast<int>(IntegerValue(*placesNode)) : 0;
    if (value->DataType == edtBCD) {
      SetCurrencyValue(result, RoundCurrency(places, CurrencyValue(*value)));
    } else {
      double rounded = RoundFloat(places, FloatValue(*value));
      // An infinity is reported as an overflow, a NaN as an invalid operation; neither is stored.
      if (!std::isfinite(rounded)) RaiseArithmeticError(std::isinf(rounded));
      SetFloatValue(result, rounded);
    }
  }
  result.Scale = scale;
}

void TExpressionEvaluator::EvaluateTableFunction(const TExpToken& node, TExpToken& result) {
  result.IsNull = 0;
  if (node.Operator == eoLastAutoInc || node.Operator == eoIdentCurrent) {
    // Without an owner or a source table there is no counter to ask, and the result is 0 rather
    // than NULL.
    int32_t value = owner_ != nullptr && node.SourceTable != nullptr ? owner_->LastAutoInc(node.SourceTable) : 0;
    SetIntegerValue(result, value);
    return;
  }
  ValueHolder search = EvaluateArgument(node, 0);
  ValueHolder column = EvaluateArgument(node, 1);
  // The evaluated column still carries the SourceTable and FieldNumber copied from its node, as
  // Evaluate clears only the tree links. They tell the owner which table and field to search;
  // without a table the answer is 0 or false.
  void* link = column->SourceTable;
  bool linked = owner_ != nullptr && link != nullptr;
  if (node.Operator == eoTextOccurs) {
    SetIntegerValue(result, linked ? owner_->TextOccurs(link, column->FieldNumber, ValueText(*search), *column) : 0);
  } else {
    bool found = linked && owner_->TextSearch(link, column->FieldNumber, ValueText(*search), *column);
    SetIntegerValue(result, found ? 0xFFFF : 0);  // true as a word with every bit set
  }
}

}  // namespace korvel
