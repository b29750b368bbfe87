/*
 * Gathers the rows of an export in memory, without touching the exchange folder. CollectExport
 * walks the bookmarks, reads each master row from the list and, for a kind with details, has
 * CollectDetailRows query the database for that name. Both sorts of row are cut to the exchange
 * widths just before they are stored.
 */
#include "shell/maintenance/TemplateExport.h"

#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TDataSet.h"

namespace shell {

namespace {

// The detail rows of the database that belong to `name`, in the database's order.
void CollectDetailRows(const ExchangeTable& detail, const char* nameColumn, const std::string& name,
                       platform::access::TADOConnection* database, std::vector<ExchangeRow>& rows) {
  platform::access::TADOQuery query;
  query.SetConnection(database);
  // The table and column names come from the kind's descriptor and are joined into the text; only
  // the name is bound.
  query.SQL().Add(std::string(" Select * From ") + detail.name + " Where " + nameColumn + " = :Name");
  query.Parameters().ParamByName("Name").SetAsString(name);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    ExchangeRow row = ReadExchangeRow(detail, query);
    CutToExchangeWidths(detail, row);
    rows.push_back(std::move(row));
  }
}

}  // namespace

std::vector<ExchangeTableRows> CollectExport(const TemplateKindDescriptor& kind, platform::TDataSet& list,
                                             const std::vector<platform::TBookmark>& ticked,
                                             platform::access::TADOConnection* database) {
  // The result points into `kind`, which must outlive it. The detail table, when there is one, is
  // at index 1, as the loop below expects.
  std::vector<ExchangeTableRows> tables = {{&kind.master, {}}};
  if (kind.detail) tables.push_back({&*kind.detail, {}});
  for (const platform::TBookmark& bookmark : ticked) {
    list.GotoBookmark(bookmark);
    ExchangeRow master = ReadExchangeRow(kind.master, list);
    if (kind.detail) {
      // The detail rows are found by the whole name, before it is cut.
      const std::string name = master.Value(kind.master, kind.nameColumn).value_or(std::string());
      CollectDetailRows(*kind.detail, kind.nameColumn, name, database, tables[1].rows);
    }
    // Were this done earlier, a 14-byte name in a 10-byte column would be looked up by its first
    // 10 bytes and miss its detail rows.
    CutToExchangeWidths(kind.master, master);
    tables[0].rows.push_back(std::move(master));
  }
  return tables;
}

}  // namespace shell
