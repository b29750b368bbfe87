/*
 * Offers a list of unit names supplied through SetItems and closes with OK only when at least one
 * is ticked.
 */
#include "stats/forms/Tlists.h"

namespace stats {

Tlists::Tlists(Tdhk& dhk, QWidget* parent)
    : TickListDialog(dhk, "Tlists", "单位名导入", "请选择要导入的单位名", parent) {}

void Tlists::SetItems(const std::vector<std::string>& items) {
  items_ = items;
  ShowItems(items_);
}

void Tlists::Button1Click() {
  if (!TickedItems().empty()) accept();
}

}  // namespace stats
