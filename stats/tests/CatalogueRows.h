#pragma once
// Test helper: rows appended to an open report-set catalogue `tb`.

#include <tuple>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"

namespace stats::fixtures {

// 编号, 名称 (UTF-8 source of the GBK text), 归口.
using CatalogueRow = std::tuple<int, const char*, int>;

inline void AddCatalogueRows(korvel::TKORVELTable& tb, const std::vector<CatalogueRow>& rows) {
  using platform::Gbk;
  for (const auto& [number, name, group] : rows) {
    tb.Append();
    tb.FieldByName(Gbk("编号"))->SetAsInteger(number);
    tb.FieldByName(Gbk("名称"))->SetAsString(Gbk(name));
    tb.FieldByName(Gbk("归口"))->SetAsInteger(group);
    tb.Post();
  }
}

}  // namespace stats::fixtures
