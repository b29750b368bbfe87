#pragma once
// A table of columns standing in for a cursor's fields or a statement's source
// columns: the resolver the checker calls and the reader the evaluator calls, with
// values held per column in a small record.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/expr/CheckExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpressionLinks.h"
#include "platform/text/Gbk.h"

namespace korvel::test {

struct FakeColumn {
  std::string name;
  uint8_t type;
  uint8_t subType;
  int32_t size;
  uint8_t scale;
};

// name string(20), memo, pic graphic blob, d date, t time, ts timestamp, b boolean,
// s small integer, i integer, w word, l large integer, f float, m money, bcd BCD(2),
// by bytes(10), n50/n10/n5 strings of those sizes, abc and Smith strings.
inline const std::vector<FakeColumn>& FakeColumnTable() {
  static const std::vector<FakeColumn> columns = {
      {"name", 1, 0, 21, 0},  {"memo", 3, 22, 0, 0}, {"pic", 3, 26, 0, 0},  {"d", 2, 0, 4, 0},
      {"t", 10, 0, 4, 0},     {"ts", 11, 0, 8, 0},   {"b", 4, 0, 2, 0},     {"s", 5, 0, 2, 0},
      {"i", 6, 0, 4, 0},      {"w", 12, 0, 2, 0},    {"l", 18, 0, 8, 0},    {"f", 7, 0, 8, 0},
      {"m", 7, 21, 8, 0},     {"bcd", 8, 0, 34, 2},  {"by", 9, 0, 10, 0},   {"n50", 1, 0, 50, 0},
      {"n10", 1, 0, 10, 0},   {"n5", 1, 0, 5, 0},    {"abc", 1, 0, 10, 0},  {"Smith", 1, 0, 10, 0},
  };
  return columns;
}

inline ColumnResolver FakeResolver() {
  return [](TExpToken& node) {
    const auto& columns = FakeColumnTable();
    for (size_t i = 0; i < columns.size(); ++i) {
      if (platform::GbkSameTextIgnoreAsciiCase(columns[i].name, node.ColumnName)) {
        node.FieldNumber = static_cast<uint16_t>(i + 1);
        node.DataType = columns[i].type;
        node.SubType = columns[i].subType;
        node.SetDataSize(columns[i].size);
        node.Scale = columns[i].scale;
        node.CorrelationName.clear();
        return true;
      }
    }
    return false;
  };
}

// Values of one record by column name; a column without a value reads as NULL.
struct FakeRecord {
  std::map<std::string, std::vector<uint8_t>> values;
};

inline ColumnReader FakeReader() {
  return [](const void* recordData, TExpToken& node) {
    const auto* record = static_cast<const FakeRecord*>(recordData);
    auto found = record->values.find(node.ColumnName);
    std::fill(node.Value.begin(), node.Value.end(), 0);
    if (found == record->values.end()) {
      node.IsNull = 1;
      return;
    }
    node.IsNull = 0;
    const std::vector<uint8_t>& bytes = found->second;
    if (node.DataType == edtString || node.DataType == edtBlob) {
      SetValueText(node, std::string(bytes.begin(), bytes.end()));
      if (node.DataType == edtBlob && node.SubType != edsMemo) node.SetDataSize(static_cast<int32_t>(bytes.size()));
      return;
    }
    std::memcpy(node.Value.data(), bytes.data(), bytes.size());
  };
}

}  // namespace korvel::test
