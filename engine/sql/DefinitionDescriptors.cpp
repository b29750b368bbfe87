/*
 * Builds field and index descriptors from parsed column and index definitions, and checks the
 * limits that the descriptors impose. CollectIndexColumnNames has to run before CheckIndexLimits,
 * which counts the collected names, and that check before IndexDesc or TextIndexDesc, which fill
 * the key array relying on it. Key columns are stored as field numbers looked up by name, so the
 * field list must already carry its final names and numbers.
 */
#include "engine/sql/DefinitionDescriptors.h"

#include "engine/base/EngineErrors.h"
#include "engine/base/FieldTypes.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

constexpr size_t kMaxFields = 1024;
constexpr size_t kMaxNameLength = 30;
constexpr size_t kMaxDescriptionLength = 50;
constexpr size_t kMaxValueTextLength = 50;

// The key keeps the order in which the columns were written. An unknown column raises an error,
// with the suffix completing its text, as in: Invalid field name 'Town' specified for index
// 'ByCity'.
void FillKeyFields(const TCreateIndex& index, const std::vector<TFieldDescriptor>& fields,
                   TIndexDescriptor& descriptor, const std::string& unknownSuffix) {
  // The narrowing to uint8_t and the writes by position below both count on CheckIndexLimits
  // having bounded the number of columns.
  descriptor.FieldCount = static_cast<uint8_t>(index.ColumnNames.size());
  for (size_t i = 0; i < index.ColumnNames.size(); ++i) {
    const uint16_t number = FieldNumberIn(fields, index.ColumnNames[i]);
    if (number == 0) RaiseSqlError("Invalid field name '" + index.ColumnNames[i] + "'" + unknownSuffix);
    descriptor.FieldNumbers[i] = number;
  }
}

}  // namespace

// The limit counts bytes, not characters: 30 leaves room for 30 ASCII letters or 15 two-byte GBK
// characters.
std::string CutText(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The second byte of a GBK character can equal an ASCII letter, so folding case byte by byte could
// take two different characters for the same one.
bool SameName(std::string_view a, std::string_view b) { return platform::GbkSameTextIgnoreAsciiCase(a, b); }

void CollectIndexColumnNames(TDataQuery& query) {
  for (auto& index : query.CreateIndexes) index->CollectColumnNames();
  if (query.TextIndex) query.TextIndex->CollectColumnNames();
}

// The limit itself is allowed: 1024 fields pass, 1025 raise the error.
void CheckFieldLimit(size_t count, std::string_view table) {
  if (count > kMaxFields) RaiseTableError(KORVEL_FLDLIMIT, table);
}

void CheckIndexLimits(const TDataQuery& query, size_t secondaryCount) {
  if (secondaryCount > kMaxSecondaryIndexes) RaiseTableError(KORVEL_INDEXLIMIT, query.TargetTable);
  for (const auto& index : query.CreateIndexes) {
    if (index->ColumnNames.size() > kMaxIndexKeyFields) RaiseIndexError(KORVEL_INDEXLIMIT, query.TargetTable, index->IndexName);
  }
  // The text index is held apart from CreateIndexes, so the loop above does not reach it.
  if (query.TextIndex && query.TextIndex->ColumnNames.size() > kMaxIndexKeyFields) {
    RaiseIndexError(KORVEL_INDEXLIMIT, query.TargetTable, std::string(kTextIndexName));
  }
}

// The definition's settings that a REDEFINE takes only where they were written.
void CopyColumnOptions(const TCreateField& field, TFieldDescriptor& descriptor, bool onlyGiven) {
  // With onlyGiven false the definition's value is copied even if it was not written; with true an
  // unwritten setting leaves the descriptor's present value alone.
  if (!onlyGiven || field.DescriptionGiven) descriptor.Description = CutText(field.Description, kMaxDescriptionLength);
  if (!onlyGiven || field.RequiredGiven) descriptor.Required = field.Required;
  if (!onlyGiven || field.CharCaseGiven) descriptor.CharCase = field.CharCase;
  if (!onlyGiven || field.DefaultValueGiven) descriptor.DefaultValue = CutText(field.DefaultValue, kMaxValueTextLength);
  if (!onlyGiven || field.MinValueGiven) descriptor.MinValue = CutText(field.MinValue, kMaxValueTextLength);
  if (!onlyGiven || field.MaxValueGiven) descriptor.MaxValue = CutText(field.MaxValue, kMaxValueTextLength);
  // Reset even when onlyGiven is true, so a redefined column does not stay computed.
  descriptor.Computed = 0;
}

void CopyColumnType(const TCreateField& field, TFieldDescriptor& descriptor) {
  descriptor.FieldType = field.DataType;
  descriptor.SubType = field.SubType;
  // Cleared first because the descriptor may already describe a column: a string of size 20 that
  // becomes an integer must not keep the 20.
  descriptor.Size = 0;
  descriptor.Scale = 0;
  if (field.DataType == edtString || field.DataType == edtBytes || field.DataType == edtBytes2) {
    descriptor.Size = field.Size;
  }
  if (field.DataType == edtBCD) descriptor.Scale = field.Scale;
}

TFieldDescriptor NewFieldDesc(const TCreateField& field, uint16_t number) {
  TFieldDescriptor descriptor;
  descriptor.FieldNo = number;
  descriptor.Name = CutText(field.ColumnName, kMaxNameLength);
  CopyColumnType(field, descriptor);
  // A fresh descriptor has no earlier settings to preserve, so everything is taken.
  CopyColumnOptions(field, descriptor, false);
  return descriptor;
}

// Gives the field's own FieldNo, not its position in the vector, and the first match wins. Since 0
// means not found, real fields must be numbered from 1.
uint16_t FieldNumberIn(const std::vector<TFieldDescriptor>& fields, std::string_view name) {
  for (const TFieldDescriptor& field : fields) {
    if (SameName(field.Name, name)) return field.FieldNo;
  }
  return 0;
}

TIndexDescriptor IndexDesc(const TCreateIndex& index, const std::vector<TFieldDescriptor>& fields) {
  TIndexDescriptor descriptor;
  descriptor.Name = CutText(index.IndexName, kMaxNameLength);
  descriptor.Unique = index.Unique != 0;
  descriptor.Descending = index.Descending != 0;
  descriptor.CaseInsensitive = index.NoCase != 0;
  descriptor.Compression = index.Compression;
  FillKeyFields(index, fields, descriptor, " specified for index '" + index.IndexName + "'");
  return descriptor;
}

// Uniqueness, direction and case handling stay at the descriptor's defaults, whatever the
// definition holds; name and compression are fixed too.
TIndexDescriptor TextIndexDesc(const TCreateIndex& index, const std::vector<TFieldDescriptor>& fields) {
  TIndexDescriptor descriptor;
  descriptor.Name = std::string(kTextIndexName);
  descriptor.Compression = icFull;
  FillKeyFields(index, fields, descriptor, " specified for text index");
  return descriptor;
}

}  // namespace korvel
