/*
 * Supplies ReportSetItems() as the list to tick and ignores 确定 while nothing is ticked; no data is
 * cleared here.
 */
#include "stats/forms/Ttbdatadele.h"

#include "stats/DataClearing.h"

namespace stats {

Ttbdatadele::Ttbdatadele(TmainData& main, Tdhk& dhk, QWidget* parent)
    : TickListDialog(dhk, "Ttbdatadele", "套表数据清除", "请选择要清除数据的套表", parent), main_(main) {}

std::vector<std::string> Ttbdatadele::ItemsOnShow() { return ReportSetItems(main_); }

void Ttbdatadele::Button1Click() {
  if (!TickedItems().empty()) accept();
}

}  // namespace stats
