#include "tools/compare/BigTableRules.h"

#include <string>
#include <vector>

#include "platform/dataset/TField.h"
#include "tools/common/DelimitedText.h"
#include "tools/compare/CDataOperate.h"

namespace tools::compare {

namespace {

// The rows of a table text and their cells; a remark after the last ";" is dropped
// and an empty row has no cells.
std::vector<std::vector<std::string>> TableRows(std::string_view text) {
  if (const size_t last = text.rfind(';'); last != std::string_view::npos) text = text.substr(0, last + 1);
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : SplitDelimitedText(text, ';'))
    rows.push_back(row.empty() ? std::vector<std::string>{} : SplitDelimitedText(row, ','));
  return rows;
}

void AddToField(platform::TDataSet& data, int position, const std::string& cell) {
  platform::TField* field = data.Fields(position);
  const int32_t value = LeadingWholeNumber(cell);
  field->SetAsInteger(field->IsNull() ? value : field->AsInteger() + value);
}

}  // namespace

void AddTableTextToFields(platform::TDataSet& data, std::string_view text, int base) {
  const std::vector<std::vector<std::string>> rows = TableRows(text);
  for (size_t r = 0; r < rows.size(); ++r) {
    const size_t n = rows[r].size();
    for (size_t c = 0; c < n; ++c) AddToField(data, base + static_cast<int>(c + n * r), rows[r][c]);
  }
}

void AddTable6TextToFields(platform::TDataSet& data, std::string_view text, int base) {
  static constexpr size_t kTakenCells[] = {0, 1, 11, 14};
  const std::vector<std::vector<std::string>> rows = TableRows(text);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t k = 0; k < 4; ++k)
      if (kTakenCells[k] < rows[r].size()) AddToField(data, base + static_cast<int>(4 * r + k), rows[r][kTakenCells[k]]);
}

void SetFirstCellText(platform::TField& field, std::string_view text) {
  field.SetAsString(std::string(text.substr(0, text.find(','))));
}

}  // namespace tools::compare
