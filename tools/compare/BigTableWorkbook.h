#pragma once
// The big-table window's designed workbook: sheet 1 "离休大数表" and sheet 2 "退休大数表",
// each with three heading rows - the year in cell (1,1), "序号" and "项目" over columns
// 1 and 2, each group's caption over its counters in row 2 and each counter's caption
// in row 3 - and the data from row 4, the counter at table position p in column p − 2.

#include "platform/documents/Workbook.h"

namespace tools::compare {

platform::Workbook BigTableWorkbook();

}  // namespace tools::compare
