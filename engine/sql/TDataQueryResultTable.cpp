// TDataQuery: where a SELECT's result goes: a result table (temporary unless INTO
// names it) laid out from the result columns, or the live source cursor with the
// result columns as its fields.

#include <algorithm>

#include "engine/base/EnginePaths.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/FieldKeys.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/TableFileNames.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Decides where a SELECT's rows are kept and which fields they have. For a materialised result,
// CreateResultCursor picks the database and table name, then CreateResultTable builds the field
// descriptors, creates the table and opens it through that same cursor. For a live result,
// SetLiveFieldDescs instead puts the result columns over the source cursor, with expressions as
// computed fields. Both start a plain column from its source field's descriptor, and both cut
// field names to this limit.
constexpr size_t kMaxResultFieldName = 30;

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Up to and including the last "\" or ":".
size_t FolderLength(std::string_view name) {
  size_t end = 0;
  for (size_t at = 0; at < name.size();) {
    // The second byte of a GBK character can have the same value as a backslash, so a pair is
    // stepped over whole and never taken for a separator.
    const size_t width = platform::IsGbkLeadPairAt(name, at) ? 2 : 1;
    // For "C:\data\t1" the end moves to 2, 3 and then 8, so the first 8 bytes are the folder and
    // "t1" is the table. A name without a separator gives 0.
    if (width == 1 && (name[at] == '\\' || name[at] == ':')) end = at + 1;
    at += width;
  }
  return end;
}

// The descriptor of a plain column: the source field's, with its origin.
TFieldDescriptor SourceFieldDesc(const TResultField& field) {
  const TSourceTable& table = *field.SourceTable;
  TFieldDescriptor descriptor = table.Cursor->GetTableFieldDesc(field.SourceFieldNumber);
  descriptor.OriginName = Cut(table.TableName + "." + descriptor.Name, kMaxOriginLength);
  descriptor.OriginDatabase = Cut(table.Cursor->Directory().Folder(), kMaxOriginLength);
  return descriptor;
}

void LayOutPhysically(TFieldDescriptor& descriptor) {
  // The physical size follows from the other properties, so this must run after type and size are
  // final.
  FieldKeyShape shape = descriptor.KeyShape();
  SetFieldPhysicalSize(shape);
  descriptor.PhysicalSize = shape.physicalSize;
  descriptor.PhysicalScale = descriptor.Scale;
}

bool IsSizedText(uint8_t type) { return type == edtString || type == edtBytes || type == edtBytes2; }

}  // namespace

void TDataQuery::CreateResultCursor() {
  TDataSession& session = Statement->Database->Session();
  // FolderLength knows only backslashes and colons, so without this conversion a name with forward
  // slashes counts as having no folder.
  std::string name = IsRelease324() ? ForwardSlashesToBackslashes(TargetTable) : TargetTable;
  std::string tableName;
  // Tested before the name is: an in-memory result never looks for a folder in it.
  if (InMemory) {
    ResultDatabase = session.OpenDirectory("Memory", "", false);
    tableName = name.empty() ? RemoveFileExt(ResultDatabase->NewTempTableName(true), kDataFileExt) : name;
  } else if (name.empty()) {
    ResultDatabase = session.OpenDirectory("", session.GetPrivateDir(), false);
    tableName = RemoveFileExt(ResultDatabase->NewTempTableName(false), kDataFileExt);
  } else if (const size_t folder = FolderLength(name); folder > 0) {
    ResultDatabase = session.OpenDirectory("", name.substr(0, folder), false);
    tableName = RemoveFileExt(name.substr(folder), kDataFileExt);
  } else {
    ResultDatabase = session.OpenDirectory(Statement->Database->DatabaseName(), Statement->Database->Folder(), false);
    // A bare INTO name lands in the statement's own database, not in the private directory where
    // unnamed results go.
    tableName = name;
  }
  // Nothing is created or opened yet; CreateResultTable does both and needs the cursor named here.
  ResultCursor = new TDataCursor(*ResultDatabase);
  ResultCursor->SetTableName(tableName);
}

