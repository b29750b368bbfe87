/*
 * Builds the definitions from which the engine creates the benchmark's tables. Each one starts as
 * an ordered list of fields, which a shared helper numbers and gives a primary index; the record
 * table then adds a secondary index. The order of each list has to match the field-number
 * constants in EngineTables.h, because the workloads reach the fields through those numbers.
 */
#include "bench/EngineTables.h"

#include <vector>

#include "bench/BenchData.h"
#include "bench/StatsTable.h"
#include "engine/base/FieldTypes.h"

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

TIndexDescriptor IndexOn(const std::string& name, uint16_t field, bool unique) {
  TIndexDescriptor index;
  index.Name = name;
  index.Unique = unique;
  index.FieldCount = 1;
  index.FieldNumbers[0] = field;
  return index;
}

// The fields numbered by position, the primary unique index on the first one.
korvel::TTableCreateParams Params(std::vector<TFieldDescriptor> fields) {
  korvel::TTableCreateParams params;
  uint16_t number = 1;
  for (TFieldDescriptor& field : fields) {
    field.FieldNo = number++;
  }
  // The numbers have to be set before this move, as the loop works on the vector that is given
  // away here.
  params.Fields = std::move(fields);
  params.Indexes[0] = IndexOn("", 1, true);
  return params;
}

}  // namespace

korvel::TTableCreateParams RecordTableParams() {
  korvel::TTableCreateParams params =
      Params({Field("ID", korvel::edtInteger), Field("NAME", korvel::edtString, 0, kNameBytes),
              Field("AMOUNT", korvel::edtFloat), Field("DAY", korvel::edtDate)});
  // Slot 0 holds the primary index, so secondary ones start at 1, and SecondaryCount leaves the
  // primary one out.
  params.Indexes[kByNameIndex] = IndexOn("BYNAME", kNameField, false);
  params.SecondaryCount = 1;
  return params;
}

korvel::TTableCreateParams MemoTableParams() {
  return Params({Field("ID", korvel::edtInteger), Field("BODY", korvel::edtBlob, korvel::edsMemo)});
}

korvel::TTableCreateParams DataSetTableParams() {
  return Params({Field("ID", korvel::edtInteger), Field("NAME", korvel::edtString, 0, kNameBytes),
                 Field("AMOUNT", korvel::edtFloat), Field("BODY", korvel::edtBlob, korvel::edsMemo)});
}

korvel::TTableCreateParams StatsTableParams(int32_t subTables) {
  std::vector<TFieldDescriptor> fields = {Field(StatsFieldName("编号"), korvel::edtWord),
                                          Field(StatsFieldName("单位"), korvel::edtString, 0, 32)};
  // Memo and status are added in pairs so that sub-table n lands on fields 1 + 2n and 2 + 2n. With
  // two sub-tables they take 3 to 6, and reporter, telephone and flag follow as 7, 8 and 9, just
  // as the StatsReporterField group computes them.
  for (int32_t n = 1; n <= subTables; ++n) {
    fields.push_back(Field(StatsTableFieldName(n), korvel::edtBlob, korvel::edsMemo));
    fields.push_back(Field(StatsStatusFieldName(n), korvel::edtWord));
  }
  fields.push_back(Field(StatsFieldName("填报人"), korvel::edtString, 0, 8));
  fields.push_back(Field(StatsFieldName("电话号码"), korvel::edtString, 0, 16));
  fields.push_back(Field(StatsFieldName("选择标志"), korvel::edtBoolean));
  return Params(std::move(fields));
}

}  // namespace bench
