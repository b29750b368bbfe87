#include "engine/sql/TKORVELQueryDataLink.h"

#include "engine/sql/TKORVELQuery.h"

namespace korvel {

platform::TDataSet* TKORVELQueryDataLink::GetDetailDataSet() { return &query_; }

void TKORVELQueryDataLink::ActiveChanged() {
  if (query_.Active()) query_.RefreshParams();
}

void TKORVELQueryDataLink::CheckBrowseMode() {
  if (query_.Active()) query_.CheckBrowseMode();
}

// A change of one field is not a new master record: only a whole-record change runs
// the query again.
void TKORVELQueryDataLink::RecordChanged(platform::TField* field) {
  if (field == nullptr && query_.Active()) query_.RefreshParams();
}

}  // namespace korvel