void TDataQuery::CreateResultTable() {
  TTableCreateParams params;
  params.LanguageId = LanguageId;
  params.SortId = SortId;
  params.Overwrite = true;
  params.RecordOrderPrimary = true;
  params.BlobBlockSize = static_cast<uint16_t>(BlobBlockSize);
  params.Description = Description;
  params.UserMajor = static_cast<uint16_t>(UserMajorVersion);
  params.UserMinor = static_cast<uint16_t>(UserMinorVersion);
  params.Encrypted = Encrypted != 0;
  params.Password = Password;
  std::vector<TFieldDescriptor> hidden;
  for (size_t i = 0; i < ResultFields.size(); ++i) {
    TResultField& field = *ResultFields[i];
    TFieldDescriptor descriptor;
    // Aggregates are typed like expressions, by the result type worked out for them, since that
    // can differ from the source field's type.
    if (!field.IsExpression && field.AggregateKind == rakNone) {
      descriptor = SourceFieldDesc(field);
    } else {
      descriptor.FieldType = field.ResultType;
      descriptor.SubType = field.ResultSubType;
      if (field.ResultType == edtString) descriptor.Size = std::min<uint8_t>(field.ResultSize, 250);
      if (field.ResultType == edtBytes || field.ResultType == edtBytes2) descriptor.Size = field.ResultSize;
      if (field.ResultType == edtBCD) descriptor.Scale = field.ResultScale;
    }
    // A UNION part's longer values must not be cut: texts take the largest size of
    // the chain.
    if (IsSizedText(descriptor.FieldType)) {
      // Columns are matched by position, and only parts whose result is already open can widen
      // one. With sizes 10 here, 20 and 15 in the parts, the field gets 20.
      for (const TDataQuery* part = UnionChild; part != nullptr; part = part->UnionChild) {
        if (i < part->ResultFields.size() && part->ResultCursor != nullptr && part->ResultCursor->IsOpen()) {
          const TFieldDescriptor& theirs = part->ResultCursor->GetFieldDesc(static_cast<int>(i + 1));
          descriptor.Size = std::max(descriptor.Size, theirs.Size);
        }
      }
    }
    // The result keeps the source's numbers as plain values and must not number its own rows.
    if (descriptor.IsAutoIncrement()) descriptor.SubType = 0;
    descriptor.FieldNo = static_cast<uint16_t>(field.ResultFieldNumber);
    descriptor.Name = Cut(field.DisplayName, kMaxResultFieldName);
    // A plain column's descriptor brings the source's rules along. The result holds copied values,
    // so computation, case, required, limits and default are dropped; otherwise they would be
    // applied to the copies.
    descriptor.Computed = 0;
    descriptor.ExpressionHandle = 0;
    descriptor.CharCase = 0;
    descriptor.Required = 0;
    descriptor.MinValue.clear();
    descriptor.MaxValue.clear();
    descriptor.DefaultValue.clear();
    descriptor.Description.clear();
    params.Fields.push_back(descriptor);
  }
  // Each AVG needs a hidden row count beside it. A second pass puts these after all the result
  // columns, whose numbers thus stay as they are: with three columns, one of them an AVG, the
  // count becomes field 4, "Sys__Avg__Count4".
  for (auto& column : ResultFields) {
    if (column->AggregateKind != rakAvg) continue;
    TFieldDescriptor count;
    count.FieldNo = static_cast<uint16_t>(params.Fields.size() + 1);
    count.FieldType = edtInteger;
    count.Name = "Sys__Avg__Count" + std::to_string(count.FieldNo);
    count.Hidden = 1;
    column->AvgCountFieldNumber = count.FieldNo;
    params.Fields.push_back(count);
  }
  // Done last, because the UNION widening above may have changed the sizes, and the hidden fields
  // need a layout too.
  for (TFieldDescriptor& descriptor : params.Fields) LayOutPhysically(descriptor);
  TDataCursor& cursor = *ResultCursor;
  cursor.SetExclusive(true);
  cursor.SetInMemory(InMemory != 0);
  cursor.SetTemporary(TargetTable.empty());
  cursor.SetStatementResult(true);
  cursor.CreateTable(params);
  TDataSession& session = Statement->Database->Session();
  // The password is lent to the session only for opening the table. One the session already had is
  // not added, and so is not removed afterwards either.
  const bool addPassword = Encrypted && !session.HasPassword(Password);
  if (addPassword) session.AddPassword(Password);
  try {
    cursor.Open();
  } catch (...) {
    // A failed open must not leave the lent password in the session.
    if (addPassword) session.RemovePassword(Password);
    throw;
  }
  if (addPassword) session.RemovePassword(Password);
  // With a UNION child the flag is not touched here.
  if (UnionChild == nullptr) OrderByIsGroupOrder = OrderByMatchesSortKeys() ? 1 : 0;
}

void TDataQuery::SetLiveFieldDescs() {
  TDataCursor& cursor = *ResultSource->Cursor;
  std::vector<TFieldDescriptor> descriptors;
  std::vector<const TExpToken*> expressions;
  // Expression columns are numbered on from the cursor's own fields: with 5 fields the first
  // expression becomes 6.
  uint16_t computedNumber = static_cast<uint16_t>(cursor.GetFieldCount());
  for (const auto& column : ResultFields) {
    const TResultField& field = *column;
    TFieldDescriptor descriptor;
    if (!field.IsExpression) {
      descriptor = SourceFieldDesc(field);
      // Keeps both lists in step: entry n of each belongs to the same column, and null marks one
      // read from the record.
      expressions.push_back(nullptr);
    } else {
      descriptor.FieldNo = ++computedNumber;
      descriptor.FieldType = field.ResultType;
      descriptor.SubType = field.ResultSubType;
      if (IsSizedText(field.ResultType)) descriptor.Size = std::min<uint8_t>(field.ResultSize, 250);
      if (field.ResultType == edtBCD) descriptor.Scale = field.ResultScale;
      descriptor.Computed = 1;
      // Only computed fields are laid out anew; a plain column must keep the source's physical
      // layout, because its bytes are read from the source record.
      LayOutPhysically(descriptor);
      expressions.push_back(field.Expression);
    }
    descriptor.Name = Cut(field.DisplayName, kMaxResultFieldName);
    descriptors.push_back(descriptor);
  }
  cursor.SetFieldDescs(descriptors, expressions);
}

}  // namespace korvel
