// TDataQuery: the run of CREATE TABLE, ALTER TABLE, DROP TABLE, CREATE INDEX and
// DROP INDEX on the target cursor made at check time. Every name is looked up and
// every limit checked before the table is touched, so a refused statement leaves
// the table as it was.

#include <algorithm>

#include "engine/base/EngineErrors.h"
#include "engine/sql/DefinitionDescriptors.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TTableRestructureParams.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Closes the cursor a routine opened on every way out.
class TOpenedCursor {
 public:
  // If Open throws, the object was never constructed and its destructor does not run.
  explicit TOpenedCursor(TDataCursor& cursor) : cursor_(cursor) { cursor_.Open(); }
  ~TOpenedCursor() {
    if (cursor_.IsOpen()) cursor_.Close();
  }
  TOpenedCursor(const TOpenedCursor&) = delete;
  TOpenedCursor& operator=(const TOpenedCursor&) = delete;

 private:
  // Held by reference, so the cursor must outlive this object.
  TDataCursor& cursor_;
};

}  // namespace

// The index statements call this before they open the cursor, so that the exclusive setting
// applies to the opening. ALTER TABLE calls it after its definition has been read and the cursor
// closed again.
void TDataQuery::SetDefinitionCursorOptions() {
  ResultCursor->SetExclusive(true);
  ResultCursor->SetInMemory(InMemory != 0);
  ResultCursor->SetTemporary(false);
  ResultCursor->SetStatementResult(false);
}

// Copies the members as they stand. For ALTER TABLE, TakeTableOptions must already have filled in
// those the statement did not give, or their defaults would replace the table's settings.
void TDataQuery::FillDefinitionOptions(TTableCreateParams& params) const {
  params.LanguageId = LanguageId;
  params.SortId = SortId;
  params.RecordOrderPrimary = true;
  params.IncludeChars = IncludeChars;
  params.SpaceChars = SpaceChars;
  params.HasStopWords = StopWordsGiven != 0;
  if (StopWordsGiven) params.StopWords = StopWords;
  // The cast undoes the signed one in TakeTableOptions: 40000 becomes -25536 there and 40000 again
  // here.
  params.BlobBlockSize = static_cast<uint16_t>(BlobBlockSize);
  params.Description = Description;
  params.Password = Password;
  params.Encrypted = Encrypted != 0;
  params.UserMinor = static_cast<uint16_t>(UserMinorVersion);
  params.UserMajor = static_cast<uint16_t>(UserMajorVersion);
}

void TDataQuery::ExecuteCreateTable() {
  SetDefinitionCursorOptions();
  CollectIndexColumnNames(*this);
  CheckFieldLimit(CreateFields.size(), TargetTable);
  // The first index is the primary one, so three indexes mean two secondary ones. Without the test
  // for an empty list the unsigned subtraction would wrap round to a huge count.
  CheckIndexLimits(*this, CreateIndexes.empty() ? 0 : CreateIndexes.size() - 1);
  TTableCreateParams params;
  FillDefinitionOptions(params);
  for (size_t i = 0; i < CreateFields.size(); ++i) {
    // Field numbers count from 1, so the column at i = 0 becomes field 1.
    CreateFields[i]->Resolve(static_cast<int16_t>(i + 1));
    params.Fields.push_back(NewFieldDesc(*CreateFields[i], static_cast<uint16_t>(i + 1)));
  }
  // The fields must be complete by now, since the index descriptors are built against them. The
  // order of CreateIndexes decides the slots, with the first in slot 0.
  for (size_t i = 0; i < CreateIndexes.size(); ++i) params.Indexes[i] = IndexDesc(*CreateIndexes[i], params.Fields);
  params.SecondaryCount = static_cast<uint8_t>(CreateIndexes.empty() ? 0 : CreateIndexes.size() - 1);
  if (TextIndex) params.Indexes[kTextIndex] = TextIndexDesc(*TextIndex, params.Fields);
  // Tested last, so a faulty definition is refused even when IF NOT EXISTS would skip the
  // creation.
  if (IfNotExists && ResultDatabase->TableExists(ResultCursor->TableName(), InMemory != 0)) return;
  ResultCursor->CreateTable(params);
}

