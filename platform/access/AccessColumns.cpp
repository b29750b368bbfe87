/*
 * Gives the columns of a SQLite result their field types and turns cells into the bytes fields
 * read. ReadStatementColumns shapes a column from its declared type, and one left as ftUnknown can
 * be shaped by ShapeFromValues from the rows. CellToStored goes by the resulting type and size, so
 * a column has to be shaped before its cells are stored. SQLite lets a cell hold another kind of
 * value than its column declares, which is why small converters first bring a cell to text, a
 * double or a whole number.
 */
#include "platform/access/AccessColumns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/access/AccessError.h"
#include "platform/access/AccessRowStore.h"
#include "platform/access/SqliteStatement.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/StoredForm.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "platform/text/PackedDecimal.h"

namespace platform::access {
namespace {

// substr stops at the end of s, so an s shorter than the prefix compares unequal instead of
// throwing.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The widest text column the layer makes (Jet's own limit): a file from elsewhere may
// declare any width, and a wider text is read as a memo, as a computed column's is.
constexpr int kWidestTextColumn = 255;
// Numbers in brackets stop growing here: every width and precision the layer knows is
// far below it, and a longer run of digits would overflow.
constexpr int kBracketNumberCeiling = 1'000'000'000;

// The numbers in the brackets of a declared type: "decimal(5,1)" gives 5 and 1.
std::vector<int> BracketNumbers(std::string_view declared) {
  std::vector<int> numbers;
  const size_t open = declared.find('(');
  if (open == std::string_view::npos) return numbers;
  // -1 means no digit since the bracket or the last comma, which tells "()" (no numbers) from
  // "(0)" (a single zero).
  int value = -1;
  for (size_t i = open + 1; i < declared.size() && declared[i] != ')'; ++i) {
    if (declared[i] >= '0' && declared[i] <= '9') {
      const int digit = declared[i] - '0';
      // The ceiling is tested before multiplying, so the product cannot overflow, and a value that
      // reached it stays there. "255" grows as 2, 25, 255.
      value = value < 0 ? digit : value > (kBracketNumberCeiling - digit) / 10 ? kBracketNumberCeiling : value * 10 + digit;
    } else if (declared[i] == ',') {
      // An empty place before a comma counts as 0, so "(,2)" gives 0 and 2 and the second number
      // keeps its index.
      numbers.push_back(std::max(value, 0));
      value = -1;
    }
  }
  if (value >= 0) numbers.push_back(value);
  return numbers;
}

std::string CellText(const AccessCellView& cell) {
  switch (cell.kind) {
    case AccessCell::Integer: return std::to_string(cell.integer);
    case AccessCell::Real: return FloatToText(cell.real);
    default: return std::string(cell.bytes);
  }
}

double CellNumber(const AccessCellView& cell) {
  if (cell.kind == AccessCell::Integer) return static_cast<double>(cell.integer);
  if (cell.kind == AccessCell::Real) return cell.real;
  // A text that does not read as a number counts as 0 rather than failing.
  return TextToFloat(std::string(TrimText(cell.bytes))).value_or(0.0);
}

int64_t CellWhole(const AccessCellView& cell) {
  if (cell.kind == AccessCell::Integer) return cell.integer;
  return static_cast<int64_t>(std::llround(CellNumber(cell)));
}

// The amount of a decimal column's value in ten-thousandths, as its field holds it. A
// value past what the field can hold (about 9.2e14) is refused by the column's name and
// the value, instead of being shown as another figure.
int64_t CellAmount(const AccessCellView& cell, const AccessColumn& column) {
  const double amount = CellNumber(cell);
  const double scaled = std::round(amount * 10000.0);
  // The bound is 2^63, one past the largest int64_t. It is tested before the cast because casting
  // a double out of range is undefined; a NaN fails the comparison too and is refused.
  if (std::fabs(scaled) < 9.2233720368547758e18) return static_cast<int64_t>(scaled);
  LayerFault fault;
  fault.kind = FaultKind::NotANumber;
  fault.table = column.originTable;
  fault.field = column.originColumn.empty() ? column.name : column.originColumn;
  fault.value = FloatToText(amount);
  fault.detail = "'" + fault.value + "' is not a valid BCD value";
  const std::string message = fault.detail;
  RaiseAccessFault(std::move(fault), message);
}

}  // namespace

size_t GbkCharacterCount(std::string_view text) {
  size_t count = 0;
  // A two-byte character followed by "a" is three bytes but counts as 2; a byte that starts no
  // pair counts as one character.
  for (size_t i = 0; i < text.size(); ++count)
    i += IsGbkLeadPairAt(text, i) ? 2 : 1;
  return count;
}

// SQLite's rules for a column's affinity from its declared type.
StorageAffinity AffinityOfDeclaredType(std::string_view declared) {
  const std::string upper = GbkUpperAscii(declared);
  const auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
  // The first match wins, so the order of these tests is part of the rule. "varchar(20)" gives
  // Text, while "datetime", "decimal(5,1)" and "image" match nothing and end as Numeric.
  if (has("INT")) return StorageAffinity::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return StorageAffinity::Text;
  if (has("BLOB") || upper.empty()) return StorageAffinity::None;
  if (has("REAL") || has("FLOA") || has("DOUB")) return StorageAffinity::Real;
  return StorageAffinity::Numeric;
}

// Types are told by how they begin, so longer names have to be tested before the shorter ones they
// start with. When false is returned the column has not been touched.
bool ShapeFromDeclaredType(std::string_view declared, AccessColumn& column) {
  const std::string upper = GbkUpperAscii(TrimText(declared));
  const std::vector<int> numbers = BracketNumbers(upper);
  auto first = [&](int fallback) { return numbers.empty() ? fallback : numbers[0]; };
  // Looked for anywhere in the text and before the rest, because "INT IDENTITY" would otherwise
  // pass as a plain integer.
  if (upper.find("IDENTITY") != std::string::npos) {
    column.type = ftAutoInc;
    column.identity = true;
  } else if (StartsWith(upper, "VARCHAR") || StartsWith(upper, "NVARCHAR") || StartsWith(upper, "CHAR") ||
             StartsWith(upper, "NCHAR") || ((StartsWith(upper, "TEXT") || StartsWith(upper, "CHARACTER")) && !numbers.empty())) {
    // "varchar(50)" gives a size of 50 and a bare "varchar" 255, while "varchar(300)" becomes a
    // memo with size 0.
    column.size = first(kWidestTextColumn);
    column.type = column.size > kWidestTextColumn ? ftMemo : ftWideString;
    if (column.type == ftMemo) column.size = 0;
  } else if (StartsWith(upper, "TEXT") || StartsWith(upper, "MEMO") || StartsWith(upper, "LONGTEXT") ||
             StartsWith(upper, "NTEXT")) {
    // Only a TEXT without a number gets here; "text(50)" was taken as a sized string above.
    column.type = ftMemo;
  } else if (StartsWith(upper, "IMAGE") || StartsWith(upper, "LONGBINARY") || StartsWith(upper, "OLEOBJECT") ||
             StartsWith(upper, "BLOB") || StartsWith(upper, "BINARY") || StartsWith(upper, "VARBINARY")) {
    column.type = ftBlob;
  } else if (StartsWith(upper, "SMALLINT") || StartsWith(upper, "SHORT") || StartsWith(upper, "BYTE") ||
             StartsWith(upper, "TINYINT")) {
    column.type = ftSmallint;
  } else if (StartsWith(upper, "INT") || StartsWith(upper, "LONG")) {
    // LONGTEXT and LONGBINARY were caught by earlier branches; placed before them, this test would
    // make them integers.
    column.type = ftInteger;
  } else if (StartsWith(upper, "DECIMAL") || StartsWith(upper, "NUMERIC")) {
    column.type = ftBCD;
    // "decimal(5,1)" gives precision 5 and size 1, the size being the decimals here; a bare
    // "decimal" gives 18 and 0.
    column.precision = first(18);
    column.size = numbers.size() > 1 ? numbers[1] : 0;
  } else if (StartsWith(upper, "FLOAT") || StartsWith(upper, "DOUBLE") || StartsWith(upper, "REAL") ||
             StartsWith(upper, "SINGLE")) {
    column.type = ftFloat;
  } else if (StartsWith(upper, "MONEY") || StartsWith(upper, "CURRENCY")) {
    column.type = ftCurrency;
  } else if (StartsWith(upper, "DATE") || StartsWith(upper, "TIME")) {
    column.type = ftDateTime;
  } else if (StartsWith(upper, "BIT") || StartsWith(upper, "YESNO") || StartsWith(upper, "LOGICAL")) {
    column.type = ftBoolean;
  } else {
    return false;
  }
  return true;
}

void ReadStatementColumns(const SqliteStatement& statement, int count, std::vector<AccessColumn>& columns) {
  columns.clear();
  for (int i = 0; i < count; ++i) {
    AccessColumn column;
    column.name = statement.ColumnName(i);
    const char* declared = statement.ColumnDeclaredType(i);
    const char* table = statement.ColumnTable(i);
    const char* origin = statement.ColumnOrigin(i);
    // SQLite gives null for these on an expression, and a std::string cannot be made from a null
    // pointer.
    column.declaredType = declared ? declared : "";
    column.originTable = table ? table : "";
    column.originColumn = origin ? origin : "";
    column.affinity = AffinityOfDeclaredType(column.declaredType);
    if (!declared || !ShapeFromDeclaredType(declared, column)) column.type = ftUnknown;
    columns.push_back(std::move(column));
  }
}

// One pass notes which kinds occur, then the most demanding wins: blob, text, real, whole number.
// Nulls set no mark, so rows holding nothing but nulls give ftInteger.
void ShapeFromValues(const AccessRowStore& rows, size_t index, AccessColumn& column) {
  bool anyText = false, anyReal = false, anyBlob = false, wide = false;
  size_t longest = 0;
  for (size_t row = 0; row < rows.Count(); ++row) {
    const AccessCellView cell = rows.Cell(row, index);
    if (cell.kind == AccessCell::Text) {
      anyText = true;
      longest = std::max(longest, GbkCharacterCount(cell.bytes));
    }
    anyReal |= cell.kind == AccessCell::Real;
    anyBlob |= cell.kind == AccessCell::Blob || cell.kind == AccessCell::BlobNotRead;
    // A single value beyond 32 bits, such as 3000000000, makes the whole column ftLargeint.
    if (cell.kind == AccessCell::Integer && (cell.integer > INT32_MAX || cell.integer < INT32_MIN)) wide = true;
  }
  if (anyBlob) {
    column.type = ftBlob;
  } else if (anyText || (!anyReal && rows.Empty())) {
    column.type = longest > kWidestTextColumn ? ftMemo : ftWideString;
    // The length is in characters, not bytes, and at least 1, so a column of empty texts still has
    // a width.
    column.size = column.type == ftMemo ? 0 : static_cast<int>(std::max<size_t>(longest, 1));
    // Without rows there is nothing to measure, so the column gets the full width.
    if (rows.Empty()) column.size = kWidestTextColumn;
  } else if (anyReal) {
    column.type = ftFloat;
  } else {
    column.type = wide ? ftLargeint : ftInteger;
  }
}

// For a null it returns before writing, so `out` keeps what it held. A decimal too large for its
// field throws out of here.
bool CellToStored(const AccessCellView& cell, const AccessColumn& column, uint8_t* out) {
  if (cell.kind == AccessCell::Null) return false;
  switch (column.type) {
    case ftString:
    case ftFixedChar:
    case ftWideString: {
      // Declared at this level because `text` may point into it until the copy below is done.
      std::string converted;
      const bool asStored = cell.kind == AccessCell::Text || cell.kind == AccessCell::Blob;
      if (!asStored) converted = CellText(cell);
      const std::string_view text = asStored ? cell.bytes : std::string_view(converted);
      // One byte of the field is kept back for the closing zero.
      const size_t room = static_cast<size_t>(FieldDataSize(column.type, column.size) - 1);
      // A text that fits is kept whole; a longer one is cut before the first
      // character that would not fit.
      size_t keep = text.size() <= room ? text.size() : 0;
      // With room for 3 bytes, a text of two two-byte characters keeps 2: the second would end at
      // byte 4, and half a character is never stored.
      while (keep < text.size()) {
        const size_t width = IsGbkLeadPairAt(text, keep) ? 2 : 1;
        if (keep + width > room) break;
        keep += width;
      }
      std::memcpy(out, text.data(), keep);
      out[keep] = 0;
      return true;
    }
    case ftSmallint:
    case ftBoolean: StoreStored(out, static_cast<int16_t>(column.type == ftBoolean ? CellWhole(cell) != 0 : CellWhole(cell))); return true;
    case ftInteger:
    case ftAutoInc: StoreStored(out, static_cast<int32_t>(CellWhole(cell))); return true;
    case ftLargeint: StoreStored(out, CellWhole(cell)); return true;
    case ftFloat:
    case ftCurrency: StoreStored(out, CellNumber(cell)); return true;
    // 12.5 is passed on as 125000 ten-thousandths, with column.size as the number of decimals.
    case ftBCD: CurrencyToBCD(column.size, CellAmount(cell, column), out); return true;
    case ftDateTime:
      // A text is parsed as a date; other kinds are taken as the date's numeric value.
      if (cell.kind == AccessCell::Text)
        StoreStored(out, DateTimeToTimeStamp(TextToDateTime(cell.bytes)));
      else
        StoreStored(out, DateTimeToTimeStamp(CellNumber(cell)));
      return true;
    default: return true;  // blobs: only the null mark is in the record
  }
}

}  // namespace platform::access
