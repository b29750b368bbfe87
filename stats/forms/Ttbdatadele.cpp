#include "stats/forms/Ttbdatadele.h"

#include "stats/DataClearing.h"

namespace stats {

Ttbdatadele::Ttbdatadele(TmainData& main, Tdhk& dhk, QWidget* parent)
    : TickListForm(dhk, "套表数据清除", "请选择要清除数据的套表", parent), main_(main) {
  setObjectName("Ttbdatadele");
}

std::vector<std::string> Ttbdatadele::LoadItems() { return ReportSetItems(main_); }

void Ttbdatadele::Button1Click() {
  if (!CheckedItems().empty()) accept();
}

}  // namespace stats
