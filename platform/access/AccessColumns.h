#pragma once
// The columns of a query's result as fields see them, and the values of its rows as
// read. A column's field type follows its declared type (varchar(n) a wide string of
// n characters, TEXT a memo, image a blob, decimal(p,s) a BCD of precision p and s
// decimals, INT IDENTITY an identity); a computed column has no declared type and
// takes its type from the values it holds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TFieldType.h"

namespace platform::access {

// One value as SQLite gave it. A blob of an editable query is read only when asked.
struct AccessCellView;
struct AccessCell {
  enum Kind : uint8_t { Null, Integer, Real, Text, Blob, BlobNotRead } kind = Null;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;

  AccessCellView View() const;
};

// A value where it is kept (a row of a result, a value being written): its bytes are
// valid while the value they are seen in stays.
struct AccessCellView {
  AccessCell::Kind kind = AccessCell::Null;
  int64_t integer = 0;
  double real = 0;
  std::string_view bytes;
};

inline AccessCellView AccessCell::View() const { return {kind, integer, real, bytes}; }

class AccessRowStore;
class SqliteStatement;

// How SQLite stores a value written to a column, by the column's declared type.
enum class StorageAffinity : uint8_t { Integer, Text, None, Real, Numeric };
StorageAffinity AffinityOfDeclaredType(std::string_view declared);

struct AccessColumn {
  std::string name;
  std::string declaredType;  // as the table declares it, "" for a computed column
  std::string originTable, originColumn;
  TFieldType type = ftUnknown;
  int size = 0;
  int precision = 0;
  bool identity = false;
  bool writable = false;  // a column of the live query's table, not an identity
  StorageAffinity affinity = StorageAffinity::None;  // of declaredType
};

// The type, size and precision of a declared type; false when it says nothing known.
bool ShapeFromDeclaredType(std::string_view declared, AccessColumn& column);
// The first `count` result columns of a statement: their names, where they are read
// from and the shape their declared types give (ftUnknown for a computed column or a
// type that says nothing known, to be shaped by its values).
void ReadStatementColumns(const SqliteStatement& statement, int count, std::vector<AccessColumn>& columns);
// The shape of a computed column from its values (column `index` of the rows).
void ShapeFromValues(const AccessRowStore& rows, size_t index, AccessColumn& column);

// The stored form (as TField reads it) of a value in a column of this shape; false
// for a null. `out` holds FieldDataSize(type, size) bytes.
bool CellToStored(const AccessCellView& cell, const AccessColumn& column, uint8_t* out);

// A text's length in GBK characters.
size_t GbkCharacterCount(std::string_view text);

}  // namespace platform::access
