/*
 * Moves a record into a row of optional strings, matched to the table's columns by position.
 * ReadExchangeRow fills the row at full length and CutToExchangeWidths shortens it as a separate
 * step, which lets a caller use the uncut values in between. Value and SetValue reach a place by
 * column name through ExchangeColumnIndex.
 */
#include "shell/maintenance/TemplateExchangeRows.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"

namespace shell {

namespace {

// Gives the first match, or -1. The comparison knows GBK because a character's second byte can
// equal an ASCII letter, which must not be case-folded.
int ExchangeColumnIndex(const ExchangeTable& table, const std::string& column) {
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (platform::GbkSameTextIgnoreAsciiCase(table.columns[i].name, column)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::optional<std::string> ExchangeRow::Value(const ExchangeTable& table, const std::string& column) const {
  const int index = ExchangeColumnIndex(table, column);
  // The size test covers a row not yet filled, whose list is empty.
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return std::nullopt;
  return values[static_cast<size_t>(index)];
}

void ExchangeRow::SetValue(const ExchangeTable& table, const std::string& column, std::optional<std::string> value) {
  const int index = ExchangeColumnIndex(table, column);
  if (index < 0) return;
  // Brings a new or short row to full length before the indexed write.
  values.resize(table.columns.size());
  values[static_cast<size_t>(index)] = std::move(value);
}

ExchangeRow ReadExchangeRow(const ExchangeTable& table, platform::TDataSet& dataset) {
  ExchangeRow row;
  row.values.resize(table.columns.size());
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const ExchangeColumn& column = table.columns[i];
    if (column.AutoIncrement()) continue;
    platform::TField* field = dataset.FindField(column.name);
    if (field == nullptr || field->IsNull()) continue;
    if (column.transfer == ExchangeTransfer::Raw) {
      const std::vector<uint8_t> bytes = field->AsBytes();
      row.values[i] = std::string(bytes.begin(), bytes.end());
    } else {
      row.values[i] = field->AsString();
    }
  }
  return row;
}

void CutToExchangeWidths(const ExchangeTable& table, ExchangeRow& row) {
  for (size_t i = 0; i < table.columns.size() && i < row.values.size(); ++i) {
    const int width = table.columns[i].AlphaWidth();
    std::optional<std::string>& value = row.values[i];
    // With a width of 5, three two-byte characters (6 bytes) are cut to 4 bytes, since a fifth
    // would split the third character.
    if (width > 0 && value && value->size() > static_cast<size_t>(width))
      value->resize(platform::GbkCutLength(*value, static_cast<size_t>(width)));
  }
}

}  // namespace shell
