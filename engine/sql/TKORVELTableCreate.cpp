// Creating a table from the field and index definitions of TKORVELTable.
//
// Names reach the engine whole and an index keeps its true number of key fields, so
// a name over the engine's 30 bytes or an index over 16 fields is refused by the
// engine (and nothing is created) instead of being cut into another definition.
#include <algorithm>
#include <memory>

#include "engine/sql/DataSetFieldTypes.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableCreateParams.h"
#include "platform/dataset/TField.h"

namespace korvel {

using namespace platform;

namespace {

constexpr uint8_t kTextIndexKind = 3;

bool DeclaresSize(TFieldType type) {
  return type == ftString || type == ftBytes || type == ftVarBytes || type == ftFixedChar;
}

// A size byte; a size beyond it becomes 255, which the engine refuses, rather than
// wrapping into a small valid size.
uint8_t SizeByte(int size) { return static_cast<uint8_t>(std::clamp(size, 0, 255)); }

TFieldDescriptor FieldDescriptor(const TFieldDef& def, uint16_t fieldNo) {
  TFieldDescriptor descriptor;
  descriptor.FieldNo = fieldNo;
  descriptor.Name = def.Name;
  const TEngineFieldType engineType = EngineFieldType(def.DataType);
  descriptor.FieldType = engineType.type;
  descriptor.SubType = engineType.subType;
  if (DeclaresSize(def.DataType)) descriptor.Size = SizeByte(def.Size);
  if (def.DataType == ftBCD) descriptor.Scale = SizeByte(def.Size);
  descriptor.Required = def.Required ? 1 : 0;
  return descriptor;
}

}  // namespace

void TKORVELTable::CreateTable() {
  CheckInactive();
  if (FieldDefs().Count() == 0) FieldDefsFromDataFields();
  MovePrimaryIndexDefFirst();
  TTableCreateParams params;
  FillCreateParams(params);
  WithUseFlag(ufFileOperation, [&] {
    std::unique_ptr<TDataCursor> cursor = TableCursor();
    cursor->SetReadOnly(false);
    cursor->SetExclusive(true);
    cursor->CreateTable(params);
  });
}

void TKORVELTable::FieldDefsFromDataFields() {
  for (int i = 0; i < FieldCount(); ++i) {
    const TField* field = Fields(i);
    if (field->FieldKind() == fkData)
      FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  }
}

void TKORVELTable::MovePrimaryIndexDefFirst() {
  for (int i = 1; i < IndexDefs().Count(); ++i) {
    if (IndexDefs()[i].Options & ixPrimary) {
      IndexDefs().Move(i, 0);
      return;
    }
  }
}

TIndexDescriptor TKORVELTable::IndexDescriptor(const TIndexDef& def) {
  TIndexDescriptor descriptor;
  descriptor.Name = def.Name;
  descriptor.Descending = (def.Options & ixDescending) != 0;
  descriptor.CaseInsensitive = (def.Options & ixCaseInsensitive) != 0;
  descriptor.Unique = (def.Options & ixUnique) != 0;
  int count = 0;
  std::string_view rest = def.Fields;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const std::string_view name = rest.substr(0, end);
    FieldDefs().Find(name);  // a name no definition carries raises here
    if (count < kMaxIndexKeyFields) {
      descriptor.FieldNumbers[static_cast<size_t>(count)] = static_cast<uint16_t>(FieldDefs().IndexOf(name) + 1);
      descriptor.FieldDescending[static_cast<size_t>(count)] = descriptor.Descending ? 1 : 0;
    }
    ++count;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // The true count: the engine refuses an index over more fields than it keeps.
  descriptor.FieldCount = static_cast<uint8_t>(std::min(count, 255));
  return descriptor;
}

void TKORVELTable::FillCreateParams(TTableCreateParams& params) {
  for (int i = 0; i < FieldDefs().Count(); ++i)
    params.Fields.push_back(FieldDescriptor(FieldDefs()[i], static_cast<uint16_t>(i + 1)));
  TIndexDescriptor& text = params.Indexes[kTextIndex];
  text.Name = "Sys Text";
  text.Compression = kTextIndexKind;
  const int count = IndexDefs().Count();
  const bool primaryGiven = count > 0 && (IndexDefs()[0].Options & ixPrimary) != 0;
  // Without a primary definition slot 0 stays all zero: the table keeps record order.
  const int firstSlot = primaryGiven ? 0 : 1;
  // Slots past the last secondary one are never written; the true count makes the
  // engine refuse too many indexes.
  for (int i = 0; i < count; ++i) {
    const TIndexDescriptor descriptor = IndexDescriptor(IndexDefs()[i]);
    if (firstSlot + i <= kMaxSecondaryIndexes) params.Indexes[static_cast<size_t>(firstSlot + i)] = descriptor;
  }
  params.SecondaryCount = static_cast<uint8_t>(std::min(primaryGiven ? count - 1 : count, 255));
  params.RecordOrderPrimary = !primaryGiven;
  params.LanguageId = 0;
  params.SortId = 0;
  params.Overwrite = false;
  params.BlobBlockSize = 512;
  params.Encrypted = false;
  params.UserMinor = 0;
  params.UserMajor = 1;
}

}  // namespace korvel
