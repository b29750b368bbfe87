/*
 * Turns a row of the subsystem database into register values by a table for each register kind,
 * whose entries pair a source field with a target column and a conversion rule. A caller runs the
 * statement for a kind, then asks for the values of each row with that same kind, because the two
 * statements select differently named fields. The tables are built at first use and are constant
 * from then on. Their texts stay UTF-8 until a value is made, when they become GBK.
 */
#include "tools/cover_register/PersonImport.h"

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

struct CodeText {
  const char* code;
  const char* text;  // UTF-8 source of the GBK text
};

enum class Rule {
  Copy,       // the value as it is
  Codes,      // the code's text; an unknown code copied
  FirstChar,  // the code's text by the value's first character; else copied
  InBeijing,  // "1" gives 是, anything else 否
};

struct ImportColumn {
  const char* source;
  const char* target;  // UTF-8 source of the GBK column name
  Rule rule;
  std::vector<CodeText> codes;
};

const std::vector<CodeText>& SexCodes() {
  static const std::vector<CodeText> codes{{"1", "男"}, {"2", "女"}};
  return codes;
}

// The order of the entries is the order in which the values come out. A source field named here
// must also be in the select list of PersonImportStatement, or TextOf finds no field and the value
// is silently empty.
const std::vector<ImportColumn>& Columns(RegisterKind kind) {
  static const std::vector<ImportColumn> lx{
      {"A5101", "姓名", Rule::Copy, {}},
      {"A5102", "性别", Rule::Codes, SexCodes()},
      {"A5105", "出生年月", Rule::Copy, {}},
      {"A5128", "参加革命工作时间", Rule::Copy, {}},
      {"A5122", "入党时间", Rule::Copy, {}},
      {"A5162", "离休时间", Rule::Copy, {}},
      {"", "离休时工作单位及职务", Rule::Copy, {}},  // A5135A and A5155A, joined
      {"A5164", "现享受待遇", Rule::Codes,
       {{"11", "正省部级待遇"}, {"12", "正省(部)级单项待遇"}, {"13", "副省部级待遇"},
        {"14", "副省部级医疗、住房待遇"}, {"15", "副省部级医疗待遇"}}},
      {"A5166", "待遇批准时间", Rule::Copy, {}},
      {"A5198", "是否在京", Rule::InBeijing, {}},
  };
  static const std::vector<ImportColumn> tx{
      {"A6101", "姓名", Rule::Copy, {}},
      {"A6102", "性别", Rule::Codes, SexCodes()},
      {"A6105", "出生年月", Rule::Copy, {}},
      {"A6128", "参加工作时间", Rule::Copy, {}},
      {"A6122", "入党时间", Rule::Copy, {}},
      {"A6162", "退休时间", Rule::Copy, {}},
      {"A6155A", "职务", Rule::Copy, {}},
      {"A6158", "级别", Rule::Codes, {{"0121", "正省部级"}, {"0122", "副省部级"}, {"0112", "副总理"}, {"0111", "总理"}}},
      {"A6135A", "单位名称", Rule::Copy, {}},
      {"A6142", "单位性质", Rule::FirstChar, {{"1", "机关"}, {"4", "事业单位"}, {"5", "企业"}}},
      {"A6198", "是否在京", Rule::InBeijing, {}},
  };
  return kind == RegisterKind::LX ? lx : tx;
}

std::string Converted(const ImportColumn& column, const std::string& value) {
  switch (column.rule) {
    case Rule::Copy:
      return value;
    case Rule::Codes:
    case Rule::FirstChar: {
      // Under FirstChar a unit kind of "12" is looked up as "1" and gives 机关. An empty value gives
      // an empty key, matches no code and stays empty.
      const std::string key = column.rule == Rule::Codes ? value : value.substr(0, 1);
      for (const CodeText& code : column.codes)
        if (key == code.code) return Gbk(code.text);
      return value;
    }
    case Rule::InBeijing:
      // A null or absent field arrives here as empty text, so it too becomes 否.
      return Gbk(value == "1" ? "是" : "否");
  }
  return value;
}

std::string TextOf(const platform::TDataSet& row, const char* name) {
  const platform::TField* field = row.FindField(name);
  return field && !field->IsNull() ? field->AsString() : std::string();
}

}  // namespace

const std::string& PersonImportStatement(RegisterKind kind) {
  // The 离休 work unit and post are read apart and joined here: Jet's "+" would make
  // the pair null when either part is.
  static const std::string lx =
      "Select A5101, A5102, A5105, A5128, A5122, A5162, A5135A, A5155A, A5164, A5166, A5198 From A51 Where A5164 "
      "in( '11' , '12' , '13' , '14' , '15')  and A5182='51' AND A5183 <> '1' Order By A5164";
  // The quoted limit is compared as text, and the codes of the 级别 table, "0111" to "0122", all
  // pass it. Another code that passes is copied unchanged by the Codes rule.
  static const std::string tx =
      "Select A6101 ,A6102 ,A6105 ,A6128 ,A6122 ,A6162 , A6155A, A6158 ,A6135A, A6142 ,A6198 From A61 Where "
      "A6158 <= '0122' and A6182='55' AND A6183P <> '1'  Order by A6158";
  return kind == RegisterKind::LX ? lx : tx;
}

std::vector<std::pair<std::string, std::string>> ImportedValues(RegisterKind kind, const platform::TDataSet& row) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const ImportColumn& column : Columns(kind)) {
    // An empty source name marks the joined entry. The two parts are put together with no
    // separator, unit first, and TextOf turns a null part into empty text.
    const std::string value =
        *column.source ? TextOf(row, column.source) : TextOf(row, "A5135A") + TextOf(row, "A5155A");
    values.emplace_back(Gbk(column.target), Converted(column, value));
  }
  return values;
}

std::string PersonImportMessage(RegisterKind kind, int count) {
  std::string message = Gbk("操作已完成！共从库中读取到") + std::to_string(count) + Gbk("条记录");
  // The reminder about the approval number is added for 离休 alone, and not when no person was read.
  if (kind == RegisterKind::LX && count > 0) message += "\r\n\r\n" + Gbk("请修改待遇批准文号");
  return message;
}

}  // namespace tools::cover_register
