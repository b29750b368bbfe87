#include "stats/KeptFieldIndex.h"

#include "platform/dataset/TField.h"

namespace stats {

platform::TField* KeptFieldIndex::Field(const platform::TDataSet& table, const std::string& name) {
  auto found = positions_.find(name);
  if (found != positions_.end() && found->second >= 0 && found->second < table.FieldCount()) {
    platform::TField* field = table.Fields(found->second);
    if (field->FieldName() == name) return field;
  }
  platform::TField* field = table.FieldByName(name);
  // Names are few per table; a table with many more starts afresh.
  constexpr size_t kKeptNames = 1024;
  if (found == positions_.end() && positions_.size() >= kKeptNames) positions_.clear();
  positions_[name] = field->Index();
  return field;
}

}  // namespace stats
