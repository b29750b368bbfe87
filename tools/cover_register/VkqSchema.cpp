/*
 * Builds the Create Table statements for the working file, the blank and the year tables, and runs
 * them on the connection it is given. Names are held as UTF-8 literals and turned into GBK only
 * when a statement or a name is put together. The two column lists drive both the register tables
 * and what RegisterTextColumns hands out, so one edit changes both. CreateVkqTables lays out an
 * empty file; year tables are made one set at a time, each followed by its index, whose name is
 * looked up first so that adding it again does nothing.
 */
#include "tools/cover_register/VkqSchema.h"

#include <exception>

#include "platform/access/SqliteStatement.h"
#include "platform/text/Gbk.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// WorkbookOutput finds these columns by name and prints an absent one as empty text, so a name
// changed only here would blank its cells without an error.
const std::vector<RegisterColumn> kLxColumns = {
    {"填报单位代码", 255}, {"填报单位代码对应名称", 255}, {"填报单位", 255}, {"姓名", 255},
    {"性别", 255},         {"出生年月", 8},               {"参加革命工作时间", 8}, {"入党时间", 8},
    {"离休时间", 8},       {"离休时工作单位及职务", 255}, {"现享受待遇", 255},     {"待遇批准时间", 8},
    {"待遇批准文号", 255}, {"是否在京", 255},             {"套表编号", 200},
};

const std::vector<RegisterColumn> kTxColumns = {
    {"填报单位代码", 255}, {"填报单位代码对应名称", 255}, {"填报单位", 255}, {"姓名", 255},
    {"性别", 255},         {"出生年月", 8},               {"参加工作时间", 8}, {"入党时间", 8},
    {"退休时间", 8},       {"职务", 255},                 {"级别", 255},       {"单位名称", 255},
    {"单位性质", 255},     {"是否在京", 255},             {"套表编号", 200},
};

std::string CoverTableSql() {
  std::string sql = Gbk("Create Table 封面信息 (自动编号 Int Identity(1,1) Primary Key, 序号 Integer");
  for (const char* column : {"封面标题", "填报单位代码", "填报单位代码对应名称", "填报单位", "负责人", "填表人",
                             "报出时间", "联系电话", "手机"})
    sql += ", " + Gbk(column) + " Varchar(255)";
  return sql + Gbk(", 套表编号 Varchar(50))");
}

std::string TemplateTableSql() {
  return Gbk("Create Table WebPumpOut (TemplateID Integer Primary Key, TemplateName Varchar(50), "
             "Template LongBinary, Definition LongBinary, 备注 Varchar(255))");
}

std::string RegisterTableSql(RegisterKind kind) {
  // 自动编号 is numbered by the tools (largest plus one); as the key it refuses a
  // number that two processes took at once.
  std::string sql = "Create Table " + RegisterTableName(kind) + Gbk(" (自动编号 Integer Primary Key, 序号 Integer");
  for (const RegisterColumn& column : RegisterTextColumns(kind))
    sql += ", " + Gbk(column.name) + " Varchar(" + std::to_string(column.width) + ")";
  return sql + ")";
}

std::string YearDataTableSql(const std::string& set) {
  std::string sql = "Create Table " + YearDataTableName(set) + Gbk(" (自动编号 Int Identity(1,1) Primary Key");
  for (const char* column : {"统计年度", "套表编号", "套表名称"}) sql += ", " + Gbk(column) + " Varchar(255)";
  sql += Gbk(", 编号 Integer, 单位 Varchar(255)");
  // Each n adds three columns, for n = 1 表1 Memo, 附表1 Memo and 表1标志 Integer, which makes 90
  // columns over the loop.
  for (int n = 1; n <= 30; ++n) {
    const std::string number = std::to_string(n);
    sql += ", " + Gbk("表") + number + " Memo, " + Gbk("附表") + number + " Memo, " + Gbk("表") + number +
           Gbk("标志") + " Integer";
  }
  return sql + Gbk(", 填报人 Varchar(255), 电话号码 Varchar(255), 选择标志 Bit)");
}

}  // namespace

const std::vector<std::string>& YearDataSets() {
  static const std::vector<std::string> sets = {"6", "7", "31", "83"};
  return sets;
}

std::string YearDataTableName(const std::string& set) { return "Data" + set; }

// The index comes second because it names columns of the table; an error from either step reaches
// the caller.
void CreateYearDataTable(platform::access::TADOConnection& connection, const std::string& set) {
  connection.Execute(YearDataTableSql(set));
  AddYearDataIndex(connection, set);
}

bool VkqIndexExists(platform::access::TADOConnection& connection, const std::string& name) {
  platform::access::SqliteStatement statement(connection.Handle(),
                                              "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                                              "sqlite_master");
  statement.BindText(1, name);
  // A row means the index is there. The name is compared exactly, so AddYearDataIndex must look up
  // the same spelling it creates, such as Data31YearUnit.
  return statement.Step();
}

void AddYearDataIndex(platform::access::TADOConnection& connection, const std::string& set) {
  const std::string table = YearDataTableName(set), name = table + "YearUnit";
  if (VkqIndexExists(connection, name)) return;
  connection.Execute("Create Index " + name + " On [" + table + Gbk("] ([统计年度], [编号])"));
}

void TryAddYearDataIndex(platform::access::TADOConnection& connection, const std::string& set) {
  try {
    AddYearDataIndex(connection, set);
  } catch (const std::exception&) {
  }
}

const std::string& RegisterTableName(RegisterKind kind) {
  static const std::string lx = Gbk("离休省级干部登记表"), tx = Gbk("退休省级干部登记表");
  return kind == RegisterKind::LX ? lx : tx;
}

const std::vector<RegisterColumn>& RegisterTextColumns(RegisterKind kind) {
  return kind == RegisterKind::LX ? kLxColumns : kTxColumns;
}

std::vector<std::string> VkqTableNames() {
  return {Gbk("封面信息"), "WebPumpOut", RegisterTableName(RegisterKind::LX), RegisterTableName(RegisterKind::TX)};
}

// No statement tests for an existing table, so the database must not hold these yet. The order is
// the one VkqTableNames reports, and a table added here belongs there too.
void CreateVkqTables(platform::access::TADOConnection& connection) {
  connection.Execute(CoverTableSql());
  connection.Execute(TemplateTableSql());
  connection.Execute(RegisterTableSql(RegisterKind::LX));
  connection.Execute(RegisterTableSql(RegisterKind::TX));
}

}  // namespace tools::cover_register
