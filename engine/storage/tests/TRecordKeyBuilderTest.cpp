// TRecordKeyBuilder: the key built from a record image is, byte for byte, the key the
// index key routines build from the same values copied out of the record, for every
// field type, null values, descending fields (complemented or not), upper-cased
// strings, languages and unique layouts. Keys start from a dirty buffer, so a byte
// left unwritten shows.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineBcd.h"
#include "engine/base/EngineNumbers.h"
#include "engine/base/FieldTypes.h"
#include "engine/storage/TRecord.h"
#include "engine/storage/TRecordKeyBuilder.h"
#include "engine/storage/tests/DataFileFixture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

struct TShape {
  uint8_t type;
  uint8_t subType;
  uint8_t size;
  uint8_t physicalSize;
};

// One field of each kind a key can hold.
const TShape kShapes[] = {
    {edtString, 0, 12, 13},  {edtInteger, 0, 0, 4},        {edtSmallInt, 0, 0, 2},
    {edtWord, 0, 0, 2},      {edtBoolean, 0, 0, 2},        {edtFloat, 0, 0, 8},
    {edtLargeInt, 0, 0, 8},  {edtBCD, 0, 2, 34},           {edtDate, 0, 0, 4},
    {edtTime, 0, 0, 4},      {edtTimeStamp, 0, 0, 8},      {edtBytes, 0, 6, 6},
    {edtInteger, edsAutoInc, 0, 4},
};

// The fields laid one after another from byte 9, each with its null byte.
std::vector<TFieldDescriptor> LayOut(const std::vector<TShape>& shapes, const std::vector<bool>& descending,
                                     size_t& recordSize) {
  std::vector<TFieldDescriptor> fields;
  uint16_t offset = kRecordPrefixSize;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const TShape& s = shapes[i];
    TFieldDescriptor d = Field(static_cast<uint16_t>(i + 1), "F", s.type, s.subType, s.size, s.physicalSize, offset,
                               descending[i]);
    d.Scale = s.type == edtBCD ? 2 : 0;
    d.PhysicalScale = d.Scale;
    fields.push_back(d);
    if (!d.IsAutoIncrement()) offset = static_cast<uint16_t>(offset + 1 + s.physicalSize);
  }
  recordSize = offset;
  return fields;
}

// A value of the field's type, null one time in five.
void PutRandomValue(const TFieldDescriptor& d, std::mt19937& random, uint8_t* record) {
  if (d.IsAutoIncrement() || random() % 5 == 0) return;
  uint8_t* value = record + d.Offset + 1;
  record[d.Offset] = 1;
  switch (d.FieldType) {
    case edtString: {
      static const char* const kTexts[] = {"", "abc", "ABC", "zeta", "a b", "\xb0\xa1x", "twelve chars"};
      const char* text = kTexts[random() % std::size(kTexts)];
      std::strncpy(reinterpret_cast<char*>(value), text, d.PhysicalSize - 1);
      break;
    }
    case edtFloat:
    case edtTimeStamp: PutDouble(value, (static_cast<double>(random() % 2001) - 1000.0) / 8); break;
    case edtBCD: CurrencyToBCD(2, (static_cast<Currency>(random() % 2001) - 1000) * 100, value); break;
    default:
      for (size_t i = 0; i < d.PhysicalSize; ++i) value[i] = static_cast<uint8_t>(random());
      break;
  }
}

// The key as the index key routines build it: each value copied into a zeroed buffer.
std::vector<uint8_t> ReferenceKey(const IndexKeyLayout& layout, const std::vector<TFieldDescriptor>& fields,
                                  const std::vector<uint8_t>& record) {
  std::vector<std::array<uint8_t, 256>> copies(fields.size());
  std::vector<uint8_t*> values(fields.size(), nullptr);
  for (size_t i = 0; i < fields.size(); ++i) {
    copies[i].fill(0);
    const TFieldDescriptor& d = fields[i];
    if (d.IsAutoIncrement()) {
      std::memcpy(copies[i].data(), &record[kRecordOffIdentifier], 4);
    } else if (record[d.Offset] != 0) {
      std::memcpy(copies[i].data(), &record[d.Offset + 1], d.PhysicalSize);
    } else {
      continue;
    }
    values[i] = copies[i].data();
  }
  std::vector<uint8_t> key(static_cast<size_t>(IndexKeyLength(layout)));
  BuildIndexKey(layout, values, GetU32(&record[kRecordOffIdentifier]), key.data());
  return key;
}

}  // namespace

TEST(RecordKeyBuilderTest, BuildsTheKeysOfTheIndexKeyRoutines) {
  struct {
    bool unique;
    bool indexDescending;
    bool caseInsensitive;
    uint16_t languageId;
  } layouts[] = {
      {false, false, false, 0}, {false, false, true, 0}, {true, false, false, 0},
      {false, true, false, 0},  {false, false, true, 0x0804},
  };
  std::mt19937 random(28);
  const std::vector<TShape> shapes(std::begin(kShapes), std::end(kShapes));
  for (const auto& l : layouts) {
    for (int pass = 0; pass < 2; ++pass) {
      // Every other field descending, on the first pass the even ones.
      std::vector<bool> descending;
      for (size_t i = 0; i < shapes.size(); ++i) descending.push_back(i % 2 == static_cast<size_t>(pass));
      size_t recordSize = 0;
      const std::vector<TFieldDescriptor> fields = LayOut(shapes, descending, recordSize);
      IndexKeyLayout layout;
      for (const TFieldDescriptor& d : fields) layout.fields.push_back({d.KeyShape(), d.Descending != 0});
      layout.unique = l.unique;
      layout.descending = l.indexDescending;
      layout.caseInsensitive = l.caseInsensitive;
      layout.languageId = l.languageId;
      const TRecordKeyBuilder builder(layout, fields);
      ASSERT_EQ(builder.Length(), static_cast<size_t>(IndexKeyLength(layout)));
      for (int n = 0; n < 200; ++n) {
        std::vector<uint8_t> record(recordSize, 0);
        PutU32(&record[kRecordOffIdentifier], static_cast<uint32_t>(random()));
        for (const TFieldDescriptor& d : fields) PutRandomValue(d, random, record.data());
        const std::vector<uint8_t> before = record;
        std::vector<uint8_t> key(builder.Length(), 0xcc);
        builder.Build(record.data(), key.data());
        ASSERT_EQ(key, ReferenceKey(layout, fields, record))
            << "unique " << l.unique << " descending index " << l.indexDescending << " case "
            << l.caseInsensitive << " language " << l.languageId << " pass " << pass << " record " << n;
        EXPECT_EQ(record, before) << "the record image is left as it was";
      }
    }
  }
}