void TDataQuery::ExecuteCreateIndex() {
  SetDefinitionCursorOptions();
  CollectIndexColumnNames(*this);
  CheckIndexLimits(*this, 0);
  TOpenedCursor opened(*ResultCursor);
  TDataCursor& cursor = *ResultCursor;
  std::vector<TFieldDescriptor> fields;
  // Cursor positions count from 1, hence the inclusive upper bound.
  for (int position = 1; position <= cursor.GetFieldCount(); ++position) {
    fields.push_back(cursor.GetFieldDescByPosition(position));
  }
  const TCreateIndex& index = *CreateIndexes.front();
  const TIndexDescriptor descriptor = IndexDesc(index, fields);
  // The early return still closes the cursor, through the destructor of opened.
  if (IfNotExists && cursor.IndexExists(descriptor.Name)) return;
  cursor.AddIndex(descriptor, 0);
}

void TDataQuery::ExecuteDropTable() {
  SetDefinitionCursorOptions();
  // Without IF EXISTS a missing table is left for DeleteTable to deal with.
  if (IfExists && !ResultDatabase->TableExists(ResultCursor->TableName(), InMemory != 0)) return;
  ResultCursor->DeleteTable();
}

void TDataQuery::ExecuteDropIndex() {
  SetDefinitionCursorOptions();
  TOpenedCursor opened(*ResultCursor);
  TDataCursor& cursor = *ResultCursor;
  // PRIMARY stands for the primary index and is not looked up as a name. Under IF EXISTS, a table
  // whose primary index is plain record order counts as having none to drop.
  if (SameName(TargetIndex, "PRIMARY")) {
    if (IfExists && cursor.PrimaryIndexIsRecordOrder()) return;
    cursor.DeleteIndex("", true);
    return;
  }
  if (IfExists && !cursor.IndexExists(TargetIndex)) return;
  cursor.DeleteIndex(TargetIndex, true);
}


// Needs an open cursor. Overwrites the query's own members with the table's values wherever the
// statement was silent; encryption and password are taken together, since PasswordGiven speaks for
// both.
void TDataQuery::TakeTableOptions(TDataCursor& cursor) {
  if (!PasswordGiven) {
    Encrypted = cursor.IsEncrypted() ? 1 : 0;
    Password = cursor.GetPassword();
  }
  if (!LanguageGiven) LanguageId = cursor.GetLanguageId();
  if (!SortGiven) SortId = cursor.GetSortId();
  if (!BlobBlockSizeGiven) BlobBlockSize = static_cast<int16_t>(cursor.GetBlobBlockSize());
  if (!DescriptionGiven) Description = cursor.GetDescription();
  if (!UserMajorVersionGiven) UserMajorVersion = static_cast<int16_t>(cursor.GetUserMajorVersion());
  if (!UserMinorVersionGiven) UserMinorVersion = static_cast<int16_t>(cursor.GetUserMinorVersion());
}

namespace {

// Returns an index counting from 0 and raises for an unknown name, so callers can use the result
// without a test.
size_t FieldPosition(const std::vector<TFieldDescriptor>& fields, const std::string& name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (SameName(fields[i].Name, name)) return i;
  }
  RaiseSqlError("Column " + name + " not found");
}

// AT n counts from 1; none, or beyond the last field, is the end.
size_t TargetPosition(int16_t newPosition, size_t count) {
  // With three fields, AT 2 gives index 1, while AT 0 and AT 5 both give 3, the place after the
  // last field.
  if (newPosition < 1 || static_cast<size_t>(newPosition) > count) return count;
  return static_cast<size_t>(newPosition - 1);
}

