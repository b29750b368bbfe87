#pragma once
// The tools' working file (data\vkq.dat) and its blank copy (vkqblank.dll): the cover
// table 封面信息, the template table WebPumpOut and the two registers. The same layout
// serves the working file, the blank and every report file made from the blank.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"

namespace tools {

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

}  // namespace tools
