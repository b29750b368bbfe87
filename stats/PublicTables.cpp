/*
 * Builds the creation parameters of three tables from short field lists. Layout numbers the
 * fields, converts their names to GBK and puts a unique primary key on the first, so the order of
 * a list decides both numbers and key. Only the user table adds encryption on top.
 */
#include "stats/PublicTables.h"

#include <initializer_list>

#include "engine/base/FieldTypes.h"
#include "platform/text/Gbk.h"

namespace stats {
namespace {

struct FieldLayout {
  const char* name;  // UTF-8 here, GBK in the table
  uint8_t type;
  uint8_t size;      // text width in bytes, 0 for numbers
};

// The fields in order, the primary key on the first one.
korvel::TTableCreateParams Layout(std::initializer_list<FieldLayout> fields) {
  korvel::TTableCreateParams params;
  // Numbers run from 1 in list order; kUserNameField and its neighbours rely on that, so a field
  // put in between would shift them.
  uint16_t number = 1;
  for (const FieldLayout& f : fields) {
    korvel::TFieldDescriptor field;
    field.FieldNo = number++;
    field.Name = platform::Gbk(f.name);
    field.FieldType = f.type;
    field.Size = f.size;
    params.Fields.push_back(field);
  }
  korvel::TIndexDescriptor& primary = params.Indexes[korvel::kPrimaryIndex];
  primary.Unique = true;
  primary.FieldCount = 1;
  // A field number, not a position: 1 is the first field listed.
  primary.FieldNumbers[0] = 1;
  params.RecordOrderPrimary = false;
  return params;
}

}  // namespace

korvel::TTableCreateParams UserTableLayout(const std::string& tablePassword) {
  korvel::TTableCreateParams params = Layout({
      {"用户名", korvel::edtString, 20},
      {"密码", korvel::edtString, 128},
      {"级别", korvel::edtSmallInt, 0},
  });
  params.Encrypted = true;
  params.Password = tablePassword;
  return params;
}

korvel::TTableCreateParams TbTableLayout() {
  return Layout({
      {"编号", korvel::edtSmallInt, 0},
      {"名称", korvel::edtString, 32},
      {"归口", korvel::edtSmallInt, 0},
      {"封面标题1", korvel::edtString, 80},
      {"封面标题2", korvel::edtString, 80},
      {"套表范围", korvel::edtString, 60},
      {"制表单位1", korvel::edtString, 60},
      {"制表单位2", korvel::edtString, 60},
      {"密级", korvel::edtString, 20},
  });
}

// Sizes are bytes and a Chinese character takes two in GBK, so 联系人 holds four of them.
korvel::TTableCreateParams AlldwTableLayout() {
  return Layout({
      {"编号", korvel::edtWord, 0},
      {"单位", korvel::edtString, 32},
      {"联系人", korvel::edtString, 8},
      {"联系电话", korvel::edtString, 16},
  });
}

}  // namespace stats
