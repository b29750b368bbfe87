#include "bench/EngineTables.h"

#include <vector>

#include "bench/BenchData.h"
#include "bench/StatsTable.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/FieldTypes.h"
#include "engine/base/IndexKeys.h"

namespace bench {

namespace {

using korvel::TFieldDescriptor;
using korvel::TIndexDescriptor;

TFieldDescriptor Field(const std::string& name, uint8_t type, uint8_t subType = 0, uint8_t size = 0) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = type;
  field.SubType = subType;
  field.Size = size;
  return field;
}

// Numbers, physical sizes and record offsets: the fields one after another from
// record offset 9, each behind its null-flag byte.
std::vector<TFieldDescriptor> LaidOut(std::vector<TFieldDescriptor> fields) {
  uint16_t offset = 9;
  uint16_t number = 1;
  for (TFieldDescriptor& field : fields) {
    field.FieldNo = number++;
    korvel::FieldKeyShape shape = field.KeyShape();
    korvel::SetFieldPhysicalSize(shape);
    field.PhysicalSize = shape.physicalSize;
    field.Offset = offset;
    offset = static_cast<uint16_t>(offset + field.PhysicalSize + 1);
  }
  return fields;
}

TIndexDescriptor IndexOn(const std::vector<TFieldDescriptor>& fields, const std::string& name, uint16_t field,
                         bool unique) {
  TIndexDescriptor index;
  index.Name = name;
  index.Unique = unique;
  index.FieldCount = 1;
  index.FieldNumbers[0] = field;
  index.KeyLength = static_cast<uint16_t>(korvel::FieldKeySize(fields[field - 1].KeyShape()) + 1 +
                                          (unique ? 0 : korvel::kRecordIdentifierKeySize));
  return index;
}

korvel::TTableDefinition Definition(std::vector<TFieldDescriptor> fields) {
  korvel::TTableDefinition definition;
  definition.Fields = LaidOut(std::move(fields));
  definition.PrimaryIndex = IndexOn(definition.Fields, "", 1, true);
  return definition;
}

}  // namespace

korvel::TTableDefinition RecordTableDefinition() {
  korvel::TTableDefinition definition =
      Definition({Field("ID", korvel::edtInteger), Field("NAME", korvel::edtString, 0, kNameBytes),
                  Field("AMOUNT", korvel::edtFloat), Field("DAY", korvel::edtDate)});
  definition.SecondaryIndexes.push_back(IndexOn(definition.Fields, "BYNAME", kNameField, false));
  return definition;
}

korvel::TTableDefinition MemoTableDefinition() {
  return Definition({Field("ID", korvel::edtInteger), Field("BODY", korvel::edtBlob, korvel::edsMemo)});
}

korvel::TTableDefinition StatsTableDefinition(int32_t subTables) {
  std::vector<TFieldDescriptor> fields = {Field(StatsFieldName("编号"), korvel::edtWord),
                                          Field(StatsFieldName("单位"), korvel::edtString, 0, 32)};
  for (int32_t n = 1; n <= subTables; ++n) {
    fields.push_back(Field(StatsTableFieldName(n), korvel::edtBlob, korvel::edsMemo));
    fields.push_back(Field(StatsStatusFieldName(n), korvel::edtWord));
  }
  fields.push_back(Field(StatsFieldName("填报人"), korvel::edtString, 0, 8));
  fields.push_back(Field(StatsFieldName("电话号码"), korvel::edtString, 0, 16));
  fields.push_back(Field(StatsFieldName("选择标志"), korvel::edtBoolean));
  return Definition(std::move(fields));
}

}  // namespace bench
