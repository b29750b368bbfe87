/*
 * Carries a dataset field's value towards SQLite in two steps: the field becomes a cell with one
 * storage kind, and a cell is bound to a statement parameter by its kind.
 */
#include "platform/access/PostedCell.h"

#include "platform/access/SqliteStatement.h"
#include "platform/dataset/TField.h"

namespace platform::access {

AccessCell PostedCell(const TField& field) {
  AccessCell cell;
  // Null is settled before any typed read, and the cell goes back as constructed.
  if (field.IsNull()) return cell;
  const auto whole = [&cell](int64_t number) {
    cell.kind = AccessCell::Integer;
    cell.integer = number;
    return cell;
  };
  const auto real = [&cell](double number) {
    cell.kind = AccessCell::Real;
    cell.real = number;
    return cell;
  };
  switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return whole(field.AsLargeInt());
    case ftBoolean: return whole(field.AsBoolean() ? 1 : 0);
    case ftFloat:
    case ftCurrency: return real(field.AsFloat());
    case ftBCD: {
      // A decimal is held in ten-thousandths; a whole one is written as a whole number.
      const int64_t currency = field.AsCurrency();
      // 120000 leaves no remainder and becomes the integer 12; 125000 leaves 5000 and becomes the
      // real 12.5.
      if (currency % 10000 == 0) return whole(currency / 10000);
      return real(static_cast<double>(currency) / 10000.0);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: return real(field.AsDateTime());
    // Types not listed above are written as their text.
    default:
      cell.kind = AccessCell::Text;
      cell.bytes = field.AsString();
      return cell;
  }
}

void BindKeptCell(SqliteStatement& statement, int index, const AccessCellView& cell) {
  switch (cell.kind) {
    case AccessCell::Integer: return statement.BindInteger(index, cell.integer);
    case AccessCell::Real: return statement.BindDouble(index, cell.real);
    case AccessCell::Text: return statement.BindText(index, cell.bytes, SqliteStatement::kBytesKept);
    case AccessCell::Blob: return statement.BindBlob(index, cell.bytes, SqliteStatement::kBytesKept);
    // Null is bound explicitly because SQLite keeps a parameter's earlier value when a statement
    // is reset.
    default: return statement.BindNull(index);
  }
}

}  // namespace platform::access
