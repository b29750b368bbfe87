#pragma once
// The tools' working file (data\vkq.dat) and its blank copy (vkqblank.dll): the cover
// table 封面信息, the template table WebPumpOut and the two registers. The same layout
// serves the working file, the blank and every report file made from the blank.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"

namespace tools::cover_register {

enum class RegisterKind { LX, TX };  // 离休, 退休

struct RegisterColumn {
  const char* name;  // UTF-8 source of the GBK name
  int width;         // characters
};

// The register table's name (GBK).
const std::string& RegisterTableName(RegisterKind kind);
// The text columns of a register after 自动编号 and 序号, in table order.
const std::vector<RegisterColumn>& RegisterTextColumns(RegisterKind kind);

// The names (GBK) of the tables the layout defines, in creation order.
std::vector<std::string> VkqTableNames();

// Creates the tables of the layout on an empty database; WebPumpOut's rows come from
// CompleteTemplateTable.
void CreateVkqTables(platform::access::TADOConnection& connection);

// The report sets whose years the comparison tool keeps in the working file, each in
// a table Data<set>: "6", "7", "31", "83".
const std::vector<std::string>& YearDataSets();
// "Data" + set.
std::string YearDataTableName(const std::string& set);
// Creates Data<set>: 自动编号, 统计年度, 套表编号, 套表名称, 编号, 单位, then 表n, 附表n and
// 表n标志 for n = 1 to 30, then 填报人, 电话号码, 选择标志.
void CreateYearDataTable(platform::access::TADOConnection& connection, const std::string& set);

// The index of Data<set> on (统计年度, 编号): the big tables read a year's units in
// number order, and without it the database sorts every row with its texts. It is an
// index only: no table, column or row changes, and a statement that orders its rows
// returns what it returned before. Makes it where the file lacks it; raises the
// database layer's error when it cannot.
void AddYearDataIndex(platform::access::TADOConnection& connection, const std::string& set);
// The same for a file that may lack it (one made before the index was): where the file
// cannot take it (read-only, held by another program) the year is read as before, only
// slower, so nothing is raised.
void TryAddYearDataIndex(platform::access::TADOConnection& connection, const std::string& set);

// Whether the file holds an index of that name.
bool VkqIndexExists(platform::access::TADOConnection& connection, const std::string& name);

}  // namespace tools::cover_register
