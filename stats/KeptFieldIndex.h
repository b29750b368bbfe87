#pragma once
// A field looked up by name once and then found at the position it had: checks write
// the same few fields of a wide table on every sub-table, where a search by name walks
// all its fields. The position is only a guess: the field found there must still bear
// the name, else the table (reopened or rebuilt) is searched again.

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dataset/TDataSet.h"

namespace stats {

class KeptFieldIndex {
 public:
  // The field `name` of `table`; raises as FieldByName does for an unknown name.
  platform::TField* Field(const platform::TDataSet& table, const std::string& name);

 private:
  std::unordered_map<std::string, int> positions_;
};

}  // namespace stats
