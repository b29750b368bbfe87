#pragma once
// The template exchange folder on disk: each kind's tables as Paradox tables that
// another installation reads. An export replaces the kind's tables in one transaction
// on the folder, so a failure anywhere (a table that cannot be made, a row the key
// refuses, a file that cannot be written or moved) leaves every table of the folder as
// it was; the other kinds' tables are never touched. A folder from elsewhere is checked
// before anything is read from it: a table of another layout does not open.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/maintenance/TemplateExport.h"
#include "shell/maintenance/TemplateImport.h"
#include "shell/maintenance/TemplateKind.h"

namespace platform {
class TDataSet;
class TQuery;
}  // namespace platform

namespace shell {

// The master (or only) table of an export could not be created: the dialog shows the
// kind's own message instead of the layer's.
class ExchangeTableNotCreated : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the kind's tables in `folder` (Windows form) by `tables` (CollectExport).
void WriteExchangeFolder(const std::string& folder, const TemplateKindDescriptor& kind,
                         const std::vector<ExchangeTableRows>& tables);

// Raises the layer's error naming the first field of `table` that `dataset` lacks or
// holds with another type or width.
void CheckExchangeLayout(const ExchangeTable& table, platform::TDataSet& dataset);

// Opens `query` on the kind's master (or only) table of `folder` and checks its layout.
void OpenExchangeList(platform::TQuery& query, const TemplateKindDescriptor& kind, const std::string& folder);

// The detail rows of the folder's detail table, by bound name, checked like the list.
class ExchangeFolderDetails : public ExchangeDetailSource {
 public:
  ExchangeFolderDetails(const TemplateKindDescriptor& kind, std::string folder);
  ~ExchangeFolderDetails() override;
  std::vector<ExchangeRow> DetailRows(const std::string& name) override;

 private:
  const TemplateKindDescriptor& kind_;
  std::string folder_;
};

}  // namespace shell
