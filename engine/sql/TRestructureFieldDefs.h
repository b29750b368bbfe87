#pragma once
// The field and index definitions a table restructure works from. Each belongs to its
// table and goes out of date with every property change of the table; the field
// collection answers the field number of a name.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TIndexDefs.h"

namespace korvel {

class TKORVELTable;

struct TRestructureFieldDef {
  std::string Name;
  int FieldNo = 0;
};

struct TRestructureIndexDef {
  std::string Name;
  std::string Fields;
  platform::TIndexOptions Options = 0;
};

// What both collections share: the table, the items and the up-to-date flag.
template <typename Item>
class TRestructureDefList {
 public:
  explicit TRestructureDefList(TKORVELTable& table) : table_(table) {}
  TKORVELTable& Table() const { return table_; }
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  int Count() const { return static_cast<int>(items_.size()); }
  const Item& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }

 protected:
  TKORVELTable& table_;
  std::vector<Item> items_;
  bool updated_ = false;
};

class TRestructureFieldDefs : public TRestructureDefList<TRestructureFieldDef> {
 public:
  using TRestructureDefList::TRestructureDefList;
  // The field number of the item named `name` (ignoring ASCII case); an unknown name
  // raises "Field '%s' not found".
  int FieldNumber(std::string_view name) const;
};

using TRestructureIndexDefs = TRestructureDefList<TRestructureIndexDef>;

}  // namespace korvel
