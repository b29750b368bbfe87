/*
 * Holds the fixed descriptions of the template kinds and answers lookups on them. Small builders
 * state each exchange table as column names, Create Table types and key; MakeKinds joins them with
 * a kind's queries, list columns and messages. TemplateKinds builds that list once and keeps it,
 * so the lookups can hand out references and pointers into it. Whether a column is a memo, numbers
 * itself or has a width is read from its type text, so changing that text alters both the created
 * table and how the column is treated.
 */
#include "shell/maintenance/TemplateKind.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

#include "platform/text/Gbk.h"

namespace shell {

namespace {

constexpr ExchangeTransfer kRawTransfer = ExchangeTransfer::Raw;

// Ignores ASCII case, since the tables write Varchar, VarChar and varChar alike. Only `type` is
// raised to capitals, so `start` must be passed in capitals; a type shorter than `start` simply
// does not match.
bool ExchangeTypeStartsWith(const char* type, const char* start) {
  return platform::GbkUpperAscii(std::string(type).substr(0, std::strlen(start))) == start;
}

// FAUTONO is a plain Integer here, unlike in the detail table, so AutoIncrement is false for it
// and its value can be copied on import.
ExchangeTable CxtjMaster() {
  return {"CXTJ_MASTER",
          {{"FCXTJ_NAME", "Varchar(30)"}, {"XH", "Integer"}, {"FAUTONO", "Integer"}, {"FMEMO", "BLOB(0,1)"}},
          {"FCXTJ_NAME"}};
}

// The name repeats on each detail row of a template, and the self-numbered FAUTONO completes the
// key to keep those rows apart.
ExchangeTable Cxtj() {
  return {"CXTJ",
          {{"FCXTJ_NAME", "Varchar(30)"},
           {"FAUTONO", "AUTOINC"},
           {"FNAME", "Varchar(6)"},
           {"DNAME", "Varchar(4)"},
           {"LOP", "Varchar(3)"},
           {"COP", "Integer"},
           {"VALUE1", "Varchar(20)"},
           {"VALUE2", "Varchar(20)"},
           {"FLEN", "Integer"},
           {"USENAME", "Varchar(10)"},
           {"REM", "Varchar(30)"}},
          {"FCXTJ_NAME", "FAUTONO"}};
}

// Only TBBS travels as bytes; the BLOB(0,1) columns keep the default text transfer.
ExchangeTable TbList() {
  return {"TBList",
          {{"FNO", "Integer"},
           {"FNAME", "VarChar(40)"},
           {"USERNAME", "VarChar(10)"},
           {"BTM", "VarChar(50)"},
           {"STB", "BLOB(0,1)"},
           {"ITEM", "BLOB(0,1)"},
           {"LPP", "Integer"},
           {"PMODE", "VarChar(3)"},
           {"FONT", "BLOB(0,1)"},
           {"RD", "BLOB(0,1)"},
           {"TBBS", "BLOB(1,2)", kRawTransfer}},
          {"FNO"}};
}

ExchangeTable Xhk() {
  return {"XHK",
          {{"FNO", "Integer"},
           {"FTYPE", "VarChar(1)"},
           {"FNAME", "VarChar(30)"},
           {"FF1", "VarChar(10)"},
           {"FS1", "VarChar(2)"},
           {"VAL11", "VarChar(16)"},
           {"VAL12", "VarChar(16)"},
           {"FF2", "VarChar(10)"},
           {"FS2", "VarChar(2)"},
           {"VAL21", "VarChar(16)"},
           {"VAL22", "VarChar(16)"},
           {"TJ", "VarChar(254)"}},
          {"FNO"}};
}

ExchangeTable CxjgMaster() {
  return {"CXJG_MASTER",
          {{"FCXJG_NAME", "Varchar(30)"}, {"XH", "Integer"}, {"FAUTONO", "Integer"}, {"FMEMO", "BLOB(0,1)"}},
          {"FCXJG_NAME"}};
}

// As in CXTJ, the AUTOINC column makes the key unique among rows that share a name, and the import
// leaves it to the database.
ExchangeTable Cxjg() {
  return {"CXJG",
          {{"FCXJG_NAME", "Varchar(30)"},
           {"FAUTONO", "AUTOINC"},
           {"FNAME", "Varchar(6)"},
           {"DNAME", "Varchar(20)"},
           {"WIDTH", "Integer"},
           {"XH", "Integer"},
           {"DM", "Varchar(3)"},
           {"USERNAME", "Varchar(10)"},
           {"REM", "Varchar(20)"},
           {"EXP", "Varchar(40)"}},
          {"FCXJG_NAME", "FAUTONO"}};
}

// The memo blobs are marked raw one by one, because the transfer does not follow from the type:
// FTJHTJ is a Memo column and still travels as bytes. FNO is text here, not an Integer as in the
// other numbered kinds.
ExchangeTable TjList() {
  return {"TJList",
          {{"FNO", "varChar(6)"},
           {"FNAME", "VarChar(40)"},
           {"FTJBS", "BLOB(1,2)", kRawTransfer},
           {"FTJHTJ", "BLOB(0,1)", kRawTransfer},
           {"FTJLTJ", "BLOB(0,1)", kRawTransfer},
           {"FTJAithmetic", "BLOB(0,1)", kRawTransfer}},
          {"FNO"}};
}

// The values are positional and must follow the member order of TemplateKindDescriptor; two
// neighbouring strings swapped would still compile. A kind sets either nameColumn with a detail
// table, or numberColumn with maximumQuery, and the import chooses its path by nameColumn.
std::vector<TemplateKindDescriptor> MakeKinds() {
  std::vector<TemplateKindDescriptor> kinds;
  kinds.push_back({TemplateKind::FixQuery, "frm_ASS_FixQueryImportAndExport", "固定条件查询导入导出窗口",
                   "Select * from CXTJ_MASTER Order by XH",
                   {{"Selected", 5, "请选择"}, {"XH", 10, "序号"}, {"FCXTJ_NAME", 50, "汉字描述"}},
                   {"FAUTONO", "FMEMO"}, "CXTJ_MASTER", true, true, true, CxtjMaster(), Cxtj(), "FCXTJ_NAME", nullptr,
                   nullptr, "XH", "FCXTJ_NAME", " Select * From CXTJ_MASTER ", "请选择要导出固定条件！",
                   "创建CXTJ_MASTER表出错！", "固定条件查询导出成功！", "固定条件查询导入成功！",
                   " 查询条件已存在，是否覆盖已有的查询条件？"});
  // The alias FNO in the maximum query is needed, because the import finds the result by
  // numberColumn. The kind string is in capitals although the table is TBList, and KindOfString
  // compares it exactly.
  kinds.push_back({TemplateKind::FixSheetOut, "frm_ASS_FixSheetOutImportAndExport", "固定表格输出模板导入导出窗口",
                   " Select * From TBList ",
                   {{"Selected", 7, "请选择"}, {"FNO", 5, "编号"}, {"FNAME", 48, "名称"}},
                   {"USERNAME", "BTM", "STB", "ITEM", "LPP", "PMODE", "FONT", "RD", "TBBS"}, "TBLIST", false, true, true,
                   TbList(), std::nullopt, nullptr, "FNO", " Select Max(FNO) As FNO From TBList ", "FNO", "FNAME",
                   " Select * From TBList ", "请选择要导出的固定表格输出模板！", "创建TBList表出错！",
                   "固定表格输出模板导出成功！", "固定表格输出模板导入成功！", nullptr});
  // Without a name there is no clash to ask about, so the question stays null.
  kinds.push_back({TemplateKind::ProofreadExpression, "frm_ASS_ProofreadExpressionImportAndExport",
                   "校核表达式导入导出窗口", " Select * From XHK ",
                   {{"Selected", 7, "请选择"}, {"FNO", 10, "序号"}, {"FNAME", 44, "汉字描述"}},
                   {"FTYPE", "FF1", "FS1", "VAL11", "VAL12", "FF2", "FS2", "VAL21", "VAL22", "TJ"}, "XHK", false, true,
                   true, Xhk(), std::nullopt, nullptr, "FNO", " Select Max(FNO) As FNO From XHK ", "FNO", "FNAME",
                   " Select * From XHK ", "请选择要导出的校核表达式！", "创建XHK表出错！", "校核表达式导出成功！",
                   "校核表达式导入成功！", nullptr});
  kinds.push_back({TemplateKind::QueryOutFormat, "frm_ASS_QueryOutFormatImportAndExport", "查询输出格式导入导出窗口",
                   "Select * from CXJG_MASTER Order by XH",
                   {{"Selected", 7, "请选择"}, {"XH", 7, "编号"}, {"FCXJG_NAME", 50, "名称"}}, {"FAUTONO", "FMEMO"},
                   "CXJG_MASTER", true, true, true, CxjgMaster(), Cxjg(), "FCXJG_NAME", nullptr, nullptr, "XH",
                   "FCXJG_NAME", " Select * From CXJG_MASTER ", "请选择要导出的查询输出格式！",
                   "创建CXJG_MASTER表出错！", "查询输出格式导出成功！", "查询输出格式导入成功！",
                   "查询输出格式已存在，是否覆盖已有的格式？"});
  // CInt makes Max compare numbers; as texts, 9 would rank above 10 and the next number could
  // already be taken.
  kinds.push_back({TemplateKind::TJList, "frm_ASS_TJListImportAndExport", "简要数据统计导入导出", " Select * From TJList ",
                   {{"Selected", 5, "请选择"}, {"FNO", 6, "编号"}, {"FNAME", 40, "名称"}},
                   {"FTJBS", "FTJHTJ", "FTJLTJ", "FTJAithmetic"}, "TJLIST", false, false, false, TjList(), std::nullopt,
                   nullptr, "FNO", " Select Max(CInt(FNO)) As FNO From TJList ", "FNO", "FNAME",
                   " Select * From TJLIST ", "请选择要导出的简要数据统计模板！", "创建TJList表出错！",
                   "简要数据统计模板导出成功！", "简要数据统计模板导入成功！", nullptr});
  return kinds;
}

}  // namespace

int ExchangeColumn::AlphaWidth() const {
  if (!ExchangeTypeStartsWith(type, "VARCHAR(")) return 0;
  const char* digits = type + std::strlen("Varchar(");
  int width = 0;
  // Reading stops at the first character that is no digit: for Varchar(30) the text from `digits`
  // is "30)" and the width becomes 30. Without digits the width stays 0.
  std::from_chars(digits, digits + std::strlen(digits), width);
  return width;
}

bool ExchangeColumn::AutoIncrement() const { return ExchangeTypeStartsWith(type, "AUTOINC"); }
bool ExchangeColumn::Memo() const { return ExchangeTypeStartsWith(type, "BLOB(0,1)"); }
bool ExchangeColumn::Binary() const { return ExchangeTypeStartsWith(type, "BLOB(1,2)"); }

// The result points into `columns`, so it is valid only while the table lives and its columns are
// unchanged; an unknown name gives nullptr.
const ExchangeColumn* ExchangeTable::Column(const std::string& wanted) const {
  for (const ExchangeColumn& column : columns) {
    if (platform::GbkSameTextIgnoreAsciiCase(column.name, wanted)) return &column;
  }
  return nullptr;
}

const std::vector<TemplateKindDescriptor>& TemplateKinds() {
  static const std::vector<TemplateKindDescriptor> kinds = MakeKinds();
  return kinds;
}

const TemplateKindDescriptor& KindDescriptor(TemplateKind kind) {
  for (const TemplateKindDescriptor& descriptor : TemplateKinds()) {
    if (descriptor.kind == kind) return descriptor;
  }
  // Reached only when an enum value has no entry in MakeKinds, which is a programming error and
  // not a matter of input.
  throw std::logic_error("template kind without a descriptor");
}

const TemplateKindDescriptor* KindOfString(const std::string& kindString) {
  for (const TemplateKindDescriptor& descriptor : TemplateKinds()) {
    if (kindString == descriptor.kindString) return &descriptor;
  }
  return nullptr;
}

std::vector<std::string> ExchangeCreateStatement(const ExchangeTable& table) {
  std::vector<std::string> lines = {std::string("Create Table ") + table.name, "("};
  // Each column line can end in a comma because the key clause follows the last one. CXTJ, for
  // example, closes with "Primary Key(FCXTJ_NAME, FAUTONO)" and then ")".
  for (const ExchangeColumn& column : table.columns) lines.push_back(std::string(column.name) + " " + column.type + ",");
  std::string key = "Primary Key(";
  for (size_t i = 0; i < table.key.size(); ++i) key += std::string(i == 0 ? "" : ", ") + table.key[i];
  lines.push_back(key + ")");
  lines.push_back(")");
  return lines;
}

}  // namespace shell
