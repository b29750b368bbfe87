#include "engine/sql/QueryParamValues.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/FieldTypes.h"
#include "engine/sql/DataSetFieldTypes.h"
#include "engine/sql/QueryTexts.h"
#include "engine/sql/TQueryStatement.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TParams.h"

namespace korvel {

using namespace platform;

namespace {

// Longer texts do not fit a descriptor's size byte with their terminating zero.
constexpr size_t kLongestSlotText = 250;
// The most bytes a descriptor's size byte names.
constexpr int kLongestSlotValue = 255;
// A blob slot: 32-bit length, 32-bit handle.
constexpr int kBlobSlotSize = 8;
// The most a stored form adds to a value's text: a length word, a terminating zero.
constexpr size_t kStoredFormOverhead = 2;
// The scale of every BCD value a parameter carries.
constexpr uint8_t kParamBcdScale = 4;

bool IsTextType(TFieldType type) { return type == ftString || type == ftFixedChar; }
bool IsBytesType(TFieldType type) { return type == ftBytes || type == ftVarBytes; }

// Values whose slot holds a length and a blob handle instead of the value.
bool TravelsAsBlob(const TParam& param) {
  if (IsBlobFieldType(param.DataType)) return true;
  if (IsTextType(param.DataType)) return param.AsString().size() > kLongestSlotText;
  // Bytes over the size byte's reach would reach the engine cut.
  if (IsBytesType(param.DataType)) return param.GetDataSize() > kLongestSlotValue;
  return false;
}

// A long text stays text: it travels as a memo, which SQL compares and takes apart as
// it does strings; a binary blob would be refused there.
uint8_t BlobSubType(const TParam& param) {
  if (IsTextType(param.DataType)) return EngineFieldType(ftMemo).subType;
  return EngineFieldType(param.DataType).subType;
}

// Cuts trailing blanks off the zero-terminated text at `text`; false when nothing
// remains, so that a blank text travels as NULL.
bool TrimTrailingBlanks(uint8_t* text, size_t size) {
  size_t length = 0;
  while (length < size && text[length] != 0) ++length;
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length < size) text[length] = 0;
  return length > 0;
}

TFieldDescriptor ParamDescriptor(const TParam& param, int number, uint8_t engineType, size_t offset) {
  TFieldDescriptor descriptor;
  descriptor.FieldNo = static_cast<uint16_t>(number);
  descriptor.Name = param.Name;
  descriptor.FieldType = engineType;
  if (engineType == edtBlob) descriptor.SubType = BlobSubType(param);
  descriptor.PhysicalSize = static_cast<uint8_t>(ParamValueSize(param));
  if (engineType == edtBCD) descriptor.PhysicalScale = kParamBcdScale;
  descriptor.Offset = static_cast<uint16_t>(offset);
  return descriptor;
}

// Writes the presence byte and the value of one slot.
void WriteSlot(const TParam& param, uint8_t engineType, uint8_t* slot, TQueryStatement& statement) {
  slot[0] = 0;
  if (param.IsNull()) return;
  if (TravelsAsBlob(param)) {
    std::string bytes = param.AsString();
    PutU32(slot + 1, static_cast<uint32_t>(bytes.size()));
    PutU32(slot + 5, statement.AddBlobValue(std::move(bytes)));
    slot[0] = 1;
    return;
  }
  const size_t size = static_cast<size_t>(ParamValueSize(param));
  // Some types write more than their data size says (a wide string's size is 0): the
  // value is formed aside and only its slot's bytes are taken.
  std::vector<uint8_t> value(std::max(size, param.AsString().size() + kStoredFormOverhead));
  param.GetData(value.data());
  std::copy_n(value.begin(), size, slot + 1);
  const bool present = engineType == edtString ? TrimTrailingBlanks(slot + 1, size) : true;
  slot[0] = present ? 1 : 0;
}

}  // namespace

uint8_t ParamEngineType(const TParam& param) {
  if (TravelsAsBlob(param)) return edtBlob;
  return EngineFieldType(param.DataType).type;
}

int ParamValueSize(const TParam& param) {
  if (TravelsAsBlob(param)) return kBlobSlotSize;
  return param.GetDataSize();
}

TQueryParamValues BuildQueryParamValues(const TParams& params, TQueryStatement& statement, const TComponent* query) {
  TQueryParamValues values;
  for (int i = 0; i < params.Count(); ++i) {
    const TParam& param = params[i];
    const uint8_t engineType = ParamEngineType(param);
    if (engineType == 0) DatabaseErrorFmt(qrytext::kNoParameterValue, {param.Name}, query);
    const size_t offset = values.Buffer.size();
    // A descriptor names its slot by a 16-bit offset: a slot beyond it would be read
    // from another parameter's place.
    if (offset > UINT16_MAX) RaiseErrorWithContext(KORVEL_OUTOFRANGE, ErrorContext{.field = std::to_string(i + 1)});
    values.Descriptors.push_back(ParamDescriptor(param, i + 1, engineType, offset));
    values.Buffer.resize(offset + 1 + static_cast<size_t>(ParamValueSize(param)));
    WriteSlot(param, engineType, values.Buffer.data() + offset, statement);
  }
  return values;
}

}  // namespace korvel
