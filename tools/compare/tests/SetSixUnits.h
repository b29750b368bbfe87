#pragma once
// Test helper: units of set 6 in 2011 and 2012 in a working file's Data6, among them a
// name with a quote in it and one unit whose name holds another's number.

#include <string>

#include <gtest/gtest.h>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"

namespace tools::compare::fixtures {

inline ::testing::AssertionResult InsertSetSixUnits(platform::access::TADOConnection* connection) {
  const struct {
    const char* year;
    int number;
    const char* name;
  } units[] = {{"2011", 7, "甲'局"}, {"2011", 120, "乙厅"}, {"2012", 3, "甲'局"},
               {"2012", 12, "丙处"},  {"2012", 45, "第12中心"}, {"2012", 9, "乙厅"}};
  for (const auto& unit : units) {
    if (!CDataOperate::ExecuteSql(connection,
                                  platform::Gbk("Insert Into Data6 (统计年度, 套表编号, 编号, 单位) Values ('") +
                                      unit.year + "', '6', " + std::to_string(unit.number) + ", " +
                                      platform::access::QuoteText(platform::Gbk(unit.name)) + ")"))
      return ::testing::AssertionFailure() << "unit " << unit.number << " of " << unit.year << " not inserted";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tools::compare::fixtures
