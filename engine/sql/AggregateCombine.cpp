/*
 * Chooses, from an aggregate's kind, result type and value size, a function pointer that folds one
 * row's value into its group. An operand is a null byte, 0 meaning null, followed by the value
 * bytes. PlanAggregateCombine goes by kind to PlanSum, PlanExtreme or CountOne; the first two go
 * by type to an instance of CombineValue with the fold operation as a template argument. An
 * average folds its values as a sum does, while its row count is a separate field that
 * AddAverageCount adds up.
 */
#include "engine/sql/AggregateCombine.h"

#include <bit>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineNumbers.h"
#include "engine/base/FieldTypes.h"
#include "engine/sql/TResultField.h"

namespace korvel {
namespace {

// The values lie little-endian in the records: a little-endian machine moves them whole.
template <typename T>
T Load(const uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    T value;
    // Copied instead of read through a cast pointer, because a value that starts one byte after
    // its null byte may be unaligned.
    std::memcpy(&value, bytes, sizeof value);
    return value;
  } else {
    return GetLittleEndian<T>(bytes);
  }
}

template <typename T>
void Store(uint8_t* bytes, T value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, &value, sizeof value);
  } else {
    PutLittleEndian<T>(bytes, value);
  }
}

// Sums wrap as the stored integers do; a float sum adds in the order the rows come.
template <typename T>
T Added(T a, T b) {
  return static_cast<T>(a + b);
}
template <typename T>
T Smaller(T a, T b) {
  return SmallerOf(a, b);
}
template <typename T>
T Larger(T a, T b) {
  return LargerOf(a, b);
}

// The entering value's null byte is not looked at, so the caller must leave null values out. The
// first value is copied without Load and Store, as both sides hold the same byte order.
template <typename T, T (*Fold)(T, T)>
void CombineValue(uint8_t* accumulator, const uint8_t* value) {
  uint8_t* bytes = accumulator + 1;
  if (accumulator[0] == 0) {
    std::memcpy(bytes, value + 1, sizeof(T));
  } else {
    Store<T>(bytes, Fold(Load<T>(bytes), Load<T>(value + 1)));
  }
  accumulator[0] = 1;
}

// A null count gives 0 whatever its value bytes hold, so the first CountOne on a null accumulator
// stores 1.
int32_t CountAt(const uint8_t* field) { return field[0] == 0 ? 0 : Load<int32_t>(field + 1); }

void CountOne(uint8_t* accumulator, const uint8_t*) {
  Store<int32_t>(accumulator + 1, CountAt(accumulator) + 1);
  accumulator[0] = 1;
}

template <typename T>
TAggregateCombine SumOf(size_t physicalSize) {
  // The size must match exactly, since CombineValue reads and writes sizeof(T) bytes without
  // asking for the field's length.
  return physicalSize == sizeof(T) ? &CombineValue<T, Added<T>> : nullptr;
}

template <typename T>
TAggregateCombine ExtremeOf(uint8_t kind, size_t physicalSize) {
  if (physicalSize != sizeof(T)) return nullptr;
  return kind == rakMin ? &CombineValue<T, Smaller<T>> : &CombineValue<T, Larger<T>>;
}

TAggregateCombine PlanSum(uint8_t type, size_t physicalSize) {
  switch (type) {
    case edtInteger:
    case edtDate:
    // Summed unsigned because signed overflow is undefined in C++, while unsigned addition wraps
    // to the same bits: 2147483647 + 1 stores 0x80000000, which reads back as -2147483648.
    case edtTime: return SumOf<uint32_t>(physicalSize);
    case edtLargeInt: return SumOf<uint64_t>(physicalSize);
    case edtFloat:
    case edtTimeStamp: return SumOf<double>(physicalSize);
    default: return nullptr;
  }
}

TAggregateCombine PlanExtreme(uint8_t kind, uint8_t type, size_t physicalSize) {
  switch (type) {
    case edtInteger:
    case edtDate:
    // Signed here, unlike in PlanSum, because order depends on the sign: as unsigned, -1 would be
    // 0xFFFFFFFF and rank above 5.
    case edtTime: return ExtremeOf<int32_t>(kind, physicalSize);
    case edtSmallInt: return ExtremeOf<int16_t>(kind, physicalSize);
    case edtWord: return ExtremeOf<uint16_t>(kind, physicalSize);
    case edtLargeInt: return ExtremeOf<int64_t>(kind, physicalSize);
    case edtFloat:
    case edtTimeStamp: return ExtremeOf<double>(kind, physicalSize);
    default: return nullptr;
  }
}

}  // namespace

TAggregateCombine PlanAggregateCombine(uint8_t kind, uint8_t type, size_t physicalSize) {
  switch (kind) {
    case rakSum:
    case rakRunSum:
    case rakAvg: return PlanSum(type, physicalSize);
    case rakMin:
    case rakMax: return PlanExtreme(kind, type, physicalSize);
    case rakCount: return type == edtInteger && physicalSize == 4 ? &CountOne : nullptr;
    default: return nullptr;
  }
}

void AddAverageCount(uint8_t* accumulator, const uint8_t* count) {
  Store<int32_t>(accumulator + 1, CountAt(accumulator) + CountAt(count));
  accumulator[0] = 1;
}

}  // namespace korvel
