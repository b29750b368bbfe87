// Binding parameter values by position: each type from its descriptor and the value
// buffer, blobs through the statement's table of blob values, NULL, and parameters
// left without a value.

#include <bit>
#include <cstring>

#include "engine/expr/ExpressionValues.h"
#include "engine/sql/tests/SqlTestSupport.h"

namespace korvel {
namespace {

// A value buffer built descriptor by descriptor: a presence byte, then the value.
class ParamBuffer {
 public:
  // Offset is taken before the presence byte is pushed, so it points at that byte and the value
  // begins one further on: three 4-byte integers get offsets 0, 5 and 10. A null value still takes
  // its 1 + size bytes, presence 0 and then zeros, so later offsets do not depend on which values
  // are present.
  void Add(uint8_t type, uint8_t subType, uint8_t size, uint8_t scale, const void* value) {
    TFieldDescriptor d;
    d.FieldType = type;
    d.SubType = subType;
    d.PhysicalSize = size;
    d.Scale = scale;
    d.Offset = static_cast<uint16_t>(bytes.size());
    descriptors.push_back(d);
    bytes.push_back(value != nullptr ? 1 : 0);
    const auto* data = static_cast<const uint8_t*>(value);
    for (uint8_t i = 0; i < size; ++i) bytes.push_back(data != nullptr ? data[i] : 0);
  }
  // A blob's place holds two 32-bit words, its length and then its handle, instead of its bytes;
  // those stay with the statement under the handle.
  void AddBlob(uint8_t subType, uint32_t length, uint32_t handle, bool present = true) {
    TFieldDescriptor d;
    d.FieldType = edtBlob;
    d.SubType = subType;
    d.Offset = static_cast<uint16_t>(bytes.size());
    descriptors.push_back(d);
    bytes.push_back(present ? 1 : 0);
    for (uint32_t word : {length, handle}) {
      // Shifting puts the low byte first whatever the host's byte order: length 4 becomes 04 00 00
      // 00.
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
  }

  std::vector<TFieldDescriptor> descriptors;
  std::vector<uint8_t> bytes;
};

class SetParamsTest : public test::StatementFixture {
 protected:
  // The count travels separately from the descriptors, so a test can bind fewer values than the
  // buffer describes, or none.
  void Bind(const ParamBuffer& buffer, uint16_t count) { statement->SetParams(count, buffer.descriptors, buffer.bytes); }
  // The length comes from DataSize and not from a terminator, so zero bytes inside the value and
  // the one closing a memo take part in the comparison.
  std::string BlobBytes(const TExpToken& node) {
    return std::string(reinterpret_cast<const char*>(node.Value.data()), static_cast<size_t>(node.DataSize));
  }
};

TEST_F(SetParamsTest, EachTypeFromItsDescriptor) {
  Parsed("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)");
  ParamBuffer buffer;
  const int32_t integer = -123456;
  const double real = 2.5;
  const int16_t small = -7;
  const int16_t truth = 1;
  const char text[11] = "hello";
  uint8_t bcd[34] = {0x12, 0x34};
  buffer.Add(edtInteger, 0, 4, 0, &integer);
  buffer.Add(edtFloat, edsMoney, 8, 0, &real);
  buffer.Add(edtSmallInt, 0, 2, 0, &small);
  buffer.Add(edtBoolean, 0, 2, 0, &truth);
  buffer.Add(edtString, 0, 11, 0, text);
  buffer.Add(edtBCD, 0, 34, 2, bcd);
  // No value, but the descriptor's type must still reach the parameter: DataType is checked beside
  // IsNull below.
  buffer.Add(edtDate, 0, 4, 0, nullptr);
  Bind(buffer, 7);

  const std::vector<TExpToken*>& p = statement->Params;
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[0]->DataType, edtInteger);
  EXPECT_EQ(p[0]->DataSize, 4);
  EXPECT_EQ(IntegerValue(*p[0]), integer);
  EXPECT_FALSE(p[0]->IsNull);
  EXPECT_EQ(p[1]->SubType, edsMoney);
  EXPECT_EQ(FloatValue(*p[1]), real);
  EXPECT_EQ(IntegerValue(*p[2]), small);
  EXPECT_EQ(IntegerValue(*p[3]), 1);
  // DataSize is the field's full 11 bytes, while the text read from it ends after the five of
  // "hello".
  EXPECT_EQ(p[4]->DataSize, 11);
  EXPECT_EQ(ValueText(*p[4]), "hello");
  EXPECT_EQ(p[5]->DataType, edtBCD);
  EXPECT_EQ(p[5]->Scale, 2);
  EXPECT_EQ(p[5]->Value[1], 0x34);
  EXPECT_EQ(p[6]->DataType, edtDate);
  EXPECT_TRUE(p[6]->IsNull);
}

// A memo keeps a terminating zero after its bytes; other blobs take their bytes as
// they are, zero bytes included.
TEST_F(SetParamsTest, BlobsByHandle) {
  Parsed("INSERT INTO t VALUES (?, ?, ?)");
  const uint32_t memo = statement->AddBlobValue("memo text");
  // The explicit length 5 matters: built from the literal alone, the string would end before the
  // zero byte, after "a".
  const uint32_t binary = statement->AddBlobValue(std::string("a\0b\xFF\xFE", 5));
  ParamBuffer buffer;
  // Length 4 is less than the nine bytes stored, so only "memo" may be bound. The length in the
  // buffer decides, not the size of the stored value.
  buffer.AddBlob(edsMemo, 4, memo);
  buffer.AddBlob(edsBinary, 5, binary);
  // Handle 0 is accepted here because the presence byte is 0; a present blob with handle 0 is an
  // error.
  buffer.AddBlob(edsMemo, 0, 0, false);
  Bind(buffer, 3);

  const std::vector<TExpToken*>& p = statement->Params;
  EXPECT_EQ(p[0]->DataType, edtBlob);
  EXPECT_EQ(p[0]->SubType, edsMemo);
  EXPECT_EQ(BlobBytes(*p[0]), std::string("memo\0", 5));
  EXPECT_EQ(p[0]->Scale, 0);
  EXPECT_EQ(BlobBytes(*p[1]), std::string("a\0b\xFF\xFE", 5));
  EXPECT_TRUE(p[2]->IsNull);
}

// All three are bound first, so the NULLs seen later prove that a shorter bind resets old values
// and does not just skip them.
TEST_F(SetParamsTest, FewerValuesThanParametersLeaveTheRestNull) {
  Parsed("SELECT a FROM t WHERE a = ? AND b = ? AND c = ?");
  ParamBuffer all;
  const int32_t one = 1;
  for (int i = 0; i < 3; ++i) all.Add(edtInteger, 0, 4, 0, &one);
  Bind(all, 3);
  EXPECT_FALSE(statement->Params[2]->IsNull);

  ParamBuffer fewer;
  fewer.Add(edtInteger, 0, 4, 0, &one);
  Bind(fewer, 1);
  EXPECT_FALSE(statement->Params[0]->IsNull);
  EXPECT_TRUE(statement->Params[1]->IsNull);
  EXPECT_TRUE(statement->Params[2]->IsNull);

  Bind(all, 0);  // a count of 0 binds nothing
  for (TExpToken* parameter : statement->Params) EXPECT_TRUE(parameter->IsNull);
}

// The second value, 5, has no parameter to go to; it must neither raise an error nor replace the
// 4.
TEST_F(SetParamsTest, MoreValuesThanParametersAreIgnored) {
  Parsed("SELECT a FROM t WHERE a = ?");
  ParamBuffer buffer;
  const int32_t values[2] = {4, 5};
  buffer.Add(edtInteger, 0, 4, 0, &values[0]);
  buffer.Add(edtInteger, 0, 4, 0, &values[1]);
  Bind(buffer, 2);
  EXPECT_EQ(IntegerValue(*statement->Params[0]), 4);
}

// Handles, lengths and offsets that name no value are engine errors, never reads
// outside what the caller gave.
TEST_F(SetParamsTest, ValuesThatAreNotThereAreRefused) {
  Parsed("INSERT INTO t VALUES (?)");
  const uint32_t handle = statement->AddBlobValue("abc");
  struct Case {
    std::string what;
    ParamBuffer buffer;
    uint16_t code;
  };
  std::vector<Case> cases(4);
  cases[0] = {"unknown handle", {}, 10030};
  // Only one blob value was added, so the next handle names none.
  cases[0].buffer.AddBlob(edsMemo, 1, handle + 1);
  cases[1] = {"handle 0", {}, 10030};
  cases[1].buffer.AddBlob(edsBinary, 0, 0);
  cases[2] = {"length beyond the value", {}, 10029};
  // "abc" has three bytes; a length of 4 asks for one too many, even though a memo gets a
  // terminating zero when bound.
  cases[2].buffer.AddBlob(edsMemo, 4, handle);
  cases[3] = {"value beyond the buffer", {}, 9985};
  const int32_t value = 1;
  cases[3].buffer.Add(edtInteger, 0, 4, 0, &value);
  // The integer needs 1 + 4 bytes. Cutting to 3 keeps the presence byte and half the value, so it
  // is the value that runs past the end.
  cases[3].buffer.bytes.resize(3);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Bind(c.buffer, 1);
      ADD_FAILURE() << "no error";
    } catch (const EKORVELEngineError& e) {
      EXPECT_EQ(e.ErrorCode, c.code);
    }
  }
  statement->ClearBlobValues();
  ParamBuffer cleared;
  // Length 1 would fit "abc", so only the cleared handle can cause the error.
  cleared.AddBlob(edsMemo, 1, handle);
  EXPECT_THROW(Bind(cleared, 1), EKORVELEngineError);
}

}  // namespace
}  // namespace korvel
