#pragma once
// A query's parameter values as a statement takes them: one field descriptor per
// parameter (number, name, engine type, blob subtype, value size, BCD scale, offset of
// its slot) and one value buffer of slots laid end to end, each a presence byte (1: a
// value follows, 0: NULL) and the value.
//
// A value too long for a descriptor's size byte (a text over 250 bytes, bytes over
// 255) and every blob-typed value travel as a blob: the slot holds its 32-bit length
// and the 32-bit handle of the bytes kept by the statement.

#include <cstdint>
#include <vector>

#include "engine/base/TFieldDescriptor.h"

namespace platform {
class TComponent;
class TParam;
class TParams;
}  // namespace platform

namespace korvel {

class TQueryStatement;

struct TQueryParamValues {
  std::vector<TFieldDescriptor> Descriptors;
  std::vector<uint8_t> Buffer;
};

// The engine type a parameter travels as; 0 when its type has none (no value set).
uint8_t ParamEngineType(const platform::TParam& param);
// The bytes of the parameter's value in its slot (after the presence byte).
int ParamValueSize(const platform::TParam& param);

// Raises "No value for parameter '%s'" (naming `query`) for a parameter without a
// type, and the engine's out-of-range error for a slot past a 16-bit offset. The blob
// values go to `statement`.
TQueryParamValues BuildQueryParamValues(const platform::TParams& params, TQueryStatement& statement,
                                        const platform::TComponent* query);

}  // namespace korvel
