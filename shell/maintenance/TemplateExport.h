#pragma once
// What an export of templates writes into the exchange folder, gathered from the
// subsystem database: the ticked rows of the dialog's list in tick order, and for a kind
// with detail rows the rows of each ticked name, read by a bound name so any name
// (quotes included) finds its own rows. Texts are cut to the exchange columns' widths on
// a GBK character boundary, master and detail rows alike.

#include <vector>

#include "platform/dataset/DataSetTypes.h"
#include "shell/maintenance/TemplateExchangeRows.h"
#include "shell/maintenance/TemplateKind.h"

namespace platform {
class TDataSet;
}
namespace platform::access {
class TADOConnection;
}

namespace shell {

struct ExchangeTableRows {
  const ExchangeTable* table;
  std::vector<ExchangeRow> rows;
};

// The master (or only) table first, then the detail table. `list` is the dialog's list
// on `database`; it is left on the last ticked row.
std::vector<ExchangeTableRows> CollectExport(const TemplateKindDescriptor& kind, platform::TDataSet& list,
                                             const std::vector<platform::TBookmark>& ticked,
                                             platform::access::TADOConnection* database);

}  // namespace shell
