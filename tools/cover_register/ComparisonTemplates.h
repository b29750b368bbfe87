#pragma once
// The comparison tool's three workbook templates (WebPumpOut rows 4 to 6): the same
// seven sheets with the same texts, one per sub-table compared, told apart by the
// colour of their headings. Each sheet frames its data cells as the tool finds them:
// a column headed by a text beginning with "编" (the row numbers) left of the data and
// a row starting with "甲" (the column numbers) above it. Cells that take no value hold
// "—".

#include "platform/documents/Workbook.h"

namespace tools::cover_register {

enum class ComparisonSide { A, B, Difference };

platform::Workbook ComparisonTemplateWorkbook(ComparisonSide side);

}  // namespace tools::cover_register
