// Computed fields: a cursor's own copies of their expressions, evaluated into the
// record buffer when a record is read or a field written, copied by Clone.

#include "engine/base/EngineErrors.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/TExpressionParser.h"
#include "engine/storage/tests/CursorFixture.h"

namespace korvel::test {
namespace {

class ComputedFieldsTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    MakeTable("People", PeopleDefinition());
    TDataCursor& writer = OpenCursor("People");
    AppendNumbered(writer, 4);
    AppendNumbered(writer, 7);
    writer.Close();
  }

  // A tree over the cursor's fields, typed as its filters type theirs.
  static ExpressionHolder Expression(TDataCursor& cursor, const std::string& text) {
    TExpressionParser parser(&cursor.FilterLinks());
    ExpressionHolder tree(parser.ParseFilter(text));
    CheckExpression(KORVEL_INVALIDFILTER, "", cursor.TableName(), true, false, cursor.FilterLinks().ColumnInfo(),
                    &cursor.FilterLinks(), nullptr, tree.get(), "filter expression");
    return tree;
  }

  // The table's fields and a computed integer field with the expression.
  static void AddComputed(TDataCursor& cursor, const TExpToken& tree) {
    std::vector<TFieldDescriptor> fields = cursor.FieldDescs();
    TFieldDescriptor computed;
    computed.FieldNo = 3;
    computed.Name = "Twice";
    computed.FieldType = edtInteger;
    computed.PhysicalSize = 4;
    computed.Computed = 1;
    fields.push_back(computed);
    cursor.SetFieldDescs(fields, {nullptr, nullptr, &tree});
  }

  static int32_t Computed(TDataCursor& cursor, const uint8_t* record) {
    uint8_t value[8] = {};
    bool isNull = true;
    cursor.GetFieldData(3, record, isNull, value);
    int32_t number = 0;
    std::memcpy(&number, value, 4);
    return isNull ? -1 : number;
  }
};

TEST_F(ComputedFieldsTest, ReadEditAndCloneCompute) {
  TDataCursor& cursor = OpenCursor("People");
  {
    ExpressionHolder tree = Expression(cursor, "Num * 2");
    AddComputed(cursor, *tree);
  }  // the cursor keeps its own copy
  ASSERT_TRUE(cursor.HasComputedFields());
  std::vector<uint8_t> record(cursor.RecordBufferSize());
  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
  EXPECT_EQ(Computed(cursor, record.data()), 8);
  const int32_t ten = 10;
  cursor.SetFieldData(2, record.data(), false, false, reinterpret_cast<const uint8_t*>(&ten));
  EXPECT_EQ(Computed(cursor, record.data()), 20);
  cursor.SetFieldData(2, record.data(), false, false, nullptr);
  EXPECT_EQ(Computed(cursor, record.data()), -1);  // NULL in, NULL out

  std::unique_ptr<TDataCursor> clone = cursor.Clone();
  cursor.Close();
  std::vector<uint8_t> copy(clone->RecordBufferSize());
  clone->SetToBegin();
  ASSERT_EQ(clone->GetNextRecord(copy.data()), 0);
  ASSERT_EQ(clone->GetNextRecord(copy.data()), 0);
  EXPECT_EQ(Computed(*clone, copy.data()), 14);
  clone->Close();
  EXPECT_FALSE(clone->HasComputedFields());
}

}  // namespace
}  // namespace korvel::test
