#pragma once
// A row of an exchange table as it travels between the subsystem database and the
// exchange folder: one value per column of the table, in the table's order, each as
// text or as raw bytes by the column's transfer; an empty place is a null value. An
// AUTOINC column's place stays empty: the exchange table numbers it.

#include <optional>
#include <string>
#include <vector>

#include "shell/maintenance/TemplateKind.h"

namespace platform {
class TDataSet;
}

namespace shell {

struct ExchangeRow {
  std::vector<std::optional<std::string>> values;

  // The value of `column` of `table` (nothing when null or not in the table).
  std::optional<std::string> Value(const ExchangeTable& table, const std::string& column) const;
  void SetValue(const ExchangeTable& table, const std::string& column, std::optional<std::string> value);
};

// The columns of `table` from the current record of `dataset`: text columns as text,
// raw ones as their bytes; a column the dataset lacks, or a null field, is null.
ExchangeRow ReadExchangeRow(const ExchangeTable& table, platform::TDataSet& dataset);

// Cuts every text longer than its alpha column to the column's bytes, never inside a
// GBK character, so a master and its detail rows cut one name alike.
void CutToExchangeWidths(const ExchangeTable& table, ExchangeRow& row);

}  // namespace shell
