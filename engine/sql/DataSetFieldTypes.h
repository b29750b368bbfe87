#pragma once
// Between the engine's field types and the dataset framework's: which framework type a
// cursor field is offered as, and which engine type and subtype a framework type stands
// for (search constants, table definitions).

#include <cstdint>

#include "engine/base/TFieldDescriptor.h"
#include "platform/dataset/TFieldType.h"

namespace korvel {

struct TDataSetFieldShape {
  platform::TFieldType type = platform::ftUnknown;
  int size = 0;
  int precision = 0;
};

// The framework type, size and precision of a cursor field; ftUnknown for an engine
// type the framework has no field for.
TDataSetFieldShape DataSetFieldShape(const TFieldDescriptor& descriptor);

struct TEngineFieldType {
  uint8_t type = 0;
  uint8_t subType = 0;
};

TEngineFieldType EngineFieldType(platform::TFieldType type);

}  // namespace korvel
