#pragma once
// Templates from an exchange folder into the current subsystem database. The folder
// comes from another installation, so its names reach the database only as bound
// values. Kinds with names replace a template of the same name (ASCII case ignored, as
// the table's key compares) once the user agrees; numbered kinds add every row under a
// new number above the table's highest. Each template (the old one's delete, its master
// row and its detail rows) is one transaction: a failure keeps the old template and
// ends the import, the templates imported before it stay. Columns the database table
// lacks, and identity columns, are left out: the database numbers those itself.

#include <string>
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

// The detail rows of one name in the exchange folder, in the folder table's order.
class ExchangeDetailSource {
 public:
  virtual ~ExchangeDetailSource() = default;
  virtual std::vector<ExchangeRow> DetailRows(const std::string& name) = 0;
};

// Imports the ticked rows of `list` (the folder's master or only table), in tick order;
// `details` serves the kinds with detail rows. Shows the kind's success message at the
// end, whatever clashes were declined; a failure raises the layer's error instead.
void ImportTemplates(const TemplateKindDescriptor& kind, platform::TDataSet& list,
                     const std::vector<platform::TBookmark>& ticked, ExchangeDetailSource* details,
                     platform::access::TADOConnection* database);

}  // namespace shell
