#pragma once
// The comparison tool's two big tables in the working file: one row per reporting
// unit of a statistics year, 大数表_离休 (195 fields) and 大数表_退休 (162 fields), each
// with an index on myGuid. Fields 0 to 4 are myGuid, 统计年度, 中央地方, 单位序号 and
// 单位名称; every field from position 5 on is a long integer counter named
// group + "_" + counter.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"

namespace tools::cover_register {

enum class BigTableKind { LX, TX };  // 离休, 退休

// The table's name (GBK).
std::string BigTableName(BigTableKind kind);
// The names (GBK) of all fields, in table order.
const std::vector<std::string>& BigTableFieldNames(BigTableKind kind);
// The position of the first counter.
constexpr int kBigTableFirstCounter = 5;

// Creates the table and its index on myGuid.
void CreateBigTable(platform::access::TADOConnection& connection, BigTableKind kind);

}  // namespace tools::cover_register
