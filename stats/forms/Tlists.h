#pragma once
// Tlists: the pick list of common units for the reporting-unit form ("单位名导入"):
// the caller fills it with "编号.单位" items and shows it; 确定 closes with OK only
// when at least one item is ticked, and the caller then reads the ticked ones. While
// shown it keeps a copy of all its items for the search.

#include <string>
#include <vector>

#include "stats/forms/TickListDialog.h"

namespace stats {

class Tlists : public TickListDialog {
 public:
  explicit Tlists(Tdhk& dhk, QWidget* parent = nullptr);

  // Fills the list (GBK items) before it is shown.
  void SetItems(const std::vector<std::string>& items);
  const std::vector<std::string>& listsAllItems() const { return allItems; }

  void Button1Click() override;

 protected:
  std::vector<std::string> ItemsOnShow() override { return items_; }

 private:
  std::vector<std::string> items_;
};

}  // namespace stats