// Changes are applied one by one, so each sees the names and positions left by those before it.
void ApplyColumnChange(TCreateField& change, std::vector<TFieldDescriptor>& fields, uint16_t& highestNumber,
                       std::string_view table) {
  change.Resolve(0);
  if (change.IsAdd) {
    CheckFieldLimit(fields.size() + 1, table);
    // A new column gets a number above the highest one read from the table: fields 1, 2 and 5 are
    // followed by 6. Dropping a column does not lower the counter, so its number is not given out
    // again.
    const TFieldDescriptor added = NewFieldDesc(change, ++highestNumber);
    fields.insert(fields.begin() + static_cast<ptrdiff_t>(TargetPosition(change.NewPosition, fields.size())), added);
    return;
  }
  const size_t at = FieldPosition(fields, change.ColumnName);
  if (change.IsDrop) {
    fields.erase(fields.begin() + static_cast<ptrdiff_t>(at));
    return;
  }
  // Starts from the existing descriptor, so whatever the change does not mention is kept.
  TFieldDescriptor field = fields[at];
  if (change.DataType != 0) CopyColumnType(change, field);
  if (!change.NewName.empty()) field.Name = CutText(change.NewName, 30);
  CopyColumnOptions(change, field, true);
  if (change.NewPosition == 0) {
    fields[at] = field;
    return;
  }
  // Removed before the target is worked out, so that the position counts among the remaining
  // fields. Moving B to AT 3 in A, B, C, D leaves A, C, D, and inserting at index 2 gives A, C, B,
  // D.
  fields.erase(fields.begin() + static_cast<ptrdiff_t>(at));
  fields.insert(fields.begin() + static_cast<ptrdiff_t>(TargetPosition(change.NewPosition, fields.size())), field);
}

// Works through the entries in order: a drop clears the slot and lets a later ADD fill it, while
// ADD over a primary key that is still there is refused. An entry marked neither way replaces the
// key.
void ApplyPrimaryKeyChanges(const TDataQuery& query, TTableCreateParams& params) {
  bool dropped = false;
  for (const auto& index : query.CreateIndexes) {
    if (index->IsDrop) {
      params.Indexes[kPrimaryIndex] = TIndexDescriptor{};
      dropped = true;
      continue;
    }
    if (index->IsAdd && !dropped && params.Indexes[kPrimaryIndex].FieldCount > 0) {
      RaiseSqlError("Cannot REDEFINE the primary key using the ADD keyword");
    }
    params.Indexes[kPrimaryIndex] = IndexDesc(*index, params.Fields);
  }
}

}  // namespace

void TDataQuery::ReadAlteredDefinition(TTableRestructureParams& restructure) {
  TDataCursor& cursor = *ResultCursor;
  // Set before the cursor is opened, so that an opening that needs a password can ask the
  // statement for it.
  cursor.SetPasswordHandler(Statement, [](void* owner, TDataCursor&) {
    return static_cast<TQueryStatement*>(owner)->CallPasswordHandler();
  });
  CollectIndexColumnNames(*this);
  // Closes the cursor when this method returns, before ExecuteAlterTable changes its options and
  // restructures the table.
  TOpenedCursor opened(cursor);
  TakeTableOptions(cursor);
  TTableCreateParams& params = restructure.Definition;
  uint16_t highestNumber = 0;
  for (int position = 1; position <= cursor.GetFieldCount(); ++position) {
    params.Fields.push_back(cursor.GetFieldDescByPosition(position));
    highestNumber = std::max(highestNumber, params.Fields.back().FieldNo);
  }
  // Must precede the index work below, because new index descriptors are built against the changed
  // fields.
  for (auto& change : CreateFields) ApplyColumnChange(*change, params.Fields, highestNumber, TargetTable);
  params.SecondaryCount = cursor.GetSecondaryIndexCount();
  // Slot 0 is the primary index, so a table with two secondary indexes fills slots 0, 1 and 2. The
  // text index has its own slot and is copied separately.
  for (int number = 0; number <= params.SecondaryCount; ++number) params.Indexes[number] = cursor.GetIndexDesc(number);
  ApplyPrimaryKeyChanges(*this, params);
  CheckIndexLimits(*this, params.SecondaryCount);
  params.Indexes[kTextIndex] = cursor.GetIndexDesc(kTextIndex);
  if (TextIndex) params.Indexes[kTextIndex] = TextIndexDesc(*TextIndex, params.Fields);
}

void TDataQuery::ExecuteAlterTable() {
  TTableRestructureParams restructure;
  ReadAlteredDefinition(restructure);
  FillDefinitionOptions(restructure.Definition);
  // FillDefinitionOptions has just copied the query's character sets; without a stop word clause
  // they are replaced by empty ones.
  if (!StopWordsGiven) {
    restructure.Definition.IncludeChars = CharSet256{};
    restructure.Definition.SpaceChars = CharSet256{};
  }
  restructure.LastAutoInc = static_cast<int32_t>(NewLastAutoInc);
  restructure.NoBackup = NoBackup != 0;
  SetDefinitionCursorOptions();
  ResultCursor->RestructureTable(restructure);
}

}  // namespace korvel
